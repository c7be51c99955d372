/*
 * Draws and runs the extra controls. The drawn controls keep each property in a field and call
 * Invalidate, and their Paint reads only those fields, so every change shows at the next paint.
 * TPageControl and TTabSheet keep a two-way link: the page control appends each sheet to pages_
 * and to its QTabWidget in the same order, so a sheet's place in pages_ is its tab index. A sheet
 * takes itself off its page control when destroyed. TTimer drives a QTimer that Restart stops and
 * starts again whenever Enabled or Interval changes.
 */
#include "framework/extracontrols.h"

#include <QCoreApplication>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "framework/application.h"
#include "platform/clock.h"

// ---- TCustomPanel ----

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 185, 41); }

void TCustomPanel::SetText(const AnsiString& text) {
  TCustomControl::SetText(text);
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut bevel) {
  bevelOuter_ = bevel;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut bevel) {
  bevelInner_ = bevel;
  Invalidate();
}

void TCustomPanel::SetBevelWidth(int width) {
  // Clamped to at least 1, so a raised or lowered bevel always draws at least one edge; 0 and
  // negative widths become 1.
  bevelWidth_ = std::max(width, 1);
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Invalidate();
}

void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  // The outer bevel is drawn first. Each DrawEdge with BF_ADJUST shrinks r by the edge, so the
  // inner bevel and then the caption land inside it. A cut that is neither raised nor lowered
  // draws nothing and leaves r as it is.
  for (TBevelCut bevel : {bevelOuter_, bevelInner_}) {
    if (bevel != bvRaised && bevel != bvLowered) continue;
    for (int i = 0; i < bevelWidth_; ++i)
      DrawEdge(c, &r, bevel == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  }
  // A clear brush draws the caption over the fill without a background box.
  c->Brush()->SetStyle(bsClear);
  c->SetFont(*Font());
  const unsigned align = alignment_ == taCenter ? DT_CENTER : alignment_ == taRightJustify ? DT_RIGHT : DT_LEFT;
  c->DrawText(Caption(), r, align | DT_VCENTER | DT_SINGLELINE);
}

// ---- TImage ----

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
  // The picture reports each change here, so assigning or loading a graphic repaints the image.
  picture_->OnChange = [this](TObject*) { Invalidate(); };
  SetBounds(0, 0, 105, 105);
}

// The callback captures this, and the picture is a member that is destroyed after this body runs,
// so the callback is cleared first.
TImage::~TImage() { picture_->OnChange = nullptr; }

void TImage::SetStretch(bool on) {
  stretch_ = on;
  Invalidate();
}

void TImage::SetCenter(bool on) {
  center_ = on;
  Invalidate();
}

void TImage::SetTransparent(bool on) {
  transparent_ = on;
  Invalidate();
}

void TImage::Paint() {
  TCanvas* c = Canvas();
  // With a parent, the background takes the parent's colour, so an empty image matches what it
  // sits on.
  c->Brush()->SetColor(Parent() ? Parent()->Color() : Color());
  c->FillRect(ClientRect());
  const TGraphic* g = picture_->Graphic();
  if (!g || g->Empty()) return;
  // Stretch takes precedence over Center. For example, a 105-pixel-wide image centres a 45-pixel
  // graphic at x = 30; a graphic larger than the image gets a negative offset and shows its
  // middle.
  if (stretch_) {
    c->StretchDraw(ClientRect(), g);
  } else if (center_) {
    c->Draw((Width() - g->Width()) / 2, (Height() - g->Height()) / 2, g);
  } else {
    c->Draw(0, 0, g);
  }
}

// ---- TCGauge ----

TCGauge::TCGauge(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 100, 100); }

void TCGauge::SetMinValue(int v) {
  min_ = v;
  // A minimum above the maximum drags the maximum up with it, and SetProgress then clamps the
  // value again: with 0..100 and progress 30, SetMinValue(50) gives 50..100 and progress 50.
  // Invalidate follows anyway, because SetProgress skips it when the progress does not change.
  max_ = std::max(max_, v);
  SetProgress(progress_);
  Invalidate();
}

void TCGauge::SetMaxValue(int v) {
  max_ = v;
  // This mirrors SetMinValue: a maximum below the minimum pulls the minimum down.
  min_ = std::min(min_, v);
  SetProgress(progress_);
  Invalidate();
}

void TCGauge::SetProgress(int v) {
  v = std::clamp(v, min_, max_);
  if (v == progress_) return;
  progress_ = v;
  Invalidate();
}

int TCGauge::PercentDone() const {
  // An empty range reads as 0 percent instead of dividing by zero.
  if (max_ == min_) return 0;
  // The product is taken in 64 bits so a wide range cannot overflow before the division. The
  // result truncates: 50 in 0..200 gives 25, and 1 in 0..3 gives 33.
  return static_cast<int>(static_cast<long long>(progress_ - min_) * 100 / (max_ - min_));
}

