// The mark-up layout and drawing engine: the call's set-up, the line loop,
// and the pieces of text of one line in its two passes.
#include "markup/zghtmle.h"

#include <algorithm>
#include <cstring>

#include "framework/theme.h"
#include "markup/zghtmle_engine.h"
#include "markup/zghtmle_language.h"

// Read only in the Engine constructor: themed drawing needs this flag, the grid variant and an
// active theme together.
bool IsWinXP = true;

namespace markup {

// Returns the first c_ at or after p, or end when there is none. A call whose p lies between from_
// and found_ reuses the last answer without scanning. For example, if a search from offset 0 found
// offset 5, a later call from offset 3 returns 5 at once. end is not part of the cached key, so
// every caller must pass the same end (the Engine always passes textEnd_).
const char* NextOf::From(const char* p, const char* end) {
  // Nothing between from_ and found_ is c: an answer for any p in between.
  if (!from_ || p < from_ || p > found_) {
    // Any other p restarts the scan from p itself.
    from_ = p;
    found_ = static_cast<const char*>(std::memchr(p, c_, static_cast<size_t>(end - p)));
    if (!found_) found_ = end;
  }
  return found_;
}

// Captures the canvas brush colour and font as they are at the call. Run restores the brush from
// them, and blinking text is drawn in that brush colour. Text is drawn as single, bottom-aligned
// lines. The grid variant turns off "&" prefix handling, and a call without word wrap ends an
// overflowing piece with an ellipsis.
Engine::Engine(const Inputs& in, Results& out)
    : in_(in),
      out_(out),
      canvas_(*in.canvas),
      callBackground_(in.canvas->Brush()->Color()),
      baseColor_(in.canvas->Font()->Color()),
      baseName_(in.canvas->Font()->Name()),
      baseSize_(in.canvas->Font()->Size()),
      baseStyle_(in.canvas->Font()->Style()),
      textFlags_(DT_SINGLELINE | DT_BOTTOM | DT_EXPANDTABS | DT_EXTERNALLEADING |
                 (in.variant == Variant::Grid ? DT_NOPREFIX : 0) | (in.wordWrap ? 0 : DT_END_ELLIPSIS)),
      themed_(IsWinXP && in.variant == Variant::Grid && ThemeService().IsThemeActive()) {}

// Each line goes through two passes over the same slice. The measure pass decides how much text
// fits and how tall the line is. The second pass replays that slice from the line's starting state
// to draw it and hit-test it. Returns true when an anchor lies under the point or an object
// reported a hit.
bool Engine::Run(const AnsiString& text) {
  const TColor penColor = canvas_.Pen()->Color();
  const int penWidth = canvas_.Pen()->Width();
  const TBrushStyle brushStyle = canvas_.Brush()->Style();
  TFont baseFont;
  baseFont.Assign(*canvas_.Font());

  out_.controlRect = {};
  out_.controlValue.clear();
  out_.controlType.clear();
  out_.plainText.clear();
  out_.focusAnchor.clear();
  out_.anchorTitle.clear();
  // Hit-test-only calls leave the previous control ID in place.
  if (!in_.hitTestOnly) out_.controlID.clear();
  out_.xSize = out_.ySize = out_.linkCount = 0;
  out_.mouseLink = -1;

  State state;
  state.fontName = baseName_;
  state.fontSize = baseSize_;
  state.fontColor = baseColor_;
  state.fontStyle = baseStyle_;

  // One painter for all the pieces of an image rather than one per piece.
  const bool ownPainter = Drawing(Pass::Second) && canvas_.Target() && !canvas_.Drawing() && canvas_.BeginDoc();

  const AnsiString prepared = PrepareText(text, in_.variant == Variant::Label);
  std::string_view rest = prepared;
  // textEnd_ marks the end of the prepared buffer, and every NextOf search runs up to it. Each
  // line's slice is a view into this buffer, so the same end pointer holds for both passes.
  textEnd_ = prepared.data() + prepared.size();
  int top = in_.bounds.Top;
  bool hit = false;
  while (!rest.empty()) {
    SelectFont(state);
    // The height of "gh" in the line's starting font is the line's minimum height. It is also the
    // room the next line must have before the loop stops.
    const int startHeight = canvas_.TextHeight("gh");
    Line line;
    // The line spans from one pixel inside the left edge to the bounds' right and bottom.
    line.rect = {in_.bounds.Left + 1, top, in_.bounds.Right, in_.bounds.Bottom};
    line.height = startHeight;
    line.x = line.rect.Left;
    state.subscript = state.superscript = false;
    // This copy is kept so the second pass starts with the same font, anchor and alignment state
    // the measure pass started with.
    const State lineStart = state;

    bool endText = false;
    measuredWidths_.clear();
    replayed_ = 0;
    size_t consumed = LayoutLine(rest, state, line, Pass::Measure, endText);
    if (consumed == 0 && !endText) consumed = 1;  // nothing fitted: never loop on the same text
    const std::string_view lineText = rest.substr(0, consumed);
    // Once the text is ended, the rest is dropped even if characters remain.
    rest = endText ? std::string_view() : rest.substr(consumed);

    // Alignment is taken from the state at the line's end, after the measure pass has applied its
    // tags.
    PlaceLine(state, line);
    line.bottom = top + line.height + line.subDepth + line.supHeight;
    if (!in_.measureOnly) {
      // Only the running fields are reset; height, rect and depths from the measure pass are kept.
      Line second = line;
      second.width = 0;
      second.x = line.rect.Left;
      second.hadListItem = false;
      second.pieces = 0;
      second.endsWithBlank = true;
      second.anchorStartedHere = false;
      state = lineStart;
      lineHadAnchorHit_ = false;
      bool ignored = false;
      LayoutLine(lineText, state, second, Pass::Second, ignored);
      const int textBottom = second.bottom - second.baselineOffset;
      // Counts as a hit only when the pointer's y falls in one text height above the text bottom.
      // For example, with bottom 40, offset 0 and a "gh" height of 13, y must be 28 to 39.
      if (lineHadAnchorHit_ && in_.pointY > textBottom - canvas_.TextHeight("gh") && in_.pointY < textBottom)
        hit = true;
    }
    const int advance = line.height + line.subDepth + line.supHeight;
    // top and ySize are both clamped to kFarthest, so very long text cannot overflow them.
    top = std::min(top + advance, in_.bounds.Top + kFarthest);
    out_.ySize = std::min(out_.ySize + advance, kFarthest);
    // Measuring runs through all the text; drawing stops when the next line's minimum height would
    // pass the bottom.
    if (!in_.measureOnly && top + startHeight > in_.bounds.Bottom) break;
  }
  hit = hit || objectHit_;

  if (ownPainter) canvas_.EndDoc();
  canvas_.SetFont(baseFont);
  // Empty text still reports the height of one line.
  if (out_.ySize == 0) out_.ySize = canvas_.TextHeight("gh");
  canvas_.Pen()->SetColor(penColor);
  canvas_.Pen()->SetWidth(penWidth);
  canvas_.Brush()->SetColor(callBackground_);
  canvas_.Brush()->SetStyle(brushStyle);
  return hit;
}

// Only properties that differ are set, which avoids needless font changes; orientation is set
// every time.
void Engine::SelectFont(const State& state) {
  TFont& font = *canvas_.Font();
  if (font.Name() != state.fontName) font.SetName(state.fontName);
  if (font.Size() != state.fontSize) font.SetSize(state.fontSize);
  if (font.Color() != state.fontColor) font.SetColor(state.fontColor);
  if (font.Style() != state.fontStyle) font.SetStyle(state.fontStyle);
  // Rotated text is measured along its baseline, as unrotated text.
  font.SetOrientation(state.rotation);
}

int Engine::PieceWidth(const AnsiString& piece) const {
  // A piece takes the room it is drawn in: its tabs reach their stops, and
  // the label, which draws with prefix processing, gives "&&" the room of one "&".
  const bool prefixed = in_.variant != Variant::Grid;
  // Without prefixes or tabs, a plain width measure gives the same answer at lower cost.
  if (!prefixed && piece.find('\t') == AnsiString::npos) return canvas_.TextWidth(piece);
  TRect r{0, 0, 0, 0};
  canvas_.DrawText(piece, r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | (prefixed ? 0 : DT_NOPREFIX));
  return r.Width();
}

// Alignment 1 pushes the line to the right edge and 2 centres it; any other value keeps it left.
// With right 200, left 1 and width 100, right alignment gives left 100, and centring shifts by
// (200-1-100)/2 = 49 to 50. The indent is added after alignment.
void Engine::PlaceLine(const State& state, Line& line) const {
  int left = line.rect.Left;
  if (state.alignment == 1 && in_.bounds.Right - line.width > left) left = in_.bounds.Right - line.width;
  if (state.alignment == 2) {
    const int shift = (in_.bounds.Right - left - line.width) / 2;
    if (shift > 0) left += shift;
  }
  line.rect.Left = left + state.indent;
}

int Engine::BaselineBottom(const Line& line) const { return line.bottom - line.subDepth; }

// The rectangle runs from the pen position to the line's right edge and ends at the baseline. It
// is raised by the baseline offset, raised further by supHeight for superscript, and lowered by
// subDepth for subscript.
TRect Engine::PieceRect(const State& state, const Line& line) const {
  TRect r{line.x, line.rect.Top, line.rect.Right, BaselineBottom(line)};
  int shift = -line.baselineOffset;
  if (state.superscript) shift -= line.supHeight;
  if (state.subscript) shift += line.subDepth;
  OffsetRect(r, 0, shift);
  return r;
}

// Returns how many characters were consumed. A text run stops before the next tag or, when
// wrapping, just after the next blank. A piece that does not fit is left unconsumed.
size_t Engine::LayoutLine(std::string_view text, State& state, Line& line, Pass pass, bool& endText) {
  if (pass == Pass::Second) {
    if (Drawing(pass) && state.paragraphBackground) FillLineBackground(state, line);
    if (state.inFocusAnchor) {
      line.focusStartX = line.rect.Left;
      line.focusStartTop = line.rect.Top;
    }
  }
  size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view rest = text.substr(pos);
    size_t length = 0;
    if (rest.front() != '<') {
      // Each pass keeps its own search cache. The second pass goes back to the line's start, so
      // one shared cache would be reset there and rescan in the next measure pass.
      const int which = pass == Pass::Measure ? 0 : 1;
      const char* here = rest.data();
      const size_t tag = static_cast<size_t>(nextTag_[which].From(here, textEnd_) - here);
      const size_t blank = in_.wordWrap ? static_cast<size_t>(nextBlank_[which].From(here, textEnd_) - here)
                                        : std::string_view::npos;
      // A blank before the next tag ends the piece and is kept with it; "ab cd<b>" gives "ab ".
      // The cap is needed because textEnd_ can lie past the end of this view.
      length = std::min(blank < tag ? blank + 1 : tag, rest.size());
    }
    if (length > 0) {
      // A piece that does not fit ends the line without advancing pos, so it starts the next line.
      if (!LayoutPiece(DecodePiece(rest.substr(0, length)), state, line, pass, endText)) break;
      pos += length;
      if (endText) break;
      continue;
    }
    // A "<" that is the last or last-but-one character, or has no ">"
    // after it, ends the text.
    const size_t close = rest.find('>');
    if (rest.size() <= 2 || close == std::string_view::npos) {
      pos = text.size();
      endText = true;
      break;
    }
    const TagEffect effect = ApplyTag(rest.substr(0, close + 1), state, line, pass);
    // The tag is left unconsumed, so it is applied again at the start of the next line.
    if (effect == TagEffect::EndLineKeepTag) break;
    pos += close + 1;
    if (effect == TagEffect::BreakLine) break;
  }
  if (pass == Pass::Measure) {
    // A trailing blank does not count toward the width used for alignment and xSize.
    line.width -= line.trailingBlank;
    out_.xSize = std::max(out_.xSize, line.width);
  } else if (state.inFocusAnchor) {
    // An anchor still open at the line's end gets its focus mark drawn up to the current pen
    // position.
    DrawFocusPart(line, line.x);
  }
  return pos;
}

