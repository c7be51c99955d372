/*
 * Puts a Qt date-time editor inside a box widget, converts values between TDateTime and QDateTime,
 * and turns framework format strings into Qt display formats. Every value or format set from code
 * raises programmatic_ around the editor call, so the editor's change signal notifies only for
 * user edits. A user edit or a check-box toggle goes through NotifyChange and Notify: WM_NOTIFY to
 * the parent, then CN_NOTIFY back to the picker, whose WndProc calls OnChange, OnDropDown or
 * OnCloseUp. CalendarWatcher reports the calendar popup's shows and hides, which keep droppedDown_
 * current and send DTN_DROPDOWN or DTN_CLOSEUP.
 */
#include "framework/datetimepicker.h"

#include <QCheckBox>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "framework/application.h"

namespace {

QDateTime ToQDateTime(TDateTime value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, ms);
  return {QDate(year, month, day), QTime(hour, minute, second, ms)};
}

// Date and time are encoded apart and joined by the sign rule below: a date encoded as -1 with a
// time of 0.25 gives -1.25, not -0.75.
TDateTime FromQDateTime(const QDateTime& value) {
  const QDate d = value.date();
  const QTime t = value.time();
  const double date = EncodeDate(d.year(), d.month(), d.day());
  const double time = EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
  // Before 30 December 1899 the time of day still counts forwards.
  return date >= 0 ? date + time : date - time;
}

// Tells the picker when its calendar pops up and when it goes. Qt makes the
// calendar (a costly widget, with its icons) only when it first drops down,
// as a popup window child of the editor: the watcher follows every child the
// editor gains and reports the shows and hides of those that are windows.
// A window stays up when the editor under it is hidden; the calendar closes
// with its picker.
class CalendarWatcher : public QObject {
 public:
  // Parented to the editor, so it is deleted with it; the editor itself is filtered so the watcher
  // sees its new children and its own hides.
  CalendarWatcher(QDateTimeEdit* edit, std::function<void(bool)> shown) : QObject(edit), shown_(std::move(shown)) {
    edit->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      // Only widget children get the filter, and the editor is a widget, so every watched object
      // is a widget and the casts below hold.
      if (child->isWidgetType()) child->installEventFilter(this);
    } else if (event->type() == QEvent::Hide && watched == parent()) {
      // calendar_ is known only after the popup has first shown or hidden, so hiding the editor
      // before that does nothing.
      if (calendar_ && calendar_->isVisible()) calendar_->hide();
    } else if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched != parent() &&
               static_cast<QWidget*>(watched)->isWindow()) {
      // The latest child window to show or hide is taken as the calendar; every show and hide is
      // reported, repeats included, and the callback filters them.
      calendar_ = static_cast<QWidget*>(watched);
      shown_(event->type() == QEvent::Show);
    }
    // Events are only observed, never consumed.
    return false;
  }

 private:
  std::function<void(bool)> shown_;
  // The QPointer becomes null if Qt destroys the popup, so the hide above never touches a dead
  // widget.
  QPointer<QWidget> calendar_;
};

// Counts how many characters from i repeat s[i], ignoring case: at the start of "MMMd" it gives 3.
// For i below the size the result is at least 1, which keeps the format loop moving.
int RunLength(const AnsiString& s, size_t i) {
  size_t j = i;
  while (j < s.size() && std::tolower(static_cast<unsigned char>(s[j])) == std::tolower(static_cast<unsigned char>(s[i])))
    ++j;
  return static_cast<int>(j - i);
}

// The subtraction needs i no greater than the size; the format loop only passes indexes inside the
// string.
bool StartsWithNoCase(const AnsiString& s, size_t i, std::string_view word) {
  return s.size() - i >= word.size() && SameText(std::string_view(s).substr(i, word.size()), word);
}

}  // namespace