void TCGauge::SetForeColor(TColor c) {
  foreColor_ = c;
  Invalidate();
}

void TCGauge::SetBackColor(TColor c) {
  backColor_ = c;
  Invalidate();
}

void TCGauge::SetKind(TGaugeKind kind) {
  kind_ = kind;
  Invalidate();
}

void TCGauge::SetShowText(bool on) {
  showText_ = on;
  Invalidate();
}

void TCGauge::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(clBlack);
  c->FrameRect(r);
  // The content area excludes the 1-pixel black frame.
  InflateRect(r, -1, -1);
  c->Brush()->SetColor(backColor_);
  c->FillRect(r);
  const int percent = PercentDone();
  c->Brush()->SetColor(foreColor_);
  c->Pen()->SetColor(foreColor_);
  switch (kind_) {
    case gkHorizontalBar:
      // Bar lengths truncate: 33 percent of a 98-pixel-wide area fills 32 pixels.
      c->FillRect({r.Left, r.Top, r.Left + r.Width() * percent / 100, r.Bottom});
      break;
    case gkVerticalBar:
      // The vertical bar grows upward from the bottom edge.
      c->FillRect({r.Left, r.Bottom - r.Height() * percent / 100, r.Right, r.Bottom});
      break;
    case gkPie:
      // At 100 percent the angle is a full turn, so both points would lie straight up; the whole
      // ellipse is drawn instead. At 0 percent nothing is drawn.
      if (percent >= 100) {
        c->Ellipse(r);
      } else if (percent > 0) {
        const double angle = 2 * 3.14159265358979 * percent / 100.0;
        const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
        // The two points fix the edges of the wedge only by their direction from the centre, so a
        // 100-pixel arm is enough. The first lies the given angle clockwise from twelve o'clock
        // (25 percent gives cx + 100, cy), and the second lies straight up.
        c->Pie(r.Left, r.Top, r.Right, r.Bottom, cx + static_cast<int>(100 * std::sin(angle)),
               cy - static_cast<int>(100 * std::cos(angle)), cx, r.Top);
      }
      break;
    // gkText, gkNeedle and any other kind draw no figure, only the frame, the background and the
    // text.
    default: break;
  }
  if (!showText_) return;
  c->Brush()->SetStyle(bsClear);
  c->SetFont(*Font());
  c->DrawText(IntToStr(percent) + "%", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---- TStatusBar ----

TStatusBar::TStatusBar(TComponent* owner) : TCustomControl(owner) {
  // The bar docks to the bottom of its parent by default.
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
}

TStatusPanel& TStatusBar::AddPanel() {
  panels_.emplace_back();
  Invalidate();
  // The reference is valid only until the next AddPanel, which may reallocate panels_.
  return panels_.back();
}

void TStatusBar::SetPanelText(int index, const AnsiString& text) {
  // at throws std::out_of_range for a bad index, before anything is invalidated.
  panels_.at(index).Text = text;
  Invalidate();
}

void TStatusBar::SetSimplePanel(bool on) {
  simplePanel_ = on;
  Invalidate();
}

void TStatusBar::SetSimpleText(const AnsiString& text) {
  simpleText_ = text;
  Invalidate();
}

void TStatusBar::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  c->SetFont(*Font());
  auto panel = [&](TRect r, const AnsiString& text, TAlignment alignment) {
    DrawEdge(c, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    // BF_ADJUST has already shrunk r by the sunken edge; two more pixels on each side keep the
    // text off it.
    InflateRect(r, -2, 0);
    c->Brush()->SetStyle(bsClear);
    const unsigned align = alignment == taCenter ? DT_CENTER : alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
    c->DrawText(text, r, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    c->Brush()->SetColor(Color());
  };
  if (simplePanel_) {
    // Starting at y = 2 leaves a 2-pixel strip above every panel.
    panel({0, 2, Width(), Height()}, simpleText_, taLeftJustify);
    return;
  }
  int x = 0;
  for (size_t i = 0; i < panels_.size(); ++i) {
    // The last panel runs to the right edge whatever its Width; every other panel gets Width
    // pixels and a 2-pixel gap. At width 200 with widths 50, 80 and 50, the panels span 0..50,
    // 52..132 and 134..200.
    const int right = i + 1 == panels_.size() ? Width() : x + panels_[i].Width;
    panel({x, 2, right, Height()}, panels_[i].Text, panels_[i].Alignment);
    x = right + 2;
  }
}

// ---- TPageControl, TTabSheet ----

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) { AttachWidget(new QWidget()); }

// Leaves the page control while still whole: taking a page off reads and
// writes the sheet as a tab sheet, which it no longer is once the base class
// destructors run.
TTabSheet::~TTabSheet() {
  if (pageControl_) pageControl_->RemoveControl(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) { SetParent(pageControl); }

void TTabSheet::SetText(const AnsiString& text) {
  TWinControl::SetText(text);
  if (pageControl_) pageControl_->UpdateTab(this);
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  auto& pages = pageControl_->pages_;
  // pages_ is in tab order, so this position is also the tab index that UpdateTab and ChildRemoved
  // use.
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool on) {
  tabVisible_ = on;
  if (pageControl_) pageControl_->UpdateTab(this);
}

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
  auto* tabs = new QTabWidget();
  AttachWidget(tabs);
  SetBounds(0, 0, 289, 193);
  // Tab switches caused by this class's own calls are muted through programmatic_; only the others
  // reach OnChange, through Guard.
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this](int) {
    if (programmatic_ == 0 && OnChange) Application->Guard(this, [this] { OnChange(this); });
  });
}