bool Engine::LayoutPiece(const AnsiString& piece, State& state, Line& line, Pass pass, bool& endText) {
  // Hidden text takes no room, adds no height and never reaches the plain text.
  if (state.hidden) return true;
  SelectFont(state);
  // The second pass takes the same pieces in the same fonts: their widths
  // are those the measuring pass found.
  const bool replayed = pass == Pass::Second && replayed_ < measuredWidths_.size();
  const int width = replayed ? measuredWidths_[replayed_++] : PieceWidth(piece);
  if (pass == Pass::Measure) {
    const int room = line.rect.Width();
    // A piece fits if it ends inside the room, or if it alone is at least as wide as the line, or
    // if it joins a word with no blank before it. With room 100, width so far 80 after a blank and
    // a piece 30 wide, it does not fit.
    const bool fits = line.width + width < room || width >= room || !line.endsWithBlank;
    if (!fits && in_.wordWrap) return false;
    // Without wrapping, the piece that overflows is the last one shown.
    if (!fits && line.pieces > 0) endText = true;
    // Plain text and widths are collected in the measure pass only, so each piece is recorded
    // once.
    out_.plainText += piece;
    measuredWidths_.push_back(width);
  }
  const int height = canvas_.TextHeight(piece);
  line.height = std::max(line.height, height);
  // Sub- and superscripts claim a quarter of the piece height; a 16-pixel piece claims 4.
  if (state.subscript) line.subDepth = std::max(line.subDepth, height / 4);
  if (state.superscript) line.supHeight = std::max(line.supHeight, height / 4);

  if (pass == Pass::Second) {
    // Anchors under the pointer are found by hit tests; drawing leaves them.
    const int offset = in_.pointX - line.rect.Left;
    // The pointer must be within the piece's horizontal span, measured from line.width, with both
    // ends included. Run later checks the vertical range.
    if (in_.hitTestOnly && state.inAnchor && offset >= line.width && offset <= line.width + width) {
      lineHadAnchorHit_ = true;
      if (in_.pointY > line.rect.Top) {
        out_.anchorValue = *state.href;
        state.anchorUnderPointer = true;
      }
    }
    // The counter is one ahead of the zero-based focus index.
    if (state.inAnchor && state.linkCounter - 1 == in_.focusLink && focusAnchorFrom_ != state.href) {
      // Copied once per anchor, not at each of its pieces.
      out_.focusAnchor = *state.href;
      focusAnchorFrom_ = state.href;
    }
    if (Drawing(pass)) DrawPiece(piece, state, PieceRect(state, line), width);
  }
  line.Advance(width);
  ++line.pieces;
  line.endsWithBlank = piece.back() == ' ';
  // The blank width is kept so that the measure pass can drop it at the line's end.
  if (pass == Pass::Measure) line.trailingBlank = line.endsWithBlank ? BlankWidth(state) : 0;
  return true;
}

