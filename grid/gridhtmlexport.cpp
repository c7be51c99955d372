#include "grid/gridhtmlexport.h"

#include <QUrl>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <sstream>

#include "framework/codec.h"
#include "framework/services.h"
#include "framework/streams.h"
#include "framework/sysutils.h"
#include "grid/duruzav.h"
#include "grid/gridfileio.h"
#include "grid/xhtmlmarkup.h"
#include "gridutil/zgutil.h"
#include "markup/zghtmle.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kMaxLinkLabel = 255;

AnsiString Quoted(const AnsiString& value) { return "\"" + value + "\""; }

// Colours that stand for no colour give no style item. System colours are
// indexes, not RGB: they are written as the colour they stand for now.
bool IsRealColor(TColor color) { return color != clNone && color != clDefault && color != 0x7FFFFFFF; }
AnsiString CssColor(TColor color) { return "#" + HTMLColor(ColorToRGB(color)); }

AnsiString Declaration(const TFont& font, TColor background, TAlignment hAlign, TVAlignment vAlign, bool saveColor) {
  std::vector<AnsiString> items;
  if (saveColor && IsRealColor(background)) items.push_back("background-color: " + CssColor(background));
  if (saveColor && IsRealColor(font.Color())) items.push_back("color: " + CssColor(font.Color()));
  items.push_back("font-size:" + IntToStr(font.Size()) + "pt");
  if (font.Style() & fsItalic) items.push_back("font-style: italic");
  if (font.Style() & fsBold) items.push_back("font-weight: bold");
  items.push_back("font-family: " + font.Name());
  if (hAlign == taRightJustify) items.push_back("text-align: right");
  if (hAlign == taCenter) items.push_back("text-align: center");
  static const char* const kVertical[] = {"vertical-align: top", "vertical-align: middle", "vertical-align: bottom"};
  items.push_back(kVertical[vAlign]);
  AnsiString joined;
  for (const AnsiString& item : items) joined += (joined.empty() ? "" : ";") + item;
  return joined;
}

bool Contains(const AnsiString& text, std::string_view part) { return text.find(part) != AnsiString::npos; }

// Every space of a cell's text as the non-breaking space given, but those
// inside the tags of the cell's own mark-up, which separate a tag's name
// and attributes. A "<" opens a tag as in HTML: before a letter, "/", "!"
// or "?".
AnsiString NonBreakingSpaces(const AnsiString& text, std::string_view space) {
  AnsiString out;
  out.reserve(text.size());
  bool inTag = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '<' && (std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!' || next == '?'))
      inTag = true;
    if (c == '>') inTag = false;
    if (c == ' ' && !inTag) {
      out += space;
    } else {
      out += c;
    }
  }
  return out;
}

// The first count characters of a document text, cut shorter rather than
// inside a character reference or a tag, which a part of would break.
AnsiString DocumentPrefix(const AnsiString& text, int count) {
  const AnsiString cut = CharPrefix(text, count);
  if (cut.size() == text.size()) return cut;
  const std::size_t open = cut.find_last_of("&<");
  if (open == AnsiString::npos) return cut;
  const char close = cut[open] == '&' ? ';' : '>';
  return cut.find(close, open) == AnsiString::npos ? cut.substr(0, open) : cut;
}

// An XHTML cell text (its ampersands already references) as the quoted
// value of an attribute: a double quote would end the value and a "<" (of a
// line break's tag among others) may not stand in one.
AnsiString XmlAttributeValue(const AnsiString& text) {
  return Quoted(StringReplace(StringReplace(text, "<", "&lt;"), "\"", "&quot;"));
}

