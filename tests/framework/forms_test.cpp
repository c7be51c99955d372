/*
 * Exercises forms, controls, components and timers through the test harness. WhenIdle queues an
 * action that the event loop runs later, which lets a test act while ShowModal is blocking. Click,
 * PressKey and TypeText simulate input. TScopedServices records message boxes, file dialogs,
 * opened links and cursor changes instead of performing them. Some tests change global state such
 * as Application's handlers or the platform time scale, and they put it back before finishing.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "framework/dialogs.h"
#include "framework/extracontrols.h"
#include "framework/forms.h"
#include "framework/menus.h"
#include "framework/standardcontrols.h"
#include "framework/testing/harness.h"
#include "platform/clock.h"

namespace {

using namespace harness;

// A dialog with an edit, OK (default, result 1) and Cancel (cancel,
// result 2).
class OkCancelForm : public TForm {
 public:
  // Every control is owned by the form and placed on it. OK is the default button, so Return ends
  // the dialog with mrOk. Cancel is the cancel button, so Escape ends it with mrCancel. Moving
  // Cancel to a left of 100 keeps the two buttons from overlapping.
  explicit OkCancelForm(TComponent* owner) : TForm(owner) {
    edit = new TEdit(this);
    edit->SetParent(this);
    ok = new TButton(this);
    ok->SetParent(this);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel = new TButton(this);
    cancel->SetParent(this);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    cancel->SetLeft(100);
  }
  TEdit* edit;
  TButton* ok;
  TButton* cancel;
};

TEST(Forms, ShowModalReturnsTheModalResult) {
  struct Case { const char* name; std::function<void(OkCancelForm&)> act; int expected; };
  // Each case ends the modal loop in a different way. Closing the window, with no button involved,
  // gives mrCancel.
  const Case cases[] = {
      {"OK clicked", [](OkCancelForm& f) { Click(f.ok); }, mrOk},
      {"Return in the edit", [](OkCancelForm& f) { PressKey(f.edit, Qt::Key_Return); }, mrOk},
      {"Escape in the edit", [](OkCancelForm& f) { PressKey(f.edit, Qt::Key_Escape); }, mrCancel},
      {"Cancel clicked", [](OkCancelForm& f) { Click(f.cancel); }, mrCancel},
      {"window closed", [](OkCancelForm& f) { f.Widget()->close(); }, mrCancel},
      {"set from code", [](OkCancelForm& f) { f.SetModalResult(mrYes); }, mrYes},
  };
  for (const Case& k : cases) {
    OkCancelForm form(nullptr);
    // ShowModal blocks, so the action is queued to run once the modal loop is processing events.
    WhenIdle([&] { k.act(form); });
    EXPECT_EQ(form.ShowModal(), k.expected) << k.name;
    // ShowModal hides the form before it returns.
    EXPECT_FALSE(form.Visible()) << k.name;
  }
}

TEST(Forms, AWorkerThreadRetitlesAndEndsAModalForm) {
  // As a download thread does with its progress window.
  OkCancelForm form(nullptr);
  form.SetCaption("Download Progress");
  std::thread worker;
  form.OnShow = [&](TObject*) {
    // The thread starts from OnShow, so it changes the caption and ends the loop while ShowModal
    // is running, from outside the GUI thread. It captures the form by reference, so it is joined
    // before the form goes out of scope.
    worker = std::thread([&] {
      form.SetCaption("Verify Progress");
      form.Repaint();
      form.SetModalResult(mrCancel);
    });
  };
  EXPECT_EQ(form.ShowModal(), mrCancel);
  worker.join();
  EXPECT_EQ(form.Caption(), "Verify Progress");
  // The check covers the Qt window title as well as the stored caption, so the change made
  // off-thread must reach the window itself.
  EXPECT_EQ(form.Widget()->windowTitle().toStdString(), "Verify Progress");
}

// Runs the event loop until the form's window is the active one, for at
// most ten seconds of real time.
bool RunUntilActive(TForm& form) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!form.Widget()->isActiveWindow()) {
    // The function returns false instead of looping forever when the window system never activates
    // the window.
    if (std::chrono::steady_clock::now() > deadline) return false;
    ProcessEvents();
  }
  return true;
}
// A borderless form that closes itself when it loses the activation, as
// the grid's popup editor forms do: activating another window closes it.
TEST(Forms, ABorderlessPopupClosesWhenAnotherWindowIsActivated) {
  TForm main(nullptr);
  main.SetBounds(10, 10, 300, 200);
  main.Show();
  TForm popup(nullptr);
  popup.SetBorderStyle(bsNone);
  popup.SetBounds(40, 40, 120, 80);
  int deactivations = 0;
  // Closing from OnDeactivate is what makes the popup vanish when another window is activated.
  popup.OnDeactivate = [&](TObject*) {
    ++deactivations;
    popup.Close();
  };
  popup.Show();
  // Activation is asynchronous, so the loop runs until it happens. ASSERT stops the test if it
  // never does.
  ASSERT_TRUE(RunUntilActive(popup));
  EXPECT_TRUE(popup.Visible());
  main.Widget()->activateWindow();
  ASSERT_TRUE(RunUntilActive(main));
  // Exactly one deactivation is expected, so closing the popup must not raise a second one.
  EXPECT_EQ(deactivations, 1);
  EXPECT_FALSE(popup.Visible());
  EXPECT_FALSE(popup.Widget()->isVisible());
}

TEST(Forms, CloseActionsAndCloseQuery) {
  OkCancelForm form(nullptr);
  TCloseAction answer = caNone;
  int closes = 0;
  form.OnClose = [&](TObject*, TCloseAction& action) {
    ++closes;
    action = answer;
  };
  form.Show();
  form.Close();
  // caNone from OnClose keeps the form up.
  EXPECT_TRUE(form.Visible());
  answer = caHide;
  bool allow = false;
  form.OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
  form.Close();
  EXPECT_TRUE(form.Visible());
  // A refused OnCloseQuery stops the close before OnClose, so closes stays at 1.
  EXPECT_EQ(closes, 1);  // a refused query asks no further
  allow = true;
  form.Close();
  EXPECT_FALSE(form.Visible());

  // Modal: caNone keeps the form up even after a button set the result.
  answer = caNone;
  int tries = 0;
  form.OnClose = [&](TObject*, TCloseAction& action) {
    // The first attempt, Cancel's click, is refused. The second, OK's click, hides the form, so
    // ShowModal returns mrOk, the result set by the click that really closed it.
    action = ++tries < 2 ? caNone : caHide;
  };
  WhenIdle([&] {
    Click(form.cancel);
    // The nested WhenIdle queues OK's click only after the Cancel click has been handled.
    WhenIdle([&] { Click(form.ok); });
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(tries, 2);
}

// Tells whether a component was destroyed.
class Watcher : public TComponent {
 public:
  Watcher() : TComponent(nullptr) {}
  bool gone = false;

 protected:
  // The |= keeps gone true once any removal has been reported.
  void Notification(TComponent*, TOperation op) override { gone |= op == opRemove; }
};

TEST(Forms, CaFreeReleasesTheFormAfterTheEvent) {
  Watcher watcher;
  auto* form = new OkCancelForm(nullptr);
  form->FreeNotification(&watcher);
  form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  form->Show();
  form->Close();
  // caFree does not delete the form within Close. The deletion, and with it the notification,
  // happens when events are next processed.
  EXPECT_FALSE(watcher.gone);
  ProcessEvents();
  EXPECT_TRUE(watcher.gone);
}

TEST(Forms, OnShowRunsOncePerRealShow) {
  OkCancelForm form(nullptr);
  int shows = 0, creates = 0;
  form.OnCreate = [&](TObject*) { ++creates; };
  form.OnShow = [&](TObject*) { ++shows; };
  form.Show();
  // Restoring a minimised window makes Qt send show events again.
  QShowEvent restored;
  QCoreApplication::sendEvent(form.Widget(), &restored);
  // Minimising and restoring, a stray show event, and a second Show while visible must not run
  // OnShow again; only the Hide then Show below does.
  form.SetWindowState(wsMinimized);
  form.SetWindowState(wsNormal);
  ProcessEvents();
  form.Show();
  EXPECT_EQ(shows, 1);
  form.Hide();
  form.Show();
  EXPECT_EQ(shows, 2);
  // OnCreate runs once however often the form is shown.
  EXPECT_EQ(creates, 1);
}

// A window one pixel narrower than its title needs in the bold title face
// (caption, a margin of a line at each end, and the icon and three buttons
// as wide as one and a half lines while the frame is not known) is widened
// to it on showing, whatever the caption's letters; one as wide stays.
TEST(Forms, AWindowOnePixelShortOfItsTitleIsWidenedToIt) {
  QFont bold = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  const char* captions[] = {"WWWWWWWWWWWWWWWWWW", "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiii", "Sector Download \xe2\x80\x94 Node 12",
                            "MMMM 0000 %%%% @@@@", "\xe6\xbc\xa2\xe5\xad\x97\xe3\x81\xae\xe3\x82\xbf\xe3\x82\xa4\xe3\x83\x88\xe3\x83\xab"};
  for (const char* caption : captions) {
    // The needed width is the caption's advance, plus four slots each 1.5 lines wide, plus a line
    // of margin at each end. With a line height of 16 that is the caption plus 4 times 24 plus 32,
    // so 128 pixels more than the caption.
    const int needed = metrics.horizontalAdvance(QString::fromUtf8(caption)) + 4 * (metrics.height() * 3 / 2) +
                       2 * metrics.height();
    // Starting one pixel short must widen the form to exactly the needed width, and starting at it
    // must leave the width unchanged.
    for (const int start : {needed - 1, needed}) {
      TForm form(nullptr);
      form.SetCaption(caption);
      form.SetBounds(0, 0, start, 100);
      form.Show();
      EXPECT_EQ(form.Width(), needed) << caption << " from " << start;
    }
  }
}

TEST(Forms, ExceptionInAHandlerIsShownAndTheNextEventWorks) {
  // The scoped services capture the message box that the application's exception handler would
  // show.
  TScopedServices services;
  Application->SetTitle("Flashwright");
  OkCancelForm form(nullptr);
  int clicks = 0;
  form.ok->SetModalResult(mrNone);
  form.ok->OnClick = [&](TObject*) {
    // Only the first click throws. The test checks that the message gains a final period, takes
    // the application title as caption and shows the stop icon, and that the next click runs with
    // no new box.
    if (++clicks == 1) throw Exception("Cannot open card");
  };
  form.Show();
  Click(form.ok);
  ASSERT_EQ(services->boxes.size(), 1u);
  EXPECT_EQ(services->boxes[0].text, "Cannot open card.");
  EXPECT_EQ(services->boxes[0].caption, "Flashwright");
  // The mask keeps only the icon part of the flags.
  EXPECT_EQ(services->boxes[0].flags & 0xF0, MB_ICONSTOP);
  Click(form.ok);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(services->boxes.size(), 1u);

  // A replaced exception handler sees it instead.
  std::string seen;
  Application->OnException = [&](TObject*, const std::exception& e) { seen = e.what(); };
  form.ok->OnClick = [](TObject*) { throw std::runtime_error("plain"); };
  Click(form.ok);
  // The handler is cleared again, because Application is shared by later tests.
  Application->OnException = nullptr;
  EXPECT_EQ(seen, "plain");
}

// A control whose WndProc takes keys before the edit sees them.
class DigitsOnlyEdit : public TEdit {
 public:
  using TEdit::TEdit;
  std::vector<unsigned> seen;

 protected:
  void WndProc(TMessage& m) override {
    seen.push_back(m.Msg);
    // Non-digit characters are dropped here, before TEdit sees them. Every other message, key
    // downs included, passes on.
    if (m.Msg == WM_CHAR && (m.WParam < '0' || m.WParam > '9')) return;  // swallowed
    TEdit::WndProc(m);
  }
};

TEST(Forms, WndProcSeesInputBeforeTheControl) {
  OkCancelForm form(nullptr);
  auto* edit = new DigitsOnlyEdit(&form);
  edit->SetParent(&form);
  form.Show();
  TypeText(edit, "a1b2");
  EXPECT_EQ(edit->Text(), "12");
  EXPECT_NE(std::find(edit->seen.begin(), edit->seen.end(), WM_KEYDOWN), edit->seen.end());

  // OnKeyPress may change the character; OnKeyDown may swallow the key.
  form.edit->OnKeyPress = [](TObject*, char& key) { key = static_cast<char>(std::toupper(key)); };
  TypeText(form.edit, "ab");
  EXPECT_EQ(form.edit->Text(), "AB");
  form.edit->OnKeyDown = [](TObject*, unsigned short& key, TShiftState) {
    // Letter keys arrive as upper-case codes. Clearing the key suppresses the character it would
    // type, so "cd" adds only "D".
    if (key == 'C') key = 0;
  };
  TypeText(form.edit, "cd");
  EXPECT_EQ(form.edit->Text(), "ABD");

  // A replaced WindowProc subclasses from outside.
  int mouseDowns = 0;
  const TWndMethod old = form.ok->WindowProc;
  form.ok->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_LBUTTONDOWN) ++mouseDowns;
    // The saved procedure is called, so the button still handles the press and clicks normally.
    old(m);
  };
  int clicks = 0;
  // mrNone makes the click only run OnClick, without setting a result on the form.
  form.ok->SetModalResult(mrNone);
  form.ok->OnClick = [&](TObject*) { ++clicks; };
  Click(form.ok);
  EXPECT_EQ(mouseDowns, 1);
  EXPECT_EQ(clicks, 1);
}

TEST(Forms, ComboBoxChangeFiresOnUserChangesOnly) {
  OkCancelForm form(nullptr);
  auto* combo = new TComboBox(&form);
  combo->SetParent(&form);
  combo->SetStyle(csDropDownList);
  combo->Items()->SetCommaText("10k,20k,50k");
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->SetItemIndex(1);
  combo->SetText("50k");
  combo->Items()->Add("1M");
  // Changes made from code do not fire OnChange: setting the index, setting the text, or adding an
  // item. Setting "50k" on a drop-down list selects its item, index 2.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(combo->ItemIndex(), 2);
  form.Show();
  combo->SetFocus();
  // Down from index 2 selects the newly added "1M" at index 3, and this user change fires OnChange
  // once.
  PressKey(combo, Qt::Key_Down);
  EXPECT_EQ(combo->ItemIndex(), 3);
  EXPECT_EQ(changes, 1);

  auto* editable = new TComboBox(&form);
  editable->SetParent(&form);
  editable->OnChange = [&](TObject*) { ++changes; };
  // For an editable combo, text set from code fires nothing, while typed text does.
  editable->SetText("typed from code");
  EXPECT_EQ(changes, 1);
  editable->SetText("");
  editable->SetFocus();
  TypeText(editable, "x");
  EXPECT_EQ(editable->Text(), "x");
  EXPECT_EQ(changes, 2);
}

TEST(Forms, ControlsKeepTheirState) {
  OkCancelForm form(nullptr);
  auto* list = new TListBox(&form);
  list->SetParent(&form);
  list->Items()->Add("b");
  list->Items()->Add("a");
  // Turning sorting on re-sorts the existing items. The list's Text ends every line with CRLF,
  // while the memo's Text below has no final one.
  list->SetSorted(true);
  EXPECT_EQ(list->Items()->Text(), "a\r\nb\r\n");
  list->SetItemIndex(1);
  EXPECT_EQ(list->ItemIndex(), 1);

  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->Lines()->Add("first");
  memo->Lines()->Add("second");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Text(), "first\r\nsecond");

  auto* check = new TCheckBox(&form);
  check->SetParent(&form);
  int checkClicks = 0;
  check->OnClick = [&](TObject*) { ++checkClicks; };
  check->SetChecked(true);
  EXPECT_TRUE(check->Checked());
  // Unlike the combo box, setting a check box's state from code does fire OnClick.
  EXPECT_EQ(checkClicks, 1);

  auto* group = new TGroupBox(&form);
  group->SetParent(&form);
  auto* usb = new TRadioButton(&form);
  usb->SetParent(group);
  auto* serial = new TRadioButton(&form);
  serial->SetParent(group);
  usb->SetChecked(true);
  serial->SetChecked(true);
  // Radio buttons sharing a parent are exclusive, so checking serial unchecks usb.
  EXPECT_FALSE(usb->Checked());

  auto* gauge = new TCGauge(&form);
  gauge->SetProgress(250);
  // Progress is clamped to 100.
  EXPECT_EQ(gauge->Progress(), 100);

  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetAlign(alBottom);
  panel->SetHeight(30);
  form.SetBounds(0, 0, 300, 200);
  // A bottom-aligned panel keeps its height of 30 and follows the form's resize to span the full
  // width at the bottom.
  EXPECT_EQ(panel->BoundsRect(), (TRect{0, 170, 300, 200}));

  auto* pages = new TPageControl(&form);
  pages->SetParent(&form);
  auto* standard = new TTabSheet(&form);
  standard->SetPageControl(pages);
  standard->SetCaption("Standard Update");
  auto* advanced = new TTabSheet(&form);
  advanced->SetPageControl(pages);
  advanced->SetCaption("Advanced Update");
  auto* inner = new TButton(&form);
  inner->SetParent(advanced);
  inner->SetModalResult(mrOk);
  pages->SetActivePage(advanced);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  // ParentForm finds the form through the tab sheet and page control, and so the inner button's
  // modal result ends the form's modal loop.
  EXPECT_EQ(inner->ParentForm(), &form);
  WhenIdle([&] { inner->Click(); });
  EXPECT_EQ(form.ShowModal(), mrOk);
}

// The darkest pixel of a control as drawn: its text on a light face.
int DarkestLevel(TControl* control) {
  const QImage image = Grab(control);
  // The search starts at white, the sum 3 × 255, and keeps the lowest sum of red, green and blue.
  int darkest = 3 * 255;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const TColor pixel = PixelAt(image, x, y);
      darkest = std::min(darkest, GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel));
    }
  }
  return darkest;
}

// A disabled control shows as disabled: its text in the style's disabled
// colour, not in the font's, whichever colour the font was given.
TEST(Forms, DisabledControlsDrawTheirTextAsDisabled) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* button = new TButton(&form);
  auto* label = new TLabel(&form);
  auto* check = new TCheckBox(&form);
  int top = 10;
  for (TControl* control : std::initializer_list<TControl*>{button, label, check}) {
    control->SetParent(&form);
    control->SetCaption("Stop Network Access");
    control->SetBounds(10, top, 200, 25);
    top += 40;
  }
  form.Font()->SetColor(clBlack);
  form.Show();
  for (TControl* control : std::initializer_list<TControl*>{button, label, check}) {
    SCOPED_TRACE(typeid(*control).name());
    ProcessEvents();
    const int enabled = DarkestLevel(control);
    control->SetEnabled(false);
    ProcessEvents();
    const int disabled = DarkestLevel(control);
    // Enabled text must be near black, below a sum of 144. Disabled text must be at least 144
    // lighter than that.
    EXPECT_LT(enabled, 3 * 0x30) << "black text when enabled";
    EXPECT_GT(disabled, enabled + 3 * 0x30) << "lighter text when disabled";
    control->SetEnabled(true);
    ProcessEvents();
    // Enabling again must draw exactly as before.
    EXPECT_EQ(DarkestLevel(control), enabled);
  }
}

// The pieces the window style draws itself rather than reading from image
// files still show: a group box's frame under its title, the arrow of a menu
// bar too narrow for its menus.
TEST(Forms, GroupBoxFramesAndTheMenuBarsMoreArrowAreDrawn) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* group = new TGroupBox(&form);
  group->SetParent(&form);
  group->SetCaption("Interface");
  group->SetBounds(10, 10, 200, 120);
  form.Show();
  ProcessEvents();
  const QImage image = Grab(group);
  // The centre of the group box serves as the background colour the frame is compared with.
  const TColor ground = PixelAt(image, image.width() / 2, image.height() / 2);
  const int middle = image.height() / 2;
  EXPECT_TRUE(PixelAt(image, 0, middle) != ground || PixelAt(image, 1, middle) != ground) << "left edge of the frame";
  // Row 2 lies above the line through the title, where the frame begins, so it must still show
  // background.
  EXPECT_EQ(PixelAt(image, image.width() / 2, 2), ground) << "no frame above the title's line";

  TMainMenu menu(nullptr);
  const QIcon more =
      menu.MenuBar()->style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, menu.MenuBar());
  const QImage arrow = more.pixmap(16, 16).toImage();
  int drawn = 0;
  for (int y = 0; y < arrow.height(); ++y)
    for (int x = 0; x < arrow.width(); ++x) drawn += qAlpha(arrow.pixel(x, y)) > 0;
  EXPECT_GT(drawn, 8);
}

TEST(Forms, ADeletedTabSheetTakesItsTabAlong) {
  TForm form(nullptr);
  auto* pages = new TPageControl(&form);
  pages->SetParent(&form);
  TTabSheet* sheets[3];
  for (const char* caption : {"Standard Update", "Advanced Update", "Log"}) {
    auto* sheet = new TTabSheet(&form);
    sheet->SetPageControl(pages);
    sheet->SetCaption(caption);
    // PageCount has just grown by one, so PageCount minus 1 is the new sheet's index.
    sheets[pages->PageCount() - 1] = sheet;
  }
  // Deleting a sheet must also remove its Qt tab and move the later sheet down to index 1.
  delete sheets[1];
  ASSERT_EQ(pages->PageCount(), 2);
  ASSERT_EQ(pages->TabWidget()->count(), 2);
  EXPECT_EQ(sheets[2]->PageIndex(), 1);
  EXPECT_EQ(pages->TabWidget()->tabText(1).toStdString(), "Log");
  EXPECT_EQ(pages->ControlCount(), 2);
}

TEST(Forms, HintsMenusAndDialogsGoThroughTheirServices) {
  TScopedServices services;
  OkCancelForm form(nullptr);
  AnsiString shown;
  Application->OnHint = [&](TObject*) { shown = Application->Hint(); };
  form.ok->SetHint("Apply|Apply Hardware Settings");
  // A hint splits at '|', and OnHint sees the part after it. Leaving clears the hint.
  form.ok->Perform(CM_MOUSEENTER);
  EXPECT_EQ(shown, "Apply Hardware Settings");
  form.ok->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(shown, "");
  Application->OnHint = nullptr;

  auto* menu = new TMainMenu(&form);
  auto* network = new TMenuItem(&form);
  network->SetCaption("Network");
  auto* configuration = new TMenuItem(&form);
  configuration->SetCaption("Configuration");
  int chosen = 0;
  configuration->OnClick = [&](TObject*) { ++chosen; };
  network->Add(configuration);
  menu->Items()->Add(network);
  form.SetMenu(menu);
  // Each menu item is backed by a QAction, and triggering it runs OnClick. The menu bar takes
  // height from the form, leaving a client height between zero and the full height.
  ASSERT_NE(configuration->Action(), nullptr);
  configuration->Action()->trigger();
  EXPECT_EQ(chosen, 1);
  EXPECT_GT(form.ClientHeight(), 0);
  EXPECT_LT(form.ClientHeight(), form.Height());

  TOpenDialog open(&form);
  open.Filter = "Hex Files  (*.HEX,*.H86)|*.H86;*.HEX";
  open.DefaultExt = "h86";
  services->ChooseFiles({"/tmp/firmware"});
  ASSERT_TRUE(open.Execute());
  // The chosen name has no extension, so DefaultExt is appended as written.
  EXPECT_EQ(open.FileName, "/tmp/firmware.h86");
  services->CancelFileDialog();
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(services->fileRequests.back().filter, open.Filter);

  struct Match { const char* name; bool matches; };
  // Matching ignores case, and a bare "hex" with no dot does not match.
  for (const Match& m : {Match{"a.hex", true}, {"A.H86", true}, {"b.Hex", true}, {"c.txt", false}, {"hex", false}})
    EXPECT_EQ(MatchesFilter(m.name, FilterPatterns(open.Filter, 1)), m.matches) << m.name;

  for (const char* bad : {"calc.exe; rm -rf /", "javascript:alert(1)", "", "not a url"})
    EXPECT_FALSE(Services().OpenUrl(bad)) << bad;
  EXPECT_TRUE(Services().OpenUrl("https://example.com/"));
  EXPECT_EQ(services->openedUrls, std::vector<AnsiString>{"https://example.com/"});

  // With no answer set, the services answer IDCANCEL. Answer sets the reply for the next box.
  EXPECT_EQ(MessageBox(nullptr, "Enter download mode?", "Warning", MB_YESNOCANCEL | MB_ICONWARNING), IDCANCEL);
  services->Answer(IDYES);
  EXPECT_EQ(MessageBox(nullptr, "Again?", "Warning", MB_YESNOCANCEL), IDYES);
  Screen->SetCursor(crHourGlass);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(services->cursors, (std::vector<TCursor>{crHourGlass, crDefault}));
}

TEST(Forms, ComponentsOwnAndNotify) {
  auto* owner = new TComponent(nullptr);
  auto* a = new TComponent(owner);
  a->SetName("Button_Ok");
  auto* b = new TComponent(owner);
  // Component names are matched without regard to case, so a name differing only in case throws.
  EXPECT_EQ(owner->FindComponent("button_ok"), a);
  EXPECT_THROW(b->SetName("BUTTON_OK"), EInvalidOperation);
  Watcher watcher;
  b->FreeNotification(&watcher);
  delete b;
  EXPECT_TRUE(watcher.gone);
  // A deleted component leaves its owner's list, and deleting the owner also deletes what it owns
  // and notifies watchers.
  EXPECT_EQ(owner->ComponentCount(), 1);
  Watcher second;
  a->FreeNotification(&second);
  delete owner;
  EXPECT_TRUE(second.gone);

  // Loaded runs once the form is built.
  struct Loading : TComponent {
    using TComponent::TComponent;
    bool loaded = false;
    void Loaded() override {
      TComponent::Loaded();
      loaded = true;
    }
  };
  TForm form(nullptr);
  auto* part = new Loading(&form);
  EXPECT_FALSE(part->loaded);
  // AfterConstruction calls Loaded on the components the form owns.
  form.AfterConstruction();
  EXPECT_TRUE(part->loaded);
}

}  // namespace

namespace {

TEST(Timers, FireAtTheIntervalOfProcessTime) {
  // A 15 s browse period, sped up a thousand times.
  platform::SetTimeScale(1000);
  TTimer timer(nullptr);
  // The timer stays off while the interval is set and is started only afterwards.
  timer.SetEnabled(false);
  timer.SetInterval(15000);
  int fired = 0;
  timer.OnTimer = [&](TObject*) {
    ++fired;
    timer.SetEnabled(false);
  };
  timer.SetEnabled(true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (fired == 0 && std::chrono::steady_clock::now() < deadline) Application->HandleMessage();
  // The scale is restored before the checks, so that later tests run at normal speed.
  platform::SetTimeScale(1);
  EXPECT_EQ(fired, 1);
  harness::ProcessEvents();
  EXPECT_EQ(fired, 1);  // disabled in its handler: fires no more
}

}  // namespace