// Cached by font name, size and style; colour does not change a blank's width.
int Engine::BlankWidth(const State& state) {
  if (blankFontName_ != state.fontName || blankFontSize_ != state.fontSize || blankFontStyle_ != state.fontStyle) {
    blankFontName_ = state.fontName;
    blankFontSize_ = state.fontSize;
    blankFontStyle_ = state.fontStyle;
    blankWidth_ = canvas_.TextWidth(" ");
  }
  return blankWidth_;
}

void Engine::DrawPiece(const AnsiString& piece, const State& state, TRect rect, int width) {
  TBrush& brush = *canvas_.Brush();
  if (state.background == clNone) {
    brush.SetStyle(bsClear);
  } else {
    brush.SetStyle(bsSolid);
    brush.SetColor(state.background);
  }
  TFont& font = *canvas_.Font();
  // The shadow is drawn first with a clear brush so its offset copy paints no background over the
  // text.
  if (state.shadow) {
    TRect shadow = rect;
    OffsetRect(shadow, in_.shadowOffset, in_.shadowOffset);
    const TBrushStyle style = brush.Style();
    brush.SetStyle(bsClear);
    font.SetColor(in_.shadowColor);
    canvas_.DrawText(piece, shadow, textFlags_);
    brush.SetStyle(style);
  }
  // With blinking text and blinkOn false, the text is drawn in the call's brush colour and so is
  // not visible.
  font.SetColor(state.blink && !in_.blinkOn ? callBackground_ : state.fontColor);
  canvas_.DrawText(piece, rect, textFlags_);
  font.SetColor(state.fontColor);
  if (state.error) DrawErrorZigzag(rect.Left, rect.Left + width, rect.Bottom);
}

