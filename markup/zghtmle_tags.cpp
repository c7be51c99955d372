// The mark-up engine's tags: what each opening and closing tag does to the
// formatting state and the line.
#include <algorithm>
#include <climits>

#include "framework/sysutils.h"
#include "gridutil/zgutil.h"
#include "markup/zghtmle_engine.h"
#include "markup/zghtmle_language.h"

namespace markup {

namespace {

// Pixels each list level moves the line's text to the right; it is also the width of the box the
// bullet is drawn in.
constexpr int kListIndent = 12;
// Longer than the name of any font family; a longer FACE names none, and
// every piece of text would carry (compare, look up) the whole of it.
constexpr size_t kLongestFaceName = 255;

// Callers pass the upper-cased tag with its "<", so a prefix such as "<BR" matches "<BR>" and
// "<BR/>" alike, while "<B>" needs an exact match.
bool Is(std::string_view upper, std::string_view prefix) { return upper.starts_with(prefix); }

// FONT SIZE: 1 to 5 name the sizes 8 to 16 points, any other number is the
// point size itself.
std::optional<int> FontSize(std::string_view tag) {
  const std::optional<AnsiString> value = Attribute(tag, "SIZE");
  const std::optional<int> number = value ? WholeNumber(*value) : std::nullopt;
  // A missing, unreadable, zero or negative SIZE leaves the current size as it is.
  if (!number || *number <= 0) return std::nullopt;
  // At most the points of a font kLargestObject pixels high at 96 pixels
  // per inch.
  constexpr int kLargestFontSize = kLargestObject * 72 / 96;
  // SIZE=1 gives 8, SIZE=3 gives 12 and SIZE=5 gives 16 points; SIZE=12 gives 12 points, capped at
  // kLargestFontSize.
  return *number <= 5 ? 6 + 2 * *number : std::min(*number, kLargestFontSize);
}

// BODY colours: a value holding "CL" is a colour name, one holding "#" is
// hexadecimal (the latter wins).
std::optional<TColor> BodyColor(std::string_view tag, std::string_view name) {
  const std::optional<AnsiString> value = Attribute(tag, name);
  if (!value) return std::nullopt;
  std::optional<TColor> color;
  if (value->find("CL") != AnsiString::npos) color = TextToColor(*value);
  // If the "#" part does not read as a colour (clNone), the result is empty even when a "CL" name
  // was read before it.
  if (const size_t hash = value->find('#'); hash != AnsiString::npos) {
    const TColor hex = HexToColor(value->substr(hash));
    color = hex == clNone ? std::nullopt : std::optional<TColor>(hex);
  }
  return color;
}

}  // namespace

// The tag arrives with its "<" at index 0, so upper[1] is its first letter; each letter is then
// told apart by exact match or prefix. The TagEffect returned tells the caller whether the tag
// ends the current line.
TagEffect Engine::ApplyTag(std::string_view tag, State& state, Line& line, Pass pass) {
  const AnsiString upper = UpperCase(tag);
  // Requiring more than three characters skips a bare "</>" and ensures ApplyClosingTag can read
  // upper[3].
  if (upper[1] == '/') return upper.size() > 3 ? ApplyClosingTag(upper, state, line, pass) : TagEffect::Continue;
  switch (upper[1]) {
    case 'A': OpenAnchor(tag, state, line, pass); break;
    case 'B':
      if (upper == "<B>") {
        state.fontStyle |= fsBold;
      } else if (Is(upper, "<BR")) {
        // The break is added to the plain text only in the Measure pass, so later passes do not
        // add it again.
        if (pass == Pass::Measure) out_.plainText += '\r';
        return TagEffect::BreakLine;
      } else if (Is(upper, "<BL")) {
        state.blink = true;
      } else if (Is(upper, "<BO")) {
        ApplyBody(tag, state, pass);
      }
      break;
    case 'C':
      if (in_.variant == Variant::Grid) return ApplyControl(tag, state, line, pass);
      break;
    case 'E': state.error = true; break;
    case 'F': OpenFont(tag, state, pass); break;
    case 'H':
      if (Is(upper, "<HI")) {
        state.highlighted = true;
        state.colorBeforeHighlight = state.fontColor;
        state.backgroundBeforeHighlight = state.background;
        state.background = clHighlight;
        state.fontColor = clHighlightText;
      } else if (Is(upper, "<HR")) {
        // The rule is drawn only in a drawing pass, but it ends the line in every pass so line
        // layout stays the same between passes.
        if (Drawing(pass)) DrawRule(line);
        return TagEffect::BreakLine;
      }
      break;
    case 'I':
      if (upper == "<I>") {
        state.fontStyle |= fsItalic;
      } else if (Is(upper, "<IN")) {
        const std::optional<AnsiString> x = Attribute(tag, "X");
        const std::optional<int> indent = x ? WholeNumber(*x) : std::nullopt;
        // The indent only moves text to the right. With X=40 and width 10, width becomes 40 and x
        // becomes bounds.Left+40; X=5 on that line is ignored.
        if (indent && std::min(*indent, kLargestObject) > line.width) {
          line.width = std::min(*indent, kLargestObject);
          line.x = in_.bounds.Left + line.width;
        }
      } else if (Is(upper, "<IM")) {
        return ApplyImage(tag, state, line, pass);
      }
      break;
    // Every tag starting with L is a list item, whatever follows the letter.
    case 'L': return ApplyListItem(state, line, pass);
    case 'P': ApplyParagraph(tag, state, line, pass); break;
    case 'R': {
      const std::optional<AnsiString> angle = Attribute(tag, "A");
      // The previous angle is pushed so that </R> can restore it; nested R tags therefore unwind
      // in order.
      state.rotations.Push(state.rotation);
      // Nine digits of degrees overflow as tenths: such an angle keeps its
      // direction within a turn.
      const long long tenths = 10LL * (angle ? WholeNumber(*angle).value_or(0) : 0);
      // A=45 gives 450 tenths. A=300000000 gives 3e9 tenths, beyond INT_MAX, so it becomes 3e9 %
      // 3600 = 1200, which is 120 degrees. A missing A gives 0.
      state.rotation = static_cast<int>(tenths >= INT_MIN && tenths <= INT_MAX ? tenths : tenths % 3600);
      break;
    }
    case 'S':
      if (upper == "<S>") state.fontStyle |= fsStrikeOut;
      else if (Is(upper, "<SH")) state.shadow = true;
      else if (upper == "<SUB>") state.subscript = true;
      else if (upper == "<SUP>") state.superscript = true;
      break;
    case 'U':
      if (upper == "<U>") {
        state.fontStyle |= fsUnderline;
        break;
      }
      // Any U tag other than "<U>", such as "<UL>", opens one more list level and starts a new
      // line.
      ++state.listLevel;
      return TagEffect::BreakLine;
    case 'Z': state.hidden = true; break;
    default: break;
  }
  return TagEffect::Continue;
}

// upper is already upper case here, and upper[2] is the first letter after "</".
TagEffect Engine::ApplyClosingTag(std::string_view upper, State& state, Line& line, Pass pass) {
  switch (upper[2]) {
    case 'A': CloseAnchor(state, line, pass); break;
    case 'B':
      if (upper == "</B>") {
        state.fontStyle &= ~fsBold;
      } else {
        state.blink = false;
        if (!in_.selected) state.fontColor = baseColor_;
      }
      break;
    case 'E': state.error = false; break;
    case 'F': CloseFont(state); break;
    case 'H':
      // Closing tags of headings (</H1>) have no highlight to end.
      if (!state.highlighted) break;
      state.highlighted = false;
      state.fontColor = state.colorBeforeHighlight;
      state.background = state.backgroundBeforeHighlight;
      break;
    case 'I': state.fontStyle &= ~fsItalic; break;
    case 'L': return TagEffect::BreakLine;
    case 'P':
      // A paragraph without BGCOLOR keeps the background it found.
      if (state.paragraphBackground) state.background = state.backgroundBeforeParagraph;
      state.paragraphBackground = false;
      return TagEffect::BreakLine;
    case 'R':
      if (!state.rotations.Empty()) state.rotation = state.rotations.Pop();
      break;
    case 'S':
      // </SUB> and </SUP> both clear both flags; </SH...> ends the shadow; anything else,
      // including </S>, ends strike-out.
      if (upper[3] == 'U') state.subscript = state.superscript = false;
      else if (upper[3] == 'H') state.shadow = false;
      else state.fontStyle &= ~fsStrikeOut;
      break;
    case 'U':
      // </UL> closes one list level, but at level 0 it ends underlining instead.
      if (upper == "</U>" || state.listLevel == 0) state.fontStyle &= ~fsUnderline;
      else --state.listLevel;
      break;
    case 'Z': state.hidden = false; break;
    default: break;
  }
  return TagEffect::Continue;
}

void Engine::OpenAnchor(std::string_view tag, State& state, Line& line, Pass pass) {
  // The focus test runs before the counter is incremented, while the hover test runs after. So the
  // third anchor has the focus when focusLink is 2, but is hovered when hoverLink is 3.
  if (state.linkCounter == in_.focusLink && pass == Pass::Second) {
    state.inFocusAnchor = true;
    line.focusStartX = line.x;
    line.focusStartTop = line.rect.Top;
  }
  ++state.linkCounter;
  // Links are counted only in the Measure pass, so each anchor is counted once per layout.
  if (pass == Pass::Measure) ++out_.linkCount;
  const bool hovered = state.linkCounter == in_.hoverLink;
  // In hover-only mode, only the hovered link gets the underline and hover colours.
  state.anchorStyled = !in_.hoverOnly || hovered;
  if (Drawing(pass) && state.anchorStyled) {
    state.fontStyle |= fsUnderline;
    if (in_.hoverColor != clNone) {
      state.backgroundBeforeHover = state.background;
      state.background = in_.hoverColor;
    }
    if (in_.hoverFontColor != clNone) state.fontColor = in_.hoverFontColor;
  }
  const bool keepsHoverFontColor = in_.hoverOnly && hovered && in_.hoverFontColor != clNone;
  if (!in_.selected && !keepsHoverFontColor) state.fontColor = in_.linkColor;

  // Only an anchor with HREF sets inAnchor; the shared pointer lets the pieces of text that follow
  // refer to one link target.
  if (const std::optional<AnsiString> href = Attribute(tag, "HREF", true)) {
    state.inAnchor = true;
    state.href = std::make_shared<const AnsiString>(*href);
  }
  if (const std::optional<AnsiString> title = Attribute(tag, "TITLE")) out_.anchorTitle = *title;
  state.anchorUnderPointer = false;
  // The anchor's start is kept on the line. anchorStartedHere tells CloseAnchor whether that start
  // belongs to this line or to an earlier one.
  line.anchorStartX = line.rect.Left + line.width;
  line.anchorStartTop = line.rect.Top;
  line.anchorStartedHere = true;
}

void Engine::CloseAnchor(State& state, Line& line, Pass pass) {
  // The same condition as in OpenAnchor, so the underline and background are undone only when
  // OpenAnchor applied them.
  if (Drawing(pass) && state.anchorStyled) {
    state.fontStyle &= ~fsUnderline;
    if (in_.hoverColor != clNone) state.background = state.backgroundBeforeHover;
  }
  state.anchorStyled = false;
  if (!in_.selected) state.fontColor = baseColor_;
  state.inAnchor = false;
  if (pass == Pass::Second && state.anchorUnderPointer) {
    const int left = line.anchorStartedHere ? line.anchorStartX : line.rect.Left;
    const int top = line.anchorStartedHere ? line.anchorStartTop : line.rect.Top;
    // When the anchor began on an earlier line, the hover rectangle starts at this line's left
    // edge and top. It ends at the line's current content width and its baseline bottom.
    out_.hoverRect = {left, top, line.rect.Left + line.width, BaselineBottom(line)};
    out_.mouseLink = state.linkCounter;
    state.anchorUnderPointer = false;
  }
  if (pass == Pass::Second && state.inFocusAnchor) {
    // The focus rectangle for this line runs from focusStartX up to the current pen position.
    DrawFocusPart(line, line.x);
    state.inFocusAnchor = false;
  }
}

void Engine::DrawFocusPart(const Line& line, int right) {
  // The height comes from TextHeight("gh") in the current canvas font, and the rectangle is
  // widened by one pixel on each side.
  if (in_.hitTestOnly || in_.measureOnly) return;
  const int bottom = BaselineBottom(line) - line.baselineOffset;
  canvas_.DrawFocusRect({line.focusStartX - 1, bottom - canvas_.TextHeight("gh"), right + 1, bottom});
}

void Engine::OpenFont(std::string_view tag, State& state, Pass pass) {
  if (const std::optional<AnsiString> face = Attribute(tag, "FACE", true))
    state.fontName = face->substr(0, kLongestFaceName);
  if (const std::optional<int> size = FontSize(tag)) state.fontSize = *size;
  // Selected text still takes FACE and SIZE, but keeps its colour and background.
  if (in_.selected) return;
  if (const std::optional<TColor> color = ColorAttribute(tag, "COLOR")) state.fontColor = *color;
  if (pass == Pass::Second)
    if (const std::optional<TColor> background = ColorAttribute(tag, "BGCOLOR")) {
      // Each FONT BGCOLOR overwrites the saved colour, so after nested ones CloseFont restores
      // only the colour before the last one.
      state.backgroundBeforeFont = state.background;
      state.background = *background;
    }
}

// FONT tags do not nest: the closing tag goes back to the base font, and to
// the background in force before the last FONT BGCOLOR.
void Engine::CloseFont(State& state) {
  state.fontName = baseName_;
  state.fontSize = baseSize_;
  if (!in_.selected) state.fontColor = baseColor_;
  state.background = state.backgroundBeforeFont;
}

void Engine::ApplyBody(std::string_view tag, State& state, Pass pass) {
  if (const std::optional<TColor> color = BodyColor(tag, "BGCOLOR")) {
    // Both colours are set so that a later </FONT> goes back to the body colour rather than an
    // older one.
    state.background = state.backgroundBeforeFont = *color;
    if (Drawing(pass)) {
      const std::optional<TColor> to =
          in_.variant == Variant::Label ? BodyColor(tag, "BGCOLORTO") : std::optional<TColor>();
      if (to) {
        // A gradient exists only in the Label variant. A missing DIR counts as "H" (horizontal);
        // any other value gives a vertical gradient.
        DrawBodyGradient(*color, *to, Attribute(tag, "DIR").value_or("H") == "H");
      } else {
        canvas_.Pen()->SetColor(*color);
        canvas_.Brush()->SetStyle(bsSolid);
        canvas_.Brush()->SetColor(*color);
        canvas_.Rectangle(in_.bounds);
      }
    }
  }
  // The BACKGROUND image is tiled after the colour fill, so it covers the colour.
  if (Drawing(pass))
    if (const std::optional<AnsiString> background = Attribute(tag, "BACKGROUND", true)) TileBackground(*background);
}

void Engine::DrawBodyGradient(TColor from, TColor to, bool horizontal) {
  // The gradient is drawn in 64 bands, each in a colour interpolated with integer division.
  constexpr int kBands = 64;
  const TColor start = ColorToRGB(from);
  const TColor end = ColorToRGB(to);
  const TRect& b = in_.bounds;
  const int span = horizontal ? b.Width() : b.Height();
  canvas_.Brush()->SetStyle(bsSolid);
  for (int band = 0; band < kBands; ++band) {
    // The last band stops short of the end colour: for 0 to 255 it gets 63*255/64 = 251.
    auto channel = [band](int c1, int c2) { return c1 + band * (c2 - c1) / kBands; };
    const TColor color = RGB(channel(GetRValue(start), GetRValue(end)), channel(GetGValue(start), GetGValue(end)),
                             channel(GetBValue(start), GetBValue(end)));
    const int first = band * span / kBands;
    const int last = (band + 1) * span / kBands;
    // With a span below 64 pixels some bands are empty. For a span of 32, band 1 covers 0..1 but
    // band 2 covers 1..1 and is skipped.
    if (last <= first) continue;
    canvas_.Brush()->SetColor(color);
    canvas_.FillRect(horizontal ? TRect{b.Left + first, b.Top, b.Left + last, b.Bottom}
                                : TRect{b.Left, b.Top + first, b.Right, b.Top + last});
  }
}

void Engine::ApplyParagraph(std::string_view tag, State& state, Line& line, Pass pass) {
  if (const std::optional<AnsiString> align = Attribute(tag, "ALIGN")) {
    // An ALIGN value other than these three leaves the alignment unchanged.
    if (*align == "LEFT") state.alignment = 0;
    else if (*align == "RIGHT") state.alignment = 1;
    else if (*align == "CENTER") state.alignment = 2;
  }
  if (const std::optional<AnsiString> indent = Attribute(tag, "INDENT"))
    if (const std::optional<int> pixels = WholeNumber(*indent))
      state.indent = std::clamp(*pixels, -kLargestObject, kLargestObject);
  if (const std::optional<TColor> color = ColorAttribute(tag, "BGCOLOR")) {
    // The outer background is saved only once, so consecutive <P BGCOLOR> tags still restore the
    // colour from before the first one.
    if (!state.paragraphBackground) state.backgroundBeforeParagraph = state.background;
    state.paragraphBackground = true;
    state.background = *color;
    // The fill spans the full width of the bounds and the current height of the line.
    if (Drawing(pass)) FillLineBackground(state, line);
  }
}

void Engine::FillLineBackground(const State& state, const Line& line) {
  canvas_.Brush()->SetStyle(bsSolid);
  canvas_.Brush()->SetColor(state.background);
  canvas_.FillRect({in_.bounds.Left, line.rect.Top, in_.bounds.Right, line.rect.Top + line.height});
}

TagEffect Engine::ApplyListItem(State& state, Line& line, Pass pass) {
  // A second list item on one line ends that line and keeps the tag, so it starts the next line.
  if (line.hadListItem) return TagEffect::EndLineKeepTag;
  line.hadListItem = true;
  // However many lists the text opens, the bullet stays within the largest
  // cell width.
  const int level = std::min(state.listLevel, kLargestObject / kListIndent);
  line.width += level * kListIndent;
  line.x += (level - 1) * kListIndent;
  if (Drawing(pass)) {
    // A bullet at odd levels, a circle at even ones.
    const char* bullet = state.listLevel % 2 ? "\xE2\x80\xA2" : "o";
    canvas_.Brush()->SetStyle(bsClear);
    TRect r = PieceRect(state, line);
    // The bullet box is one indent wide at the piece's left edge; bsClear keeps it from painting a
    // background.
    r.Right = r.Left + kListIndent;
    canvas_.DrawText(bullet, r, DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX | DT_NOCLIP);
  }
  line.x += kListIndent;
  line.endsWithBlank = true;
  return TagEffect::Continue;
}

void Engine::DrawRule(const Line& line) {
  // The rule is drawn one pixel below the line's baseline bottom, across the line rectangle's full
  // width.
  const int y = BaselineBottom(line) + 1;
  canvas_.Pen()->SetColor(clBlack);
  canvas_.Pen()->SetWidth(1);
  canvas_.MoveTo(line.rect.Left, y);
  canvas_.LineTo(line.rect.Right, y);
}

}  // namespace markup
