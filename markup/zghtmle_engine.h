#pragma once
// The engine behind HTMLDrawEx, shared by its files: the call's inputs and
// results, the formatting state carried from line to line, and the layout of
// one line in its two passes (measuring, then drawing or hit-testing).
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "markup/zghtmle.h"
#include "markup/zghtmle_language.h"

class THTMLPicture;

namespace markup {

enum class Variant { Grid, Label };

struct Inputs {
  Variant variant = Variant::Grid;
  TCanvas* canvas = nullptr;
  TRect bounds;
  TImageList* images = nullptr;
  int pointX = 0;
  int pointY = 0;
  int focusLink = -1;
  int hoverLink = 0;
  int shadowOffset = 0;
  bool hitTestOnly = false;
  bool measureOnly = false;
  bool printing = false;
  bool blinkOn = true;
  bool selected = false;
  bool hoverOnly = false;
  bool wordWrap = true;
  bool controlDown = false;
  double printScale = 1.0;
  TColor linkColor = clBlue;
  TColor hoverColor = clNone;
  TColor hoverFontColor = clNone;
  TColor shadowColor = clGray;
  THTMLPictureCache* pictureCache = nullptr;
  TPictureContainer* pictureContainer = nullptr;
  TWinControl* ownerWindow = nullptr;
};

struct Results {
  AnsiString& anchorValue;
  AnsiString& plainText;
  AnsiString& focusAnchor;
  AnsiString& anchorTitle;
  int& xSize;
  int& ySize;
  int& linkCount;
  int& mouseLink;
  TRect& hoverRect;
  TRect& controlRect;
  AnsiString& controlID;
  AnsiString& controlValue;
  AnsiString& controlType;
};

// The rotations the open R tags found, the innermost on top. Copies share
// their entries, so that keeping the state a line starts from costs the
// same however many R tags a long text leaves open.
class RotationStack {
 public:
  bool Empty() const { return !top_; }
  void Push(int rotation) { top_ = std::make_shared<Node>(Node{rotation, top_}); }
  int Pop() {
    const int rotation = top_->rotation;
    top_ = top_->below;
    return rotation;
  }

 private:
  struct Node {
    int rotation;
    std::shared_ptr<Node> below;
    // Entries no other copy holds go one by one, not by recursion.
    ~Node() {
      std::shared_ptr<Node> next = std::move(below);
      while (next && next.use_count() == 1) next = std::move(next->below);
    }
  };
  std::shared_ptr<Node> top_;
};

// Formatting in force; each line's drawing pass starts from the state its
// measuring pass started from, so no flag leaks from one pass to the other.
struct State {
  AnsiString fontName;
  int fontSize = 8;
  TColor fontColor = clBlack;
  TFontStyles fontStyle = 0;
  TColor background = clNone;  // clNone: transparent
  bool inAnchor = false;
  // Shared by the copies of the state (a long address is not copied at
  // every line).
  std::shared_ptr<const AnsiString> href = std::make_shared<const AnsiString>();
  bool anchorUnderPointer = false;
  bool anchorStyled = false;
  TColor backgroundBeforeHover = clNone;
  bool error = false;
  bool shadow = false;
  bool subscript = false;
  bool superscript = false;
  bool hidden = false;
  bool blink = false;
  bool paragraphBackground = false;
  TColor backgroundBeforeParagraph = clNone;
  bool highlighted = false;  // a HI is open: its closing tag has colours to restore
  TColor colorBeforeHighlight = clBlack;
  TColor backgroundBeforeHighlight = clNone;
  // The body's colour, or the background a FONT BGCOLOR replaced.
  TColor backgroundBeforeFont = clNone;
  RotationStack rotations;
  int rotation = 0;                  // tenths of a degree
  bool inFocusAnchor = false;
  int listLevel = 0;
  int alignment = 0;  // 0 left, 1 right, 2 centre
  int indent = 0;
  int linkCounter = 0;
  // The size of the last picture or control before this point of the text;
  // carried with the state so that a line's second pass sees what its
  // measuring pass saw.
  int lastObjectWidth = 0;
  int lastObjectHeight = 0;
};

enum class Pass { Measure, Second };

// The largest size a text gives a stretched picture, a control, an indent
// or a font's height in pixels, the largest column width or row height the
// grid keeps: a larger one would size a cell, row or label to billions of
// pixels and overflow the sums of a line's pieces.
constexpr int kLargestObject = 65535;
// Positions and sums of sizes stop far past any screen or page, so that a
// text of many objects of the largest size cannot make them overflow.
constexpr int kFarthest = 1 << 28;

// The geometry of the line being laid out.
struct Line {
  TRect rect;          // left, top, right and the caller's bottom
  int height = 0;      // grows with the pieces, pictures and controls
  int subDepth = 0;
  int supHeight = 0;
  int baselineOffset = 0;
  int width = 0;       // laid out so far
  int x = 0;           // drawing position
  int bottom = 0;      // the line box's bottom (second pass)
  int trailingBlank = 0;
  int pieces = 0;
  bool hadListItem = false;
  bool endsWithBlank = true;  // nothing laid out yet counts as a break
  int anchorStartX = 0;
  int anchorStartTop = 0;
  bool anchorStartedHere = false;
  int focusStartX = 0;
  int focusStartTop = 0;