// Starts at an even x and alternates one pixel above and below the baseline every 2 pixels. The
// phase comes from x modulo 4, so neighbouring pieces line up. For example, left 5 starts at (4,
// baseline+1). A span that gives fewer than two points draws nothing.
void Engine::DrawErrorZigzag(int left, int right, int baseline) {
  std::vector<TPoint> points;
  int x = left & ~1;
  bool low = x % 4 == 0;
  for (; x <= right; x += 2, low = !low) points.push_back({x, low ? baseline + 1 : baseline - 1});
  if (points.size() < 2) return;
  canvas_.Pen()->SetColor(clRed);
  canvas_.Pen()->SetWidth(1);
  canvas_.Polyline(points);
}

}  // namespace markup

namespace {

// A null canvas returns false before any result is touched.
bool DrawVariant(markup::Variant variant, TCanvas* Canvas, const AnsiString& Text, const TRect& Bounds,
                 TImageList* Images, int PointX, int PointY, int FocusLink, int HoverLink, int ShadowOffset,
                 bool HitTestOnly, bool MeasureOnly, bool Printing, bool BlinkOn, bool Selected, bool HoverOnly,
                 bool WordWrap, bool ControlDown, double PrintScale, TColor LinkColor, TColor HoverColor,
                 TColor HoverFontColor, TColor ShadowColor, markup::Results& out, THTMLPictureCache* PictureCache,
                 TPictureContainer* PictureContainer, TWinControl* OwnerWindow) {
  if (!Canvas) return false;
  markup::Inputs in;
  in.variant = variant;
  in.canvas = Canvas;
  in.bounds = Bounds;
  in.images = Images;
  in.pointX = PointX;
  in.pointY = PointY;
  in.focusLink = FocusLink;
  in.hoverLink = HoverLink;
  in.shadowOffset = ShadowOffset;
  in.hitTestOnly = HitTestOnly;
  in.measureOnly = MeasureOnly;
  in.printing = Printing;
  in.blinkOn = BlinkOn;
  in.selected = Selected;
  in.hoverOnly = HoverOnly;
  in.wordWrap = WordWrap;
  in.controlDown = ControlDown;
  in.printScale = PrintScale;
  in.linkColor = LinkColor;
  in.hoverColor = HoverColor;
  in.hoverFontColor = HoverFontColor;
  in.shadowColor = ShadowColor;
  in.pictureCache = PictureCache;
  in.pictureContainer = PictureContainer;
  in.ownerWindow = OwnerWindow;
  return markup::Engine(in, out).Run(Text);
}

}  // namespace

