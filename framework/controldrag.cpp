// Dragging a control onto other controls of the program: the dragged
// control holds the mouse capture, so every pointer move and the release
// reach it, and it offers them to the control under the pointer.
#include <QApplication>
#include <QPoint>
#include <QWidget>
#include <cstdlib>

#include "framework/controls.h"
#include "framework/messaging.h"

namespace {

// How far the pointer moves before a drag that waits for it starts.
constexpr int kDefaultDragThreshold = 5;

}  // namespace

// The one drag that may run, on the window thread.
class TControlDrag {
 public:
  static TControlDrag& Current() {
    static TControlDrag drag;
    return drag;
  }

  bool Running() const { return source_ != nullptr; }
  bool IsSource(const TControl* control) const { return source_ == control; }

  void Begin(TControl* source, TPoint screen, bool immediate, int threshold) {
    if (Running()) return;
    source_ = source;
    start_ = screen;
    started_ = immediate;
    threshold_ = threshold < 0 ? kDefaultDragThreshold : threshold;
    target_ = nullptr;
    accepted_ = false;
    SetCapture(source);
    if (started_) MoveTo(screen);
  }

  // What the dragged control's messages do while its drag runs; true when
  // the drag took the message.
  bool Take(TControl* control, TMessage& m) {
    if (!IsSource(control)) return false;
    auto screen = [&] { return control->ClientToScreen({LoWord(m.LParam), HiWord(m.LParam)}); };
    switch (m.Msg) {
      case WM_MOUSEMOVE: MoveTo(screen()); return true;
      case WM_SETCURSOR:
        if (!started_) return false;
        control->ShowCursorShape(accepted_ ? crDrag : crNoDrop);
        return true;
      case WM_LBUTTONUP:
        // Released before the drag started: an ordinary release.
        if (!started_) {
          Finish(false);
          return false;
        }
        pos_ = screen();
        Finish(true);
        return true;
      case WM_KEYDOWN:
        if (m.WParam != VK_ESCAPE) return false;
        Finish(false);
        return true;
      case WM_CANCELMODE: Finish(false); return false;
      case WM_CAPTURECHANGED:
        if (reinterpret_cast<TControl*>(m.LParam) != control) Finish(false);
        return false;
      default: return false;
    }
  }

  // Ends the drag; the target gets the drop when it accepts it.
  void Finish(bool drop) {
    if (!Running()) return;
    TControl* source = source_;
    TControl* target = started_ ? target_ : nullptr;
    // Cleared first: releasing the capture reports back to the source.
    source_ = nullptr;
    target_ = nullptr;
    if (GetCapture() == source) ReleaseCapture();
    TPoint at{0, 0};
    bool accepted = false;
    if (target) {
      at = target->ScreenToClient(pos_);
      target->DragOver(source, at.X, at.Y, dsDragLeave, accepted);
      accepted = accepted && drop;
      if (accepted) target->DragDrop(source, at.X, at.Y);
    }
    if (started_) source->DoEndDrag(accepted ? target : nullptr, at.X, at.Y);
  }

  void Forget(const TControl* control) {
    if (IsSource(control)) {
      source_ = nullptr;
      target_ = nullptr;
    } else if (target_ == control) {
      target_ = nullptr;
    }
  }

 private:
  void MoveTo(TPoint screen) {
    if (!started_) {
      if (std::abs(screen.X - start_.X) < threshold_ && std::abs(screen.Y - start_.Y) < threshold_) return;
      started_ = true;
    }
    TControl* over = ControlAt(screen);
    if (over != target_) {
      // The control left hears it where the pointer last stood over it.
      if (target_) Offer(dsDragLeave);
      target_ = over;
      pos_ = screen;
      if (target_) Offer(dsDragEnter);
    }
    pos_ = screen;
    accepted_ = target_ && Offer(dsDragMove);
  }

  bool Offer(TDragState state) {
    bool accept = false;
    const TPoint at = target_->ScreenToClient(pos_);
    target_->DragOver(source_, at.X, at.Y, state, accept);
    return accept;
  }

  // The control whose window shows at the screen point.
  static TControl* ControlAt(TPoint screen) {
    for (QWidget* w = QApplication::widgetAt(QPoint(screen.X, screen.Y)); w; w = w->parentWidget())
      if (TControl* control = FindControl(w)) return control;
    return nullptr;
  }

  TControl* source_ = nullptr;
  TControl* target_ = nullptr;
  TPoint start_{0, 0};
  TPoint pos_{0, 0};
  int threshold_ = kDefaultDragThreshold;
  bool started_ = false;
  bool accepted_ = false;
};

void TControl::BeginDrag(bool immediate, int threshold) { BeginDragAt(GetCursorPos(), immediate, threshold); }

void TControl::BeginDragAt(TPoint screen, bool immediate, int threshold) {
  TControlDrag::Current().Begin(this, screen, immediate, threshold);
}

void TControl::EndDrag(bool drop) {
  if (Dragging()) TControlDrag::Current().Finish(drop);
}

bool TControl::Dragging() const { return TControlDrag::Current().IsSource(this); }

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  accept = static_cast<bool>(OnDragOver);
  if (OnDragOver) OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int x, int y) {
  if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
  if (OnEndDrag) OnEndDrag(this, target, x, y);
}

void TControl::Deliver(TMessage& message) {
  if (!TakenByDrag(message)) WindowProc(message);
}

bool TControl::TakenByDrag(TMessage& message) { return TControlDrag::Current().Take(this, message); }

void TControl::LeaveDrag() { TControlDrag::Current().Forget(this); }
