// The cell grid: defaults, settings objects, Assign, the cell queries and
// the grid's life on its form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <cstdint>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/forms.h"
#include "framework/testing/recordingtheme.h"
#include "grid/controledit.h"
#include "grid/duruzav.h"
#include "grid/editlink.h"
#include "grid/footerpanel.h"
#include "grid/gridcellio.h"
#include "grid/gridcombo.h"
#include "grid/griddragdrop.h"
#include "grid/grideditors.h"
#include "grid/gridunieditors.h"
#include "grid/searchpanel.h"
#include "grid/vazeri_button.h"
#include "grid/zurinplaceedit.h"
#include "grid/zurrichedit.h"
#include "tests/support/scratch.h"

namespace {

// A grid built on a bare form, with no parent and never shown, must report these values. It pins
// the constructor's defaults, so any change to a default has to be made here as well.
TEST(GridDefaults, ANewGridHasTheDocumentedDefaults) {
  TForm form(nullptr);
  TVudUvizidIzed grid(&form);
  EXPECT_EQ(grid.RowCount(), 10);
  EXPECT_EQ(grid.ColCount(), 5);
  EXPECT_EQ(grid.FixedRows(), 1);
  EXPECT_EQ(grid.FixedCols(), 1);
  EXPECT_EQ(grid.DefaultRowHeight(), 21);
  EXPECT_EQ(grid.RowHeights(0), 21);
  EXPECT_EQ(grid.ColWidths(0), 64);
  EXPECT_EQ(grid.Width(), 400);
  EXPECT_EQ(grid.Height(), 250);
  EXPECT_EQ(grid.GetCheckTrue(1, 1), "Y");
  EXPECT_EQ(grid.GetCheckFalse(1, 1), "N");
  EXPECT_EQ(grid.Props().FloatFormat, "%.2f");
  EXPECT_EQ(grid.PasswordChar(), '*');
  EXPECT_EQ(grid.GridLineColor(), 0xC0C0C0);
  EXPECT_FALSE(grid.DefaultDrawing());
  EXPECT_TRUE(grid.Options() & goDrawFocusSelected);
  EXPECT_TRUE(grid.WordWrap());
  EXPECT_EQ(grid.RememberedDefaultRowHeight(), 21);
  // Column 512 reports visible and column 513 does not, so the visibility the grid tracks stops at
  // 512 even though the grid has only 5 columns.
  EXPECT_TRUE(grid.ColumnVisible(512));
  EXPECT_FALSE(grid.ColumnVisible(513));

  // Props() hands back the grid's own Settings by reference; the checks below read the live
  // object, not a copy.
  const TVudUvizidIzed::Settings& s = grid.Props();
  EXPECT_EQ(s.ActiveCellColor, 0x808080);
  EXPECT_EQ(s.ActiveCellColorTo, clNone);
  EXPECT_EQ(s.SelectionColor, 0xEACAB6);
  EXPECT_EQ(s.URLColor, 0xFF0000);
  EXPECT_EQ(s.HintColor, clInfoBk);
  EXPECT_EQ(s.Look, glXP);
  EXPECT_EQ(s.ScrollBarAlways, saNone);
  EXPECT_TRUE(s.EnhRowColMove && s.EnableWheel && s.IntelliZoom && s.ShowSelection && s.EnableHTML);
  EXPECT_FALSE(s.ActiveCellShow || s.AutoSize || s.SizeWithForm || s.FixedRowAlways);
  // Only a positive width is required, because the scroll width is not a fixed number here.
  EXPECT_GT(s.ScrollWidth, 0);
  EXPECT_EQ(grid.FixedFont()->Name(), "Tahoma");
  EXPECT_EQ(grid.FixedFont()->Style(), fsBold);
  EXPECT_EQ(grid.ActiveCellFont()->Style(), fsBold);
}

// Neither path holds a readable version resource, so GetFileVersion returns -1 for both; the grid
// then takes the newest common controls rather than the oldest.
TEST(GridDefaults, WithoutVersionResourcesTheNewestCommonControlsAreAssumed) {
  EXPECT_EQ(GetFileVersion("COMCTL32.DLL"), -1);
  EXPECT_EQ(GetFileVersion("/bin/sh"), -1);
  TForm form(nullptr);
  TVudUvizidIzed grid(&form);
  EXPECT_TRUE(grid.CommonControls6());
}

// A program image with one resource section that holds a version resource
// of file version 6.1.
std::string ImageWithVersion(bool wide, std::uint32_t resourceType = 16) {
  // The image is 0x400 zero bytes, so every field not written below reads as zero.
  std::string image(0x400, '\0');
  // Writes value little-endian, low byte first, into the given number of bytes; for example 0x4550
  // with 4 bytes gives 50 45 00 00.
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) image[at + i] = static_cast<char>(value >> (8 * i));
  };
  put(0, 0x5A4D, 2);
  // The field at 0x3C points the reader at 0x40, where the image header starts; 0x46 holds the
  // section count and 0x54 the optional header's size.
  put(0x3C, 0x40, 4);
  put(0x40, 0x4550, 4);
  put(0x46, 1, 2);                        // one section
  const std::uint32_t optional = wide ? 0xF0 : 0xE0;
  put(0x54, optional, 2);
  // The optional header's magic picks the layout, and the wide one is 16 bytes longer. So the
  // directory table starts at 0x58 + 96 = 0xB8 for 32 bits, or 0x58 + 112 = 0xC8 for 64 bits.
  put(0x58, wide ? 0x20B : 0x10B, 2);
  const std::size_t directories = 0x58 + (wide ? 112 : 96);
  // The four bytes just before the table give its entry count of 16. Entry 2, at table + 16, is
  // the resource directory: 0x100 bytes at address 0x1000.
  put(directories - 4, 16, 4);
  put(directories + 16, 0x1000, 4);       // resources at 0x1000
  put(directories + 20, 0x100, 4);
  // The section header follows the optional header, at 0x138 for 32 bits or 0x148 for 64 bits. It
  // maps address 0x1000 to file offset 0x200, so resource address 0x1000 + n lies at file offset
  // 0x200 + n.
  const std::size_t section = 0x58 + optional;
  put(section + 12, 0x1000, 4);
  put(section + 16, 0x200, 4);
  put(section + 20, 0x200, 4);            // stored at 0x200
  const std::size_t root = 0x200;
  // Three directory levels, each with one entry, lead from the type (16 unless the caller passes
  // another) through name 1 and language 0x409 to the data entry at root + 72.
  put(root + 14, 1, 2);
  put(root + 16, resourceType, 4);
  put(root + 20, 0x80000000 | 24, 4);
  put(root + 24 + 14, 1, 2);
  put(root + 40, 1, 4);
  put(root + 44, 0x80000000 | 48, 4);
  put(root + 48 + 14, 1, 2);
  put(root + 64, 0x409, 4);
  put(root + 68, 72, 4);
  // The data entry points at address 0x1000 + 96, which is file offset 0x200 + 96. There the
  // version block begins with length 92, value length 52 and its wide-character key.
  put(root + 72, 0x1000 + 96, 4);         // the version data
  put(root + 76, 92, 4);
  put(root + 96, 92, 2);
  put(root + 98, 52, 2);
  const std::string key = "VS_VERSION_INFO";
  for (std::size_t i = 0; i < key.size(); ++i) put(root + 102 + 2 * i, key[i], 2);
  // The fixed information starts at root + 136 with its signature; root + 144 holds the high file
  // version word 0x00060001, which the tests expect as 6.1.
  put(root + 136, 0xFEEF04BD, 4);
  put(root + 144, 0x00060001, 4);
  return image;
}