// The caller's references are bound into Results, so the engine writes straight into them.
bool HTMLDrawEx(TCanvas* Canvas, const AnsiString& Text, const TRect& Bounds, TImageList* Images, int PointX,
                int PointY, int FocusLink, int HoverLink, int ShadowOffset, bool HitTestOnly, bool MeasureOnly,
                bool Printing, bool BlinkOn, bool Selected, bool HoverOnly, bool WordWrap, bool ControlDown,
                double PrintScale, TColor LinkColor, TColor HoverColor, TColor HoverFontColor, TColor ShadowColor,
                AnsiString& AnchorValue, AnsiString& PlainText, AnsiString& FocusAnchor, AnsiString& AnchorTitle,
                int& XSize, int& YSize, int& LinkCount, int& MouseLink, TRect& HoverRect, TRect& ControlRect,
                AnsiString& ControlID, AnsiString& ControlValue, AnsiString& ControlType,
                THTMLPictureCache* PictureCache, TPictureContainer* PictureContainer, TWinControl* OwnerWindow) {
  markup::Results out{AnchorValue, PlainText, FocusAnchor, AnchorTitle, XSize, YSize, LinkCount,
                      MouseLink,   HoverRect, ControlRect, ControlID,   ControlValue, ControlType};
  return DrawVariant(markup::Variant::Grid, Canvas, Text, Bounds, Images, PointX, PointY, FocusLink, HoverLink,
                     ShadowOffset, HitTestOnly, MeasureOnly, Printing, BlinkOn, Selected, HoverOnly, WordWrap,
                     ControlDown, PrintScale, LinkColor, HoverColor, HoverFontColor, ShadowColor, out, PictureCache,
                     PictureContainer, OwnerWindow);
}

// Title and control outputs go to locals and are dropped. The call passes ControlDown false and no
// owner window, and the trailing int is ignored.
bool HTMLDrawEx(TCanvas* Canvas, const AnsiString& Text, const TRect& Bounds, TImageList* Images, int PointX,
                int PointY, int FocusLink, int HoverLink, int ShadowOffset, bool HitTestOnly, bool MeasureOnly,
                bool Printing, bool BlinkOn, bool Selected, bool HoverOnly, bool WordWrap, double PrintScale,
                TColor LinkColor, TColor HoverColor, TColor HoverFontColor, TColor ShadowColor,
                AnsiString& AnchorValue, AnsiString& PlainText, AnsiString& FocusAnchor, int& XSize, int& YSize,
                int& LinkCount, int& MouseLink, TRect& HoverRect, THTMLPictureCache* PictureCache,
                TPictureContainer* PictureContainer, int) {
  AnsiString title, id, value, type;
  TRect controlRect;
  markup::Results out{AnchorValue, PlainText, FocusAnchor, title, XSize, YSize, LinkCount,
                      MouseLink,   HoverRect, controlRect, id,    value, type};
  return DrawVariant(markup::Variant::Label, Canvas, Text, Bounds, Images, PointX, PointY, FocusLink, HoverLink,
                     ShadowOffset, HitTestOnly, MeasureOnly, Printing, BlinkOn, Selected, HoverOnly, WordWrap, false,
                     PrintScale, LinkColor, HoverColor, HoverFontColor, ShadowColor, out, PictureCache,
                     PictureContainer, nullptr);
}

// Stretches the bitmap to DestRect; a null canvas, a null bitmap or an empty bitmap draws nothing.
void PrintBitmap(TCanvas* Canvas, const TRect& DestRect, TBitmap* Bitmap) {
  if (Canvas && Bitmap && !Bitmap->Empty()) Canvas->StretchDraw(DestRect, Bitmap);
}