TPageControl::~TPageControl() {
  // The sheets go first, while the tab widget still holds their pages.
  while (!pages_.empty()) delete pages_.back();
}

QTabWidget* TPageControl::TabWidget() const { return static_cast<QTabWidget*>(Widget()); }

void TPageControl::PlaceChildWidget(TControl* child) {
  auto* sheet = dynamic_cast<TTabSheet*>(child);
  if (!sheet) {
    TWinControl::PlaceChildWidget(child);
    return;
  }
  // A counter rather than a flag keeps OnChange quiet through nested programmatic calls, such as
  // addTab making the first tab current.
  ++programmatic_;
  pages_.push_back(sheet);
  sheet->pageControl_ = this;
  // addTab appends, which matches the push_back above and keeps the indices in step.
  TabWidget()->addTab(sheet->Widget(), QString::fromStdString(sheet->Caption()));
  UpdateTab(sheet);
  --programmatic_;
}

void TPageControl::ChildRemoved(TControl* child) {
  auto it = std::find(pages_.begin(), pages_.end(), child);
  if (it == pages_.end()) return;
  ++programmatic_;
  // The tab at the sheet's index in pages_ is removed. Clearing pageControl_ stops the sheet's
  // destructor from removing it a second time.
  TabWidget()->removeTab(static_cast<int>(it - pages_.begin()));
  (*it)->pageControl_ = nullptr;
  pages_.erase(it);
  --programmatic_;
}

void TPageControl::UpdateTab(TTabSheet* page) {
  const int index = page->PageIndex();
  if (index < 0) return;
  QString caption = QString::fromStdString(page->Caption());
  TabWidget()->setTabText(index, caption);
  TabWidget()->setTabVisible(index, page->TabVisible());
}

TTabSheet* TPageControl::ActivePage() const {
  const int index = TabWidget()->currentIndex();
  // currentIndex is -1 when there are no tabs, which gives nullptr.
  return index >= 0 && index < PageCount() ? pages_[index] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A null page, or a page on another page control, is ignored.
  if (page && page->PageControl() == this) SetActivePageIndex(page->PageIndex());
}

int TPageControl::ActivePageIndex() const { return TabWidget()->currentIndex(); }

void TPageControl::SetActivePageIndex(int index) {
  ++programmatic_;
  TabWidget()->setCurrentIndex(index);
  --programmatic_;
}

// ---- TTimer ----

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  // Without a QCoreApplication no QTimer is made, Restart does nothing and OnTimer never fires.
  if (QCoreApplication::instance()) {
    timer_ = new QTimer();
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
      if (OnTimer && enabled_) Application->Guard(this, [this] { OnTimer(this); });
    });
  }
  // The timer starts counting at once, because Enabled defaults to true.
  Restart();
}

// The QTimer has no Qt parent, so it is deleted here; the QPointer reads null if the timer went
// away first.
TTimer::~TTimer() { delete timer_.data(); }

void TTimer::SetEnabled(bool on) {
  // Equal values return early, because Restart would otherwise reset the countdown.
  if (enabled_ == on) return;
  enabled_ = on;
  Restart();
}

void TTimer::SetInterval(unsigned ms) {
  if (interval_ == ms) return;
  interval_ = ms;
  Restart();
}

void TTimer::Restart() {
  if (!timer_) return;
  timer_->stop();
  // A disabled timer, or one with interval 0, stays stopped.
  if (!enabled_ || interval_ == 0) return;
  // The interval passes through platform::ToRealDuration before it reaches Qt, so the real wait
  // can differ from Interval.
  const auto real = platform::ToRealDuration(std::chrono::milliseconds(interval_));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(real).count();
  // The value is clamped into int milliseconds and to at least 1, so a scaled interval shorter
  // than a millisecond never becomes a zero-interval Qt timer, which fires on every pass of the
  // event loop.
  timer_->start(static_cast<int>(std::clamp<long long>(ms, 1, 0x7FFFFFFF)));
}