TEST(GridDefaults, FileVersionIsReadFromTheVersionResource) {
  benchtest::TempDir dir("flashwright-version");
  ASSERT_TRUE(dir.Created());
  // Zeroes the first byte of the fixed-information signature, so the reader must refuse the block.
  std::string badSignature = ImageWithVersion(false);
  badSignature[0x200 + 136] = 0;
  const struct {
    const char* what;
    std::string image;
    int version;
  } cases[] = {
      {"32-bit image", ImageWithVersion(false), 0x00060001},
      {"64-bit image", ImageWithVersion(true), 0x00060001},
      {"fixed information without its signature", badSignature, -1},
      {"resources without a version", ImageWithVersion(false, 3), -1},
      {"image cut inside the version", ImageWithVersion(false).substr(0, 0x200 + 140), -1},
      {"image cut inside the headers", ImageWithVersion(false).substr(0, 0x50), -1},
  };
  // Each case writes over the same file, and trunc drops the tail of a longer earlier image. A cut
  // image is then truly short rather than padded with old bytes.
  for (const auto& c : cases) {
    const std::string path = dir.File("image.dll");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.image;
    // The failing case is named in the message through its what field.
    EXPECT_EQ(GetFileVersion(path), c.version) << c.what;
  }
}

// A new grid takes mouse events. SetTransparentStyle must let them through on both the grid and
// its hidden rich-text measuring control.
TEST(GridDefaults, ATransparentWindowLetsTheMouseThrough) {
  TForm form(nullptr);
  TVudUvizidIzed grid(&form);
  EXPECT_FALSE(grid.Widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
  SetTransparentStyle(&grid);
  EXPECT_TRUE(grid.Widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(grid.EditControls().RichMeasure()->Widget()->testAttribute(Qt::WA_TransparentForMouseEvents))
      << "the rich text the grid measures and paints with";
}

// The editors with arrows or buttons draw them themed when visual styles
// were active as the grid was made; the unit editor keeps its classic look.
TEST(GridDefaults, EditorsTakeTheThemedLookTheGridWasMadeWith) {
  // Both theme states are tried. The service is installed only while the grid is built and removed
  // at once, so the editors must have taken the state at construction. Removing it also keeps the
  // service from outliving the local themes object.
  for (const bool active : {false, true}) {
    TRecordingThemeService themes;
    themes.active = active;
    InstallThemeService(&themes);
    TForm form(nullptr);
    TVudUvizidIzed grid(&form);
    InstallThemeService(nullptr);
    TGridEditControls& editors = grid.EditControls();
    EXPECT_EQ(editors.Spin()->IsWinXP(), active);
    EXPECT_EQ(editors.Combo()->IsWinXP(), active);
    EXPECT_EQ(editors.UniCombo()->IsWinXP(), active);
    EXPECT_EQ(editors.EditBtn()->IsWinXP(), active);
    EXPECT_EQ(editors.UniEditBtn()->IsWinXP(), active);
    // The unit editor reports the classic look even when themes were active.
    EXPECT_FALSE(editors.UnitEditBtn()->IsWinXP());
  }
}

// A descendant's own versions of the grid's virtual operations are the
// ones the grid and its editors call.
class TOwnOperationsGrid : public TVudUvizidIzed {
 public:
  using TVudUvizidIzed::TVudUvizidIzed;
  // Appends a mark so the test can see that the ellipsis click on the grid's editor went through
  // this override.
  AnsiString EllipsClick(const AnsiString& value) override { return value + "+"; }
  void RestoreCache() override { ++restores; }
  AnsiString GetVersionString() override { return "own"; }
  void QueryAddRow(bool& canAdd) override { canAdd = false; }
  void QueryInsertRow(int, bool& canInsert) override { canInsert = false; }
  // A graphic 300 wide in every cell. AutoSizeCol must use it, which is why the column ends up
  // wider than 300.
  TPoint GetCellGraphicSize(int, int) override { return {300, 0}; }
  TPoint GetPrintGraphicSize(int, int, int, int, double) override { return {7, 8}; }
  int restores = 0;
};

TEST(GridDefaults, DescendantsOverrideTheGridsOperations) {
  TForm form(nullptr);
  TOwnOperationsGrid grid(&form);
  grid.SetParent(&form);
  TGridEditBtn* edit = grid.EditControls().EditBtn();
  edit->SetText("a");
  // ExtClick on the editor's button ends in the grid's EllipsClick, and the returned text becomes
  // the editor's text.
  edit->ExtClick(edit);
  EXPECT_EQ(edit->Text(), "a+");
  grid.AutoSizeCol(1);
  EXPECT_GT(grid.ColWidths(1), 300);

  // These calls go through a base reference, so they prove the operations are virtual and the
  // derived versions run.
  TVudUvizidIzed& base = grid;
  base.RestoreCache();
  EXPECT_EQ(grid.restores, 1);
  EXPECT_EQ(base.GetVersionString(), "own");
  bool allowed = true;
  base.QueryAddRow(allowed);
  EXPECT_FALSE(allowed);
  allowed = true;
  base.QueryInsertRow(1, allowed);
  EXPECT_FALSE(allowed);
  EXPECT_EQ(base.GetPrintGraphicSize(1, 1, 64, 21, 1.0), (TPoint{7, 8}));
}

// Code written against the framework's classes takes the grid's classes
// where it takes their framework bases.
TEST(GridDefaults, GridClassesDeriveFromTheirFrameworkBases) {
  // All checks are made at compile time; SUCCEED only records the test as run.
  static_assert(std::is_base_of_v<TStringGrid, TBaseGrid> && std::is_base_of_v<TBaseGrid, TVudUvizidIzed>);
  static_assert(std::is_base_of_v<TPersistent, TCellProperties> && std::is_base_of_v<TComponent, TDurUzavUndoRedo>);
  static_assert(std::is_base_of_v<TCollectionItem, TUndoRedoItem>);
  static_assert(std::is_base_of_v<TCollection, TUndoRedoCollection>);
  static_assert(std::is_base_of_v<Exception, EDurUzavError>);
  static_assert(std::is_base_of_v<TMaskEdit, TControlEdit> && std::is_base_of_v<TZurComboBox, TControlCombo>);
  static_assert(std::is_base_of_v<TZurComboBox, TGridCombo> && std::is_base_of_v<TZurUniComboBox, TGridUniCombo>);
  static_assert(std::is_base_of_v<TZurSpinEdit, TGridSpin> && std::is_base_of_v<TDateTimePicker, TGridDatePicker>);
  static_assert(std::is_base_of_v<TCheckBox, TGridCheckBox> && std::is_base_of_v<TButton, TGridButton>);
  static_assert(std::is_base_of_v<TZurEditBtn, TGridEditBtn> && std::is_base_of_v<TZurUnitEditBtn, TGridUnitEditBtn>);
  static_assert(std::is_base_of_v<TZurUniEdit, TGridUniEdit> && std::is_base_of_v<TZurUniEditBtn, TGridUniEditBtn>);
  static_assert(std::is_base_of_v<TZurUniMemo, TGridUniMemo> && std::is_base_of_v<TInplaceEdit, TZurInplaceEdit>);
  static_assert(std::is_base_of_v<TRichEdit, TZurRichEdit> && std::is_base_of_v<TCustomPanel, TFooterPanel>);
  static_assert(std::is_base_of_v<TPanel, TSearchPanel> && std::is_base_of_v<TZurDropSource, TGridDropSource>);
  static_assert(std::is_base_of_v<TCollectionItem, TFilterData> && std::is_base_of_v<TCollection, TFilter>);
  static_assert(std::is_base_of_v<TComponent, TGridCellIO> && std::is_base_of_v<TComponent, TEditLink>);
  SUCCEED();
}

// The editor controls are made when a cell first needs one, after the grid
// has long been shown: each still comes as the grid sets it up.
TEST(GridDefaults, EditorsMadeOnFirstUseComeAsTheGridSetsThemUp) {
  TForm form(nullptr);
  TVudUvizidIzed grid(&form);
  grid.SetParent(&form);
  form.Show();
  // Asking for each editor makes it here, after Show, which is the late path these checks cover.
  TGridEditControls& editors = grid.EditControls();
  const std::vector<TWinControl*> all = {
      editors.Combo(),      editors.Spin(),    editors.UniEdit(),     editors.UniMemo(),
      editors.UniEditBtn(), editors.UniCombo(), editors.DatePicker(), editors.CheckBox(),
      editors.EditBtn(),    editors.UnitEditBtn(), editors.Button(),  editors.RichEdit(),
      editors.RichMeasure()};
  for (TWinControl* editor : all) {
    // Every editor is owned and parented by the grid, and starts hidden and disabled until a cell
    // opens it.
    EXPECT_EQ(editor->Owner(), &grid);
    EXPECT_EQ(editor->Parent(), &grid);
    EXPECT_FALSE(editor->Visible());
    EXPECT_FALSE(editor->Enabled());
  }
  // A second request returns the same pointer rather than a new control.
  EXPECT_EQ(editors.Spin(), editors.Spin()) << "made once";
  EXPECT_EQ(editors.Spin()->BorderStyle(), bsNone);
  EXPECT_FALSE(editors.UniEdit()->LineEdit()->hasFrame());
  EXPECT_EQ(editors.UniMemo()->TextEdit()->frameShape(), QFrame::NoFrame);
  const auto expectPlainWithDots = [](const auto* withButton) {
    EXPECT_EQ(withButton->BorderStyle(), bsNone);
    EXPECT_EQ(withButton->ButtonCaption(), "...");
  };
  expectPlainWithDots(editors.EditBtn());
  expectPlainWithDots(editors.UniEditBtn());
  expectPlainWithDots(editors.UnitEditBtn());
  EXPECT_EQ(editors.RichEdit()->TextEdit()->frameShape(), QFrame::NoFrame);
  // The measuring control is given zero bounds, so it never takes room on screen.
  EXPECT_EQ(editors.RichMeasure()->BoundsRect(), TRect(0, 0, 0, 0));
  TObject* selectionFrom = nullptr;
  // The rich editor's selection changes reach the grid's event with the editor itself as sender.
  grid.OnRichEditSelectionChange = [&](TObject* sender) { selectionFrom = sender; };
  editors.RichEdit()->SetText("rich text");
  editors.RichEdit()->SelectAll();
  EXPECT_EQ(selectionFrom, editors.RichEdit());
}

TEST(GridSettings, SettingsObjectsStartAtTheirDefaults) {
  TForm form(nullptr);
  TVudUvizidIzed grid(&form);
  // Each settings object hangs off the grid and starts with these values before anything is set.
  EXPECT_EQ(grid.CellNode()->NodeType(), cnXP);
  EXPECT_EQ(grid.CellNode()->NodeIndent(), 12);
  EXPECT_EQ(grid.CellNode()->TreeColor, clGray);
  EXPECT_EQ(grid.CellNode()->Color, clSilver);
  EXPECT_TRUE(grid.MouseActions()->AutoSizeColOnDblClick);
  EXPECT_EQ(grid.MouseActions()->WheelAction, waMoveSelection);
  // StretchColumn -1 means no column is stretched by default.
  EXPECT_EQ(grid.ColumnSize()->StretchColumn, -1);
  EXPECT_EQ(grid.ColumnSize()->Location, clRegistry);
  EXPECT_TRUE(grid.Navigation()->AllowCtrlEnter);
  EXPECT_TRUE(grid.Navigation()->EditSelectAll);
  EXPECT_TRUE(grid.Navigation()->SkipFixedCells);
  EXPECT_TRUE(grid.Navigation()->AllowClipboardRowGrow);
  EXPECT_EQ(grid.HTMLSettings()->BorderSize, 1);
  EXPECT_EQ(grid.HTMLSettings()->Width, 100);
  EXPECT_EQ(grid.PrintSettings()->DateFormat, "dd/mm/yyyy");
  EXPECT_EQ(grid.PrintSettings()->PageNumSep, "/");
  EXPECT_EQ(grid.PrintSettings()->Borders, pbSingle);
  EXPECT_TRUE(grid.PrintSettings()->Centered);
  // Neither kind of size-while-typing is on by default.
  EXPECT_FALSE(grid.SizeWhileTyping()->Height || grid.SizeWhileTyping()->Width);
}

TEST(GridSettings, AssignCopiesEverySwitch) {
  TForm form(nullptr);
  TVudUvizidIzed a(&form), b(&form);
  a.MouseActions()->RowSelect = true;
  a.MouseActions()->WheelIncrement = 3;
  a.MouseActions()->FixedRowsEdit = fceDblClick;
  a.MouseActions()->SetHotmailRowSelect(true);
  a.MouseActions()->SetDisjunctRowSelect(true);
  // Outside design time, both disjunct kinds may be on together; the design-time test below shows
  // them excluding each other.
  a.MouseActions()->SetDisjunctColSelect(true);  // both at run time
  a.Navigation()->AllowCtrlEnter = false;
  a.Navigation()->EditSelectAll = false;
  a.Navigation()->HomeEndKey = heFirstLastRow;
  a.CellNode()->SetNodeIndent(20);
  a.CellNode()->ExpandOne = true;
  a.PrintSettings()->TitleLines()->Add("title");
  a.PrintSettings()->Font()->SetName("Courier");
  a.PrintSettings()->PageNumSep = "-";
  a.HTMLSettings()->XHTML = true;
  a.SizeWhileTyping()->Width = true;
  a.ColumnSize()->Key = "k";

  // Each settings object copies only from its own kind. The checks below cover every changed
  // switch, including the ones that go through setters.
  b.MouseActions()->Assign(a.MouseActions());
  b.Navigation()->Assign(a.Navigation());
  b.CellNode()->Assign(a.CellNode());
  b.PrintSettings()->Assign(a.PrintSettings());
  b.HTMLSettings()->Assign(a.HTMLSettings());

  EXPECT_TRUE(b.MouseActions()->RowSelect);
  EXPECT_EQ(b.MouseActions()->WheelIncrement, 3);
  EXPECT_EQ(b.MouseActions()->FixedRowsEdit, fceDblClick);
  EXPECT_TRUE(b.MouseActions()->HotmailRowSelect());
  EXPECT_TRUE(b.MouseActions()->DisjunctRowSelect() && b.MouseActions()->DisjunctColSelect());
  EXPECT_FALSE(b.Navigation()->AllowCtrlEnter);
  EXPECT_FALSE(b.Navigation()->EditSelectAll);
  EXPECT_EQ(b.Navigation()->HomeEndKey, heFirstLastRow);
  EXPECT_EQ(b.CellNode()->NodeIndent(), 20);
  EXPECT_TRUE(b.CellNode()->ExpandOne);
  EXPECT_EQ(b.PrintSettings()->TitleLines()->Count(), 1);
  EXPECT_EQ(b.PrintSettings()->Font()->Name(), "Courier");
  EXPECT_EQ(b.PrintSettings()->PageNumSep, "-");
  EXPECT_TRUE(b.HTMLSettings()->XHTML);

  // Another kind of source is ignored.
  b.Navigation()->Assign(a.MouseActions());
  EXPECT_FALSE(b.Navigation()->AllowCtrlEnter);

  // The typing and column size settings copy nothing: they refuse even
  // their own class, with the conversion error.
  try {
    // The exact message is checked, so the conversion error names the source class and then the
    // target class.
    b.SizeWhileTyping()->Assign(a.SizeWhileTyping());
    ADD_FAILURE() << "copied";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TSizeWhileTyping to a TSizeWhileTyping");
  }
  // The column size settings refuse their own class and a null source alike.
  EXPECT_THROW(b.ColumnSize()->Assign(a.ColumnSize()), EConvertError);
  EXPECT_THROW(b.ColumnSize()->Assign(nullptr), EConvertError);
  // After the refusals nothing has changed, so both refused Assigns copied nothing.
  EXPECT_FALSE(b.SizeWhileTyping()->Width);
  EXPECT_EQ(b.ColumnSize()->Key, "");
}

// Assign on the whole grid copies its size, fixed counts, options, settings objects, cell text,
// cell properties and merges.
TEST(GridSettings, GridAssignCopiesSettingsSizeAndCells) {
  TForm form(nullptr);
  TVudUvizidIzed a(&form), b(&form);
  a.SetColCount(7);
  a.SetRowCount(12);
  a.SetFixedCols(0);
  a.SetOptions(a.Options() | goRowSelect);
  a.MouseActions()->DirectEdit = true;
  a.SetCellEx(3, 4, "text");
  a.GetCellProperties(3, 4)->ReadOnly = true;
  a.MergeCells(1, 1, 2, 2);
  b.Assign(&a);
  EXPECT_EQ(b.ColCount(), 7);
  EXPECT_EQ(b.RowCount(), 12);
  EXPECT_EQ(b.FixedCols(), 0);
  EXPECT_TRUE(b.Options() & goRowSelect);
  EXPECT_TRUE(b.MouseActions()->DirectEdit);
  EXPECT_EQ(b.GetCellEx(3, 4), "text");
  EXPECT_TRUE(b.GetReadOnly(3, 4));
  // The copy gets its own cell object rather than sharing the source's pointer, so a later change
  // to one grid does not reach the other.
  EXPECT_NE(b.GetGridObject(3, 4), a.GetGridObject(3, 4));
  // The merge comes across as well: cell (2,2) still belongs to the area based at (1,1).
  EXPECT_EQ(b.BaseCell(2, 2), (TPoint{1, 1}));

  TVudUvizidIzed c(&form);
  // A plain TPersistent is no grid. Assigning it neither throws nor changes anything, so the 5
  // default columns remain.
  TPersistent other;
  c.Assign(&other);
  EXPECT_EQ(c.ColCount(), 5);
}

TEST(GridSettings, GridAssignCopiesSizesGraphicsAndTheSearchFooter) {
  TForm form(nullptr);
  TVudUvizidIzed a(&form), b(&form);
  // Row 0 is fixed, so fixed row heights and fixed-cell text must be copied too.
  a.SetColWidths(2, 77);
  a.SetRowHeights(0, 30);
  a.SetRowHeights(3, 50);
  a.SetCellEx(0, 0, "corner");
  a.AddCheckBox(2, 3, true, false);
  a.SearchFooter()->SetVisible(true);
  a.SearchFooter()->SetFindNextCaption("Onward");
  b.Assign(&a);
  EXPECT_EQ(b.ColWidths(2), 77);
  EXPECT_EQ(b.RowHeights(0), 30);
  EXPECT_EQ(b.RowHeights(3), 50);
  EXPECT_EQ(b.GetCellEx(0, 0), "corner");
  bool checked = false;
  EXPECT_TRUE(b.GetCheckBoxState(2, 3, checked));
  EXPECT_TRUE(checked);
  // The copied check box is a new graphic object in the target, not the source's.
  EXPECT_NE(b.GetCellGraphic(2, 3), a.GetCellGraphic(2, 3));
  EXPECT_TRUE(b.SearchFooter()->Visible());
  EXPECT_EQ(b.SearchFooter()->FindNextCaption(), "Onward");
}

// The switch is taken as its setter takes it: the colours follow the theme
// and the search bar is told.
TEST(GridSettings, AssigningAGridThatFollowsTheThemeAdaptsTheColours) {
  // The service must be installed while the grids are built and while Assign runs, because the
  // theme colours are taken then.
  TRecordingThemeService themes;
  InstallThemeService(&themes);
  TForm form(nullptr);
  TVudUvizidIzed source(&form);
  TVudUvizidIzed grid(&form);
  // Set straight on the settings, so only Assign's use of the setter can make the colours and the
  // search bar follow.
  source.Props().AutoThemeAdapt = true;
  grid.Assign(&source);
  InstallThemeService(nullptr);
  EXPECT_TRUE(grid.Props().AutoThemeAdapt);
  EXPECT_EQ(grid.GradientRUDFrom(), 0xFCE1CB);
  EXPECT_TRUE(grid.SearchFooter()->AutoThemeAdapt());
}

// PaintCycle counts the paints. Update flushes any pending repaint, so each check sees whether the
// setter asked for one.
TEST(GridSettings, NodeSettersRepaintOnlyOnChange) {
  TForm form(nullptr);
  TVudUvizidIzed grid(&form);
  grid.SetBounds(0, 0, 200, 100);
  grid.Repaint();
  const int cycle = grid.PaintCycle();
  // 12 is already the indent, so no repaint is expected.
  grid.CellNode()->SetNodeIndent(12);
  grid.Update();
  EXPECT_EQ(grid.PaintCycle(), cycle);
  grid.CellNode()->SetNodeIndent(14);
  grid.Update();
  EXPECT_EQ(grid.PaintCycle(), cycle + 1);
  TBitmap glyph;
  glyph.SetSize(9, 9);
  // Glyph setters do not compare with the old glyph, so each call repaints even with the same
  // bitmap.
  grid.CellNode()->SetExpandGlyph(glyph);  // a glyph is new each time it is set
  grid.Update();
  EXPECT_EQ(grid.PaintCycle(), cycle + 2);
  grid.CellNode()->SetContractGlyph(glyph);
  grid.Update();
  EXPECT_EQ(grid.PaintCycle(), cycle + 3);
}

TEST(GridSettings, DisjunctKindsExcludeEachOtherOnlyWhileDesigning) {
  TForm form(nullptr);
  class DesignGrid : public TVudUvizidIzed {
   public:
    using TVudUvizidIzed::TVudUvizidIzed;
    // Switching the component into design state is what makes the disjunct kinds exclude each
    // other.
    void Design() { SetComponentState(csDesigning, true); }
  } grid(&form);
  grid.MouseActions()->SetDisjunctRowSelect(true);
  // Outside design time, turning cell select on leaves row select on.
  grid.MouseActions()->SetDisjunctCellSelect(true);
  EXPECT_TRUE(grid.MouseActions()->DisjunctRowSelect());
  grid.Design();
  // Once designing, turning column select on clears both other kinds.
  grid.MouseActions()->SetDisjunctColSelect(true);
  EXPECT_FALSE(grid.MouseActions()->DisjunctRowSelect());
  EXPECT_FALSE(grid.MouseActions()->DisjunctCellSelect());
  EXPECT_TRUE(grid.MouseActions()->DisjunctColSelect());
}

// ---- Queries ----

class QueryTest : public ::testing::Test {
 protected:
  // The brush colour GetCellColor leaves on a white brush (col real).
  TColor ColorOf(int col, int row) {
    // The brush starts white, so white coming back means no rule changed the colour.
    TBrush brush;
    TFont font;
    brush.SetColor(clWhite);
    // The draw state passed is 0, so no state-based colouring takes part.
    grid.GetCellColor(col, row, 0, &brush, &font);
    return brush.Color();
  }

  TForm form{nullptr};
  TVudUvizidIzed grid{&form};
};

TEST_F(QueryTest, CellColorAppliesActiveHeadersThenPropertiesThenTheEvent) {
  grid.SetColCount(6);
  grid.SetActiveCellShow(true);
  grid.SetCol(3);
  grid.SetRow(5);
  auto colorOf = [&](int col, int row) { return ColorOf(col, row); };
  // With ActiveCellShow on and the current cell at column 3, row 5, the row header at (0,5) and
  // the column header at (3,0) get the active colour 0x808080. Neighbouring headers stay white.
  EXPECT_EQ(colorOf(0, 5), 0x808080);
  EXPECT_EQ(colorOf(3, 0), 0x808080);
  EXPECT_EQ(colorOf(0, 4), clWhite);
  EXPECT_EQ(colorOf(2, 0), clWhite);

  // A property brush of clNone is treated as no colour and the white stays; a real colour replaces
  // it.
  grid.GetCellProperties(2, 2)->SetBrushColor(clNone);
  EXPECT_EQ(colorOf(2, 2), clWhite);
  grid.GetCellProperties(2, 2)->SetBrushColor(clRed);
  EXPECT_EQ(colorOf(2, 2), clRed);
  std::vector<std::pair<int, int>> seen;
  // The event runs after the properties, so its blue wins over anything set before.
  grid.OnGetCellColor = [&](TObject*, int row, int col, TGridDrawState, TBrush* b, TFont*) {
    seen.push_back({row, col});
    b->SetColor(clBlue);
  };
  EXPECT_EQ(colorOf(2, 3), clBlue);
  // The event gets row before column, so asking about column 2, row 3 records (3,2).
  EXPECT_EQ(seen.back(), (std::pair<int, int>{3, 2}));  // row first
}

// The painting asks by real column: with a column hidden, the header of the
// column shown as current is the active one.
TEST_F(QueryTest, ActiveColumnHeaderIsTheCurrentColumnAsShown) {
  grid.SetColCount(6);
  grid.SetActiveCellShow(true);
  // After hiding column 2, display column 2 is real column 3. ColorOf asks by real column, so only
  // header 3 is active.
  grid.HideColumn(2);
  grid.SetCol(2);  // real column 3
  grid.SetRow(1);
  EXPECT_EQ(ColorOf(3, 0), 0x808080);
  EXPECT_EQ(ColorOf(1, 0), clWhite);
  EXPECT_EQ(ColorOf(4, 0), clWhite);
  EXPECT_EQ(ColorOf(0, 1), 0x808080);
}

TEST_F(QueryTest, FixedQueryAsksTheEventOnlyForScrollableCells) {
  std::vector<std::pair<int, int>> asked;
  grid.OnIsFixedCell = [&](TObject*, int row, int col, bool& fixed) {
    asked.push_back({row, col});
    fixed = row == 4;
  };
  // Cells in a fixed row or column are answered without the event, which the empty list then
  // confirms.
  EXPECT_TRUE(grid.IsFixed(0, 3));
  EXPECT_TRUE(grid.IsFixed(2, 0));
  EXPECT_TRUE(asked.empty());
  // For a body cell the event decides: row 4 is made fixed and row 3 is not. That makes exactly 2
  // calls.
  EXPECT_TRUE(grid.IsFixed(2, 4));
  EXPECT_FALSE(grid.IsFixed(2, 3));
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(QueryTest, EditingRightsAreAskedOfTheBaseCell) {
  // The 2 by 2 area based at (1,1) covers (2,2), so the query about (2,2) must go to (1,1).
  grid.MergeCells(1, 1, 2, 2);
  std::pair<int, int> asked{-1, -1};
  grid.OnCanEditCell = [&](TObject*, int row, int col, bool&) { asked = {row, col}; };
  bool canEdit = true;
  // The handler leaves canEdit alone. The false here comes from the grid, since the base cell has
  // properties and goEditing is off.
  grid.GetCellReadOnly(2, 2, canEdit);
  EXPECT_EQ(asked, (std::pair<int, int>{1, 1}));
  EXPECT_FALSE(canEdit);  // properties without goEditing

  grid.SetOptions(grid.Options() | goEditing);
  canEdit = true;
  grid.GetCellReadOnly(2, 2, canEdit);
  EXPECT_TRUE(canEdit);
  // With goEditing on, the base cell's ReadOnly property still makes the cell not editable.
  grid.GetCellProperties(1, 1)->ReadOnly = true;
  grid.GetCellReadOnly(2, 2, canEdit);
  EXPECT_FALSE(canEdit);

  grid.SetOptions(grid.Options() & ~goEditing);
  canEdit = true;
  // Cell (3,3) has no properties, so the caller's true is kept even without goEditing.
  grid.GetCellReadOnly(3, 3, canEdit);  // no properties: the caller's value
  EXPECT_TRUE(canEdit);
  grid.GetCellProperties(1, 1)->ReadOnly = false;
  // RangeSelectAndEdit lets the base cell stay editable with goEditing off. The same cell gave
  // false at the first call, before this switch.
  grid.MouseActions()->RangeSelectAndEdit = true;
  grid.GetCellReadOnly(1, 1, canEdit);
  EXPECT_TRUE(canEdit);
}

TEST_F(QueryTest, SimpleQueriesKeepTheirDefaultUntilAHandlerSpeaks) {
  EXPECT_FALSE(grid.HasCombo(1, 1));
  EXPECT_FALSE(grid.GetFilter(1));
  // The handler sets a value only for column 2; every other column keeps the default "Y".
  grid.OnGetCheckTrue = [](TObject*, int col, int, AnsiString& v) {
    if (col == 2) v = "1";
  };
  EXPECT_EQ(grid.GetCheckTrue(1, 1), "Y");
  EXPECT_EQ(grid.GetCheckTrue(2, 1), "1");
  TEditorType editor = edSpinEdit;
  // Without a handler, the caller's editor choice is left as passed.
  grid.GetCellEditor(1, 1, editor);
  EXPECT_EQ(editor, edSpinEdit);
  grid.OnGetEditorType = [](TObject*, int, int, TEditorType& e) { e = edComboList; };
  grid.GetCellEditor(1, 1, editor);
  EXPECT_EQ(editor, edComboList);
  TAlignment h = taLeftJustify;
  TVAlignment v = vtaTop;
  // With HotmailRowSelect on, the fixed column's cell is centred even though the caller passed
  // left.
  grid.MouseActions()->SetHotmailRowSelect(true);
  grid.GetCellAlign(0, 1, h, v);
  EXPECT_EQ(h, taCenter);
}

// ---- Life on the form ----

TEST(GridOnForm, FormResizeHandlerIsChainedAndGivenBack) {
  // The form has its own resize handler before the grid arrives, so the grid must chain to it.
  TForm form(nullptr);
  form.SetBounds(0, 0, 500, 400);
  int calls = 0;
  form.OnResize = [&](TObject*) { ++calls; };
  auto* grid = new TVudUvizidIzed(&form);
  grid->SetParent(&form);
  // With SizeWithForm on, the grid grows with the form: 60 wider and 20 taller turns 400 by 250
  // into 460 by 270.
  grid->Props().SizeWithForm = true;
  form.SetBounds(0, 0, 560, 420);
  // The form's own handler still ran once, through the chain.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(grid->Width(), 460);
  EXPECT_EQ(grid->Height(), 270);
  // Deleting the grid gives the form its handler back. The next resize calls it again and no
  // longer reaches the freed grid.
  delete grid;
  form.SetBounds(0, 0, 500, 400);
  EXPECT_EQ(calls, 2);
}

TEST(GridOnForm, AFormIsDestroyedWithTheGridItOwns) {
  // The form owns the grid and has a resize handler, so the grid chains onto it. Deleting the form
  // must also destroy the grid without a crash or a second delete.
  auto* form = new TForm(nullptr);
  form->OnResize = [](TObject*) {};
  new TVudUvizidIzed(form);
  delete form;  // the grid goes with it and leaves the form's members alone
}

TEST(GridOnForm, IntegralHeightAndAlwaysShownScrollBars) {
  TForm form(nullptr);
  TVudUvizidIzed grid(&form);
  grid.SetColCount(2);
  grid.SetBounds(0, 0, 400, 200);
  // 200 is trimmed to 193, which is 9 whole rows of 21 plus 4.
  grid.SetIntegralHeight(true);
  EXPECT_EQ(grid.Height(), 193);
  // Below the standard horizontal bar whole rows fill the height, whatever
  // width the flat bars are given.
  grid.SetColCount(20);
  // 20 columns no longer fit, so the standard horizontal bar is needed below the rows.
  ASSERT_LT(grid.VisibleColCount() + grid.FixedCols(), grid.ColCount());
  // A flat bar width of 40 must not change the sum. Height less the style's standard bar extent
  // and 4 has to be a whole number of rows.
  grid.Scroller()->SetScrollWidth(40);
  grid.SetBounds(0, 0, 400, 200);
  const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  EXPECT_EQ((grid.Height() - bar - 4) % grid.DefaultRowHeight(), 0) << grid.Height();
  grid.SetColCount(2);

  grid.SetRowCount(3);
  grid.SetScrollBarAlways(saBoth);
  // With only 3 rows everything fits: saBoth shows both bars, but neither can be used.
  EXPECT_TRUE(grid.ScrollBarShown(true) && grid.ScrollBarShown(false));
  EXPECT_FALSE(grid.ScrollBarEnabled(true) || grid.ScrollBarEnabled(false));
  grid.SetScrollBarAlways(saVert);
  EXPECT_TRUE(grid.ScrollBarShown(true));
  EXPECT_FALSE(grid.ScrollBarShown(false));
  grid.SetScrollBarAlways(saNone);
  EXPECT_FALSE(grid.ScrollBarShown(true) || grid.ScrollBarShown(false));
  // 40 rows overflow, so the vertical bar is shown and enabled even with saNone, and it takes
  // width from the client area.
  grid.SetRowCount(40);  // rows no longer fit
  EXPECT_TRUE(grid.ScrollBarShown(true) && grid.ScrollBarEnabled(true));
  EXPECT_LT(grid.ClientWidth(), grid.Width());
}

// Inside BeginUpdate the grid takes the height it is given: a layout made in
// steps is not cut to whole rows half way.
TEST(GridOnForm, IntegralHeightWaitsForTheEndOfAnUpdate) {
  TForm form(nullptr);
  TVudUvizidIzed grid(&form);
  grid.SetParent(&form);
  grid.SetColCount(2);
  grid.SetIntegralHeight(true);
  grid.BeginUpdate();
  // The lock flag shows the update is open, which is what holds back the trimming.
  ASSERT_TRUE(grid.GetLockFlag());
  grid.SetBounds(0, 0, 400, 200);
  EXPECT_EQ(grid.Height(), 200);
  // EndUpdate alone trims nothing here. The next SetBounds trims 200 to 193.
  grid.EndUpdate();
  grid.SetBounds(0, 0, 400, 200);
  EXPECT_EQ(grid.Height(), 193);
}

// A form stream sets the switch itself; loading hands it to the search bar,
// whose buttons then follow the theme.
TEST(GridOnForm, LoadingGivesTheSearchBarTheThemeSwitch) {
  TForm form(nullptr);
  // Created with new because the form owns and destroys the grid.
  auto* grid = new TVudUvizidIzed(&form);
  grid->Props().AutoThemeAdapt = true;
  // AfterConstruction plays the end of loading, where the grid passes the switch on to the search
  // bar and its buttons.
  form.AfterConstruction();
  EXPECT_TRUE(grid->SearchFooter()->AutoThemeAdapt());
  EXPECT_TRUE(grid->SearchPanel()->FindNextButton()->AutoThemeAdapt());
  // Following the theme also makes the search bar's buttons flat.
  EXPECT_TRUE(grid->SearchPanel()->FindNextButton()->Flat());
}

TEST(GridOnForm, LoadingMovesAlwaysShowEditorIntoNavigation) {
  TForm form(nullptr);
  auto* grid = new TVudUvizidIzed(&form);
  // The old option and the column headers are set as a stream would set them, before loading ends.
  grid->SetOptions(grid->Options() | goAlwaysShowEditor);
  grid->ColumnHeaders()->Add("Node");
  grid->ColumnHeaders()->Add("Vendor");
  form.AfterConstruction();
  // Loading moves the option into Navigation's AlwaysEdit and clears it from Options.
  EXPECT_TRUE(grid->Navigation()->AlwaysEdit);
  EXPECT_FALSE(grid->Options() & goAlwaysShowEditor);
  // The loaded headers are written into row 0 from column 0, so column 1 holds the second header.
  EXPECT_EQ(grid->GetCellEx(1, 0), "Vendor");
  EXPECT_EQ(grid->RememberedFixedRows(), 1);
}

}  // namespace