  // Moves the drawing position and the laid-out width on by a piece's width.
  void Advance(int by) {
    x = std::min(x + by, kFarthest);
    width = std::min(width + by, kFarthest);
  }
};

// The next place of one character in the prepared text, for positions
// asked in increasing order: each stretch of text is searched once, so a
// pass over a long text without that character stays linear.
class NextOf {
 public:
  explicit NextOf(char c) : c_(c) {}
  // Where c stands at or after p, or end.
  const char* From(const char* p, const char* end);

 private:
  char c_;
  const char* from_ = nullptr;
  const char* found_ = nullptr;
};

// What the tag at the head of the text did to the line.
enum class TagEffect { Continue, BreakLine, EndLineKeepTag, EndText };

class Engine {
 public:
  Engine(const Inputs& in, Results& out);
  bool Run(const AnsiString& text);

 private:
  // ---- Lines and pieces (zghtmle.cpp) ----
  // Lays out the head of text as one line; returns how much of it the line
  // took. endText: the rest of the text is not shown.
  size_t LayoutLine(std::string_view text, State& state, Line& line, Pass pass, bool& endText);
  // False when the piece does not fit and goes to the next line.
  bool LayoutPiece(const AnsiString& piece, State& state, Line& line, Pass pass, bool& endText);
  bool Drawing(Pass pass) const { return pass == Pass::Second && !in_.hitTestOnly && !in_.measureOnly; }
  void SelectFont(const State& state);
  int PieceWidth(const AnsiString& piece) const;
  int BlankWidth(const State& state);
  void DrawPiece(const AnsiString& piece, const State& state, TRect rect, int width);
  void DrawErrorZigzag(int left, int right, int baseline);
  void PlaceLine(const State& state, Line& line) const;
  TRect PieceRect(const State& state, const Line& line) const;
  int BaselineBottom(const Line& line) const;

  // ---- Tags (zghtmle_tags.cpp) ----
  TagEffect ApplyTag(std::string_view tag, State& state, Line& line, Pass pass);
  TagEffect ApplyClosingTag(std::string_view upper, State& state, Line& line, Pass pass);
  void OpenAnchor(std::string_view tag, State& state, Line& line, Pass pass);
  void CloseAnchor(State& state, Line& line, Pass pass);
  void DrawFocusPart(const Line& line, int right);
  void OpenFont(std::string_view tag, State& state, Pass pass);
  void CloseFont(State& state);
  void ApplyBody(std::string_view tag, State& state, Pass pass);
  void ApplyParagraph(std::string_view tag, State& state, Line& line, Pass pass);
  TagEffect ApplyListItem(State& state, Line& line, Pass pass);
  void DrawRule(const Line& line);
  void FillLineBackground(const State& state, const Line& line);

  // ---- Pictures and controls (zghtmle_objects.cpp) ----
  TagEffect ApplyImage(std::string_view tag, State& state, Line& line, Pass pass);
  // A picture source's size on the canvas and how to draw it at x; 0 x 0
  // and no drawing when the source does not resolve.
  struct PlacedPicture {
    int width = 0;
    int height = 0;
    std::function<void(int x)> draw;
  };
  PlacedPicture PlacePicture(const AnsiString& source, int stretchWidth, int stretchHeight, int top);
  TagEffect ApplyControl(std::string_view tag, State& state, Line& line, Pass pass);
  THTMLPicture* FindPicture(const AnsiString& source) const;
  void DrawListImage(int index, int x, int top);
  void DrawScaledBitmap(TBitmap& bitmap, int x, int top, int width, int height);
  void DrawPicture(THTMLPicture& picture, int x, int top);
  void DrawControl(const ControlTag& control, int x, int width, int height, int bottom, int lineHeight);
  // Whether an object of this width goes to the next line (measuring pass).
  bool MovesToNextLine(const Line& line, int width, Pass pass) const;
  void TileBackground(const AnsiString& source);
  void DrawBodyGradient(TColor from, TColor to, bool horizontal);

  const Inputs& in_;
  Results& out_;
  TCanvas& canvas_;
  TColor callBackground_;  // the canvas's background at the call
  TColor baseColor_;
  AnsiString baseName_;
  int baseSize_;
  TFontStyles baseStyle_;
  unsigned textFlags_;
  bool themed_;
  bool anchorHit_ = false;
  bool objectHit_ = false;
  bool lineHadAnchorHit_ = false;
  std::shared_ptr<const AnsiString> focusAnchorFrom_;  // the address FocusAnchor holds
  const char* textEnd_ = nullptr;  // of the prepared text
  // Each pass takes the text in order: one search of each kind per pass.
  NextOf nextTag_[2] = {NextOf('<'), NextOf('<')};
  NextOf nextBlank_[2] = {NextOf(' '), NextOf(' ')};
  std::vector<int> measuredWidths_;  // of the current line's pieces
  size_t replayed_ = 0;
  AnsiString blankFontName_;  // the font blankWidth_ was measured in
  int blankFontSize_ = -1;
  TFontStyles blankFontStyle_ = 0;
  int blankWidth_ = 0;
};

}  // namespace markup