// The lines of a text file, without their line ends; none when it cannot be
// read. Only a regular file is read: a named pipe would hold the window
// until some program wrote to it, and a device might never end.
std::vector<AnsiString> TextFileLines(const AnsiString& fileName) {
  std::string bytes;
  try {
    bytes = ReadFileForLoad(fileName);
  } catch (const EDurUzavError&) {
    return {};
  }
  std::vector<AnsiString> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

struct TGridHtmlExport::CellLook {
  TFont font;
  TBrush brush;
  TAlignment hAlign = taLeftJustify;
  TVAlignment vAlign = vtaTop;
  bool wordWrap = false;
};

AnsiString TGridHtmlExport::LinkWrapped(const AnsiString& text) const {
  if (!grid_.Props().URLShow || Contains(text, "</")) return text;
  const bool xhtml = grid_.HTMLSettings()->XHTML;
  const auto link = [&](std::string_view marker) -> AnsiString {
    const AnsiString label = grid_.Props().URLFull ? text : DocumentPrefix(text.substr(text.find(marker) + marker.size()), kMaxLinkLabel);
    return "<a href=" + (xhtml ? XmlAttributeValue(text) : text) + ">" + label + "</a>";
  };
  AnsiString result = text;
  if (Contains(text, "://")) result = link("://");
  if (Contains(text, "mailto:")) result = link("mailto:");
  return result;
}

AnsiString TGridHtmlExport::DocumentText(const AnsiString& text) const {
  const THTMLSettings& settings = *grid_.HTMLSettings();
  // Without conversion a cell's mark-up goes out as mark-up, in XHTML as
  // well-formed mark-up.
  if (settings.XHTML) return settings.ConvertSpecialChars ? FixMarkup(XmlCharacters(text)) : WellFormedMarkup(XmlCharacters(text));
  return settings.ConvertSpecialChars ? FixMarkup(text) : text;
}

AnsiString TGridHtmlExport::LineBreaks(const AnsiString& text) const {
  return HTMLLineBreaks(text, grid_.HTMLSettings()->XHTML ? "<br/>" : "<br>");
}

AnsiString TGridHtmlExport::EmptyCell() const { return grid_.HTMLSettings()->XHTML ? "<br/>" : "<br>"; }

int TGridHtmlExport::StyleIndex(const AnsiString& declaration) {
  const auto found = std::find(styles_.begin(), styles_.end(), declaration);
  if (found != styles_.end()) return static_cast<int>(found - styles_.begin());
  styles_.push_back(declaration);
  return static_cast<int>(styles_.size()) - 1;
}

AnsiString TGridHtmlExport::CellElement(int col, int row, const AnsiString& text, const CellLook& look, int width) {
  const THTMLSettings& settings = *grid_.HTMLSettings();
  const int style =
      StyleIndex(Declaration(look.font, look.brush.Color(), look.hAlign, look.vAlign, settings.SaveColor));
  AnsiString element = "<td class=" + Quoted("c" + IntToStr(style));
  const int real = grid_.RemapCol(col);
  const TPoint span = grid_.CellSpan(real, row);
  // A merged area is kept by stored column; the table has the shown ones,
  // from the cell the element stands in to the area's end.
  const TPoint base = grid_.BaseCell(real, row);
  const int columns = span.X > 0 ? grid_.RemapColInv(base.X + span.X + 1) - col : 1;
  const int rows = base.Y + span.Y + 1 - row;
  if (columns > 1) element += " colspan=" + Quoted(IntToStr(columns));
  if (rows > 1) element += " rowspan=" + Quoted(IntToStr(rows));
  if (!look.wordWrap) element += settings.XHTML ? " nowrap=\"nowrap\"" : " nowrap";
  if (width >= 0) element += " width=" + (settings.XHTML ? Quoted(IntToStr(width)) : IntToStr(width));
  return element + ">" + text + "</td>";
}

TGridHtmlExport::CellLook TGridHtmlExport::LookOf(int col, int row) {
  CellLook look;
  look.font.SetColor(clNone);
  look.font.SetStyle(0);
  look.brush.SetColor(clNone);
  look.wordWrap = grid_.WordWrap();
  TGridDrawState state = 0;
  TColor colorTo = clNone;
  grid_.GetVisualProperties(col, row, state, false, false, true, &look.brush, colorTo, &look.font, look.hAlign,
                            look.vAlign, look.wordWrap);
  return look;
}

bool TGridHtmlExport::StartsElement(int col, int row, int firstCol, int firstRow) const {
  const TPoint base = grid_.ShownBaseCell(col, row);
  return TPoint{std::max(base.X, firstCol), std::max(base.Y, firstRow)} == TPoint{col, row};
}

void TGridHtmlExport::AddHeaderRow(std::vector<AnsiString>& lines) {
  const std::vector<int>& widths = grid_.HTMLSettings()->ColWidths();
  lines.push_back("<tr>");
  for (int c = 0; c < grid_.ColCount(); ++c) {
    if (!StartsElement(c, 0, 0, 0)) continue;
    const AnsiString saved = grid_.SaveCell(grid_.RemapCol(c), 0);
    AnsiString text = LinkWrapped(LineBreaks(grid_.HTMLSettings()->XHTML ? DocumentText(saved) : saved));
    if (text.empty()) text = EmptyCell();
    CellLook look = LookOf(c, 0);
    look.brush.SetColor(grid_.FixedColor());
    lines.push_back(CellElement(c, 0, text, look, c < static_cast<int>(widths.size()) ? widths[c] : -1));
  }
  lines.push_back("</tr>");
}

void TGridHtmlExport::AddBodyRow(std::vector<AnsiString>& lines, int row, int firstCol, int firstRow,
                                 bool withWidths) {
  THTMLSettings& settings = *grid_.HTMLSettings();
  lines.push_back("<tr>");
  for (int c = firstCol; c < grid_.ColCount(); ++c) {
    if (!StartsElement(c, row, firstCol, firstRow)) continue;
    AnsiString text = DocumentText(grid_.SaveCell(grid_.RemapCol(c), row));
    if (settings.NonBreakingText) text = NonBreakingSpaces(text, settings.XHTML ? "&#160;" : "&nbsp;");
    text = LinkWrapped(LineBreaks(text));
    if (Trim(text).empty()) text = EmptyCell();
    const std::size_t entry = static_cast<std::size_t>(c - firstCol);
    const int width = withWidths && entry < settings.ColWidths().size() ? settings.ColWidths()[entry] : -1;
    lines.push_back(CellElement(c, row, text, LookOf(c, row), width));
  }
  lines.push_back("</tr>");
}

AnsiString TGridHtmlExport::SaveToString() {
  const THTMLSettings& settings = *grid_.HTMLSettings();
  styles_.clear();
  const bool withFixed = grid_.ExportFixedCells;
  const int firstCol = withFixed ? 0 : grid_.FixedCols();
  std::vector<AnsiString> lines;
  if (!settings.PrefixTag.empty()) lines.push_back(settings.PrefixTag);
  lines.push_back("<table border=" + Quoted(IntToStr(settings.BorderSize)) + " cellspacing=" +
                  Quoted(IntToStr(settings.CellSpacing)) + " cellpadding=" + Quoted(IntToStr(settings.CellPadding)) +
                  " " + (settings.TableStyle.empty() ? AnsiString() : " " + settings.TableStyle + " ") +
                  " width=" + Quoted(IntToStr(settings.Width) + "%") + ">");
  const bool headerRow = grid_.FixedRows() > 0 && withFixed;
  if (headerRow) AddHeaderRow(lines);
  grid_.ExportNotification(esExportStart, -1);
  const int firstRow = withFixed ? 0 : grid_.FixedRows();
  for (int r = headerRow ? 1 : firstRow; r < grid_.RowCount(); ++r) {
    grid_.ExportNotification(esExportNewRow, r);
    AddBodyRow(lines, r, firstCol, firstRow, !headerRow);
  }
  grid_.ExportNotification(esExportDone, -1);
  lines.push_back("</table>");
  if (!settings.SuffixTag.empty()) lines.push_back(settings.SuffixTag);
  if (settings.XHTML) lines.push_back("</html>");

  // The XML declaration must open an XHTML document: the style block
  // follows the html start tag there.
  AnsiString out;
  if (settings.XHTML) {
    for (const char* line : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"",
                             "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
                             "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">"})
      out += AnsiString(line) + AnsiString(kLineEnd);
  }
  out += "<style>" + AnsiString(kLineEnd);
  for (std::size_t i = 0; i < styles_.size(); ++i)
    out += ".c" + IntToStr(static_cast<int>(i)) + " {" + (settings.XHTML ? FixMarkup(XmlCharacters(styles_[i])) : styles_[i]) + "}" +
           AnsiString(kLineEnd);
  out += "</style>" + AnsiString(kLineEnd);
  for (const AnsiString& line : lines) out += line + AnsiString(kLineEnd);
  return out;
}

void TGridHtmlExport::Output(const AnsiString& fileName, bool append) {
  const THTMLSettings& settings = *grid_.HTMLSettings();
  TBufferedFileWriter file(fileName, append);
  AnsiString out;
  const auto copyFile = [&out](const AnsiString& name) {
    if (name.empty()) return;
    for (const AnsiString& line : TextFileLines(name)) out += line + AnsiString(kLineEnd);
  };
  copyFile(settings.HeaderFile);
  out += SaveToString() + AnsiString(kLineEnd);
  copyFile(settings.FooterFile);
  file.Write(out);
  file.Close();
  if (settings.AutoPreview) {
    const QString path = QString::fromStdString(std::filesystem::absolute(std::string(fileName)).string());
    Services().OpenUrl(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString());
  }
}