// Walks the format taking one run of a letter at a time. Tracing "h:mm:ss AMPM": h gives h and
// sets afterHour, the colon becomes the time separator, mm after the hour gives minutes, ss gives
// ss, the space is copied and AMPM becomes AP, so with ':' as separator the result is "h:mm:ss
// AP".
QString QtDateTimeFormat(const AnsiString& format) {
  QString out;
  bool afterHour = false;
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Tested before the letter runs, since 'a' would otherwise be quoted as literal text.
    if (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "ampm")) {
      out += "AP";
      i += StartsWithNoCase(format, i, "ampm") ? 4 : 5;
      continue;
    }
    // Either quote mark opens literal text, written in Qt's single quotes; an unclosed quote runs
    // to the end, and i then passes the size, which ends the loop.
    if (c == '"' || c == '\'') {
      const size_t end = format.find(c, i + 1);
      const size_t stop = end == AnsiString::npos ? format.size() : end;
      out += '\'' + QString::fromStdString(format.substr(i + 1, stop - i - 1)) + '\'';
      i = stop + 1;
      continue;
    }
    const int n = RunLength(format, i);
    switch (lower) {
      // Runs longer than Qt's longest field are capped: "ddddd" becomes "dddd".
      case 'd': out += QString(std::min(n, 4), 'd'); break;
      // An m run right after an hour run means minutes, capped at two; otherwise it means months,
      // capped at four.
      case 'm': out += afterHour ? QString(std::min(n, 2), 'm') : QString(std::min(n, 4), 'M'); break;
      case 'n': out += QString(std::min(n, 2), 'm'); break;
      // One or two y give a two-digit year, three or more the four-digit one.
      case 'y': out += n <= 2 ? "yy" : "yyyy"; break;
      case 'h': out += QString(std::min(n, 2), 'h'); break;
      case 's': out += QString(std::min(n, 2), 's'); break;
      case 'z': out += "zzz"; break;
      // Each separator in the run becomes the framework's date or time separator, so "//" gives
      // two of them.
      case '/': out += QString(n, FormatSettings.DateSeparator); break;
      case ':': out += QString(n, FormatSettings.TimeSeparator); break;
      // Other letters are quoted so Qt does not read them as fields; anything else is copied as it
      // is.
      default: out += std::isalpha(static_cast<unsigned char>(c)) ? '\'' + QString(n, c) + '\'' : QString(n, c); break;
    }
    // Only letters change afterHour, so the colon in "h:m" leaves it set and that m still reads as
    // minutes.
    if (std::isalpha(static_cast<unsigned char>(c))) afterHour = lower == 'h';
    i += n;
  }
  return out;
}

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner) {
  auto* box = new QWidget();
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  edit_ = new QDateTimeEdit(box);
  layout->addWidget(edit_);
  // The box takes the editor's focus policy and passes focus on to it, so focusing the control
  // focuses the field.
  box->setFocusPolicy(edit_->focusPolicy());
  box->setFocusProxy(edit_);
  AttachWidget(box);
  RouteEventsOf(edit_);
  SetBounds(0, 0, 186, 21);
  SetColor(clWindow);
  // The first value, the current time, is set without a change notification.
  ++programmatic_;
  SetDateTime(::Now());
  --programmatic_;
  ApplyFormat();
  new CalendarWatcher(edit_, [this](bool shown) {
    // The watcher may report the same state twice; only a real change of droppedDown_ notifies.
    if (shown == droppedDown_) return;
    droppedDown_ = shown;
    Application->Guard(this, [this, shown] {
      TNMHdr header{this, shown ? DTN_DROPDOWN : DTN_CLOSEUP};
      Notify(header);
    });
  });
  // Fires for user edits only, since every change made by code runs with programmatic_ above zero.
  QObject::connect(edit_, &QDateTimeEdit::dateTimeChanged, edit_, [this] {
    if (programmatic_ == 0) Application->Guard(this, [this] { NotifyChange(); });
  });
}

void TDateTimePicker::SetKind(TDateTimeKind kind) {
  kind_ = kind;
  ApplyFormat();
}

void TDateTimePicker::SetDateMode(TDTDateMode mode) {
  dateMode_ = mode;
  ApplyFormat();
}

void TDateTimePicker::ApplyFormat() {
  ++programmatic_;
  // Only a date picker in drop-down mode gets the calendar popup; a time picker shows the long
  // time format, a date picker the short date format, and any change signal these calls raise
  // notifies nobody.
  const bool calendar = kind_ == dtkDate && dateMode_ == dmComboBox;
  edit_->setCalendarPopup(calendar);
  edit_->setDisplayFormat(QtDateTimeFormat(kind_ == dtkDate ? FormatSettings.ShortDateFormat
                                                             : FormatSettings.LongTimeFormat));
  --programmatic_;
}

TDateTime TDateTimePicker::DateTime() const { return FromQDateTime(edit_->dateTime()); }

void TDateTimePicker::SetDateTime(TDateTime value) {
  ++programmatic_;
  // The editor's own limits (1752 to 9999) hold the value.
  edit_->setDateTime(ToQDateTime(value));
  --programmatic_;
}

// Truncation is toward zero: the date of 45000.75 is 45000, and of -1.25 it is -1.
TDateTime TDateTimePicker::Date() const { return std::trunc(DateTime().Val); }

void TDateTimePicker::SetDate(TDateTime date) {
  // Keeps the current fractional part: at 45000.75, SetDate(45100.2) gives 45100.75.
  const double time = DateTime().Val - Date().Val;
  SetDateTime(std::trunc(date.Val) + time);
}

TDateTime TDateTimePicker::Time() const { return DateTime().Val - Date().Val; }

// Only the absolute fraction of time is used: 1.5 and -0.5 both add 0.5 to the current date.
void TDateTimePicker::SetTime(TDateTime time) { SetDateTime(Date().Val + std::fabs(time.Val - std::trunc(time.Val))); }

void TDateTimePicker::SetShowCheckbox(bool on) {
  // Asking for the current state does nothing, so a second box is never made.
  if (on == ShowCheckbox()) return;
  if (on) {
    checkBox_ = new QCheckBox(Widget());
    // A state set by SetChecked while no box was shown carries over to the new box.
    checkBox_->setChecked(checked_);
    checkBox_->setFocusPolicy(Qt::NoFocus);
    // Index 0 puts the box before the editor in the picker's row.
    static_cast<QHBoxLayout*>(Widget()->layout())->insertWidget(0, checkBox_);
    checkBox_->show();
    // Connected with the box as context, so the slot goes away when the box is deleted.
    QObject::connect(checkBox_, &QCheckBox::toggled, checkBox_, [this](bool state) {
      // Ignores toggles made by SetChecked and repeats of the stored state.
      if (programmatic_ != 0 || state == checked_) return;
      checked_ = state;
      // A cleared box disables the field; NotifyChange then sends GDT_NONE.
      edit_->setEnabled(state);
      Application->Guard(this, [this] { NotifyChange(); });
    });
  } else {
    delete checkBox_;
    checkBox_ = nullptr;
  }
}

void TDateTimePicker::SetChecked(bool on) {
  // Stored even with no box shown, so SetShowCheckbox can use it later; with a box, box and field
  // follow without a notification.
  checked_ = on;
  if (!checkBox_) return;
  ++programmatic_;
  checkBox_->setChecked(on);
  edit_->setEnabled(on);
  --programmatic_;
}

AnsiString TDateTimePicker::GetText() const { return kind_ == dtkDate ? DateToStr(Date()) : TimeToStr(Time()); }

void TDateTimePicker::DropDownCalendar() { Perform(WM_KEYDOWN, VK_F4); }

void TDateTimePicker::KeyDown(unsigned short& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  // Only F4 on a drop-down date picker whose calendar is closed is handled here; other keys keep
  // what the base handler left.
  if (key != VK_F4 || kind_ != dtkDate || dateMode_ != dmComboBox || droppedDown_) return;
  // The editor opens its calendar from a press on its arrow.
  const QPoint arrow(edit_->width() - 4, edit_->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, arrow, edit_->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(edit_, &press);
  // Zero marks the key as handled.
  key = 0;
}

void TDateTimePicker::NotifyChange() {
  // The current value goes along even when the check box is cleared; only the flag tells that no
  // value is set.
  TNMDateTimeChange change{{this, DTN_DATETIMECHANGE}, checked_ ? GDT_VALID : GDT_NONE, DateTime()};
  Notify(change.hdr);
}

void TDateTimePicker::Notify(TNMHdr& header) {
  // The header lives on the caller's stack, so the pointer is good only during the two calls
  // below.
  const auto lParam = reinterpret_cast<LPARAM>(&header);
  // A picker without a parent still gets its own CN_NOTIFY.
  if (Parent()) Parent()->Perform(WM_NOTIFY, 0, lParam);
  Perform(CN_NOTIFY, 0, lParam);
}

void TDateTimePicker::WndProc(TMessage& message) {
  if (message.Msg == CN_NOTIFY) {
    // A notification without its header names no event.
    const auto* header = reinterpret_cast<const TNMHdr*>(message.LParam);
    if (!header) return;
    // Codes other than the three picker notifications reach no handler, and CN_NOTIFY never goes
    // on to the base class.
    const TNotifyEvent* event = header->code == DTN_DATETIMECHANGE ? &OnChange
                                : header->code == DTN_DROPDOWN     ? &OnDropDown
                                : header->code == DTN_CLOSEUP      ? &OnCloseUp
                                                                   : nullptr;
    if (event && *event) (*event)(this);
    return;
  }
  TWinControl::WndProc(message);
}

void TDateTimePicker::ColorChanged() {
  // Base is the role of the editing field's background, so the control's color fills the field.
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Base, ToQColor(Color()));
  edit_->setPalette(palette);
}

