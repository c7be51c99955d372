#include "grid/gridxml.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "framework/codec.h"
#include "framework/strings.h"
#include "grid/duruzav.h"
#include "grid/gridfileio.h"
#include "grid/gridxmlattributes.h"

// ---- Escaping ----

AnsiString TGridXml::Escape(const AnsiString& text) {
  AnsiString escaped;
  escaped.reserve(text.size());
  for (char c : XmlCharacters(text)) {
    switch (c) {
      case '&': escaped += "$amp"; break;
      case '>': escaped += "&gt;"; break;
      case '<': escaped += "&lt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\r': escaped += "&#13;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

AnsiString TGridXml::Unescape(const AnsiString& text) {
  if (text.find_first_of("$&") == AnsiString::npos) return text;
  AnsiString plain = StringReplace(text, "$amp", "&");
  plain = StringReplace(plain, "&gt;", ">");
  plain = StringReplace(plain, "&lt;", "<");
  return StringReplace(plain, "&quot;", "\"");
}

// ---- Writing ----

namespace {

bool NameStartChar(char32_t c) {
  return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool NameChar(char32_t c) {
  return NameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// An element name the document can carry as it is.
bool IsXmlName(const AnsiString& name) {
  if (XmlCharacters(name) != name) return false;
  const QList<uint> chars = QString::fromStdString(name).toUcs4();
  return !chars.empty() && NameStartChar(chars.front()) &&
         std::all_of(chars.begin() + 1, chars.end(), [](uint c) { return NameChar(c); });
}

}  // namespace

void TGridXml::Save(const AnsiString& fileName, const AnsiString& listName, const AnsiString& recordName,
                    const TStrings* fieldNames) {
  const int columns = grid_.GetSaveEndCol() - grid_.GetSaveStartCol() + 1;
  const auto fieldName = [&](int i) -> AnsiString {
    return fieldNames && fieldNames->Count() > i ? fieldNames->Get(i) : "FIELD" + IntToStr(i);
  };
  // A name the document cannot carry would leave no well-formed file.
  std::vector<AnsiString> names{listName, recordName};
  for (int i = 0; i < columns; ++i) names.push_back(fieldName(i));
  for (const AnsiString& name : names)
    if (!IsXmlName(name)) throw EDurUzavError("Cannot name an XML element \"" + name + "\" in file " + fileName);
  TBufferedFileWriter file(fileName, false);
  // Cells hold UTF-8, and so does the file.
  file.Write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<" + listName + ">\r\n");
  grid_.ExportNotification(esExportStart, -1);
  const int firstCol = grid_.GetSaveStartCol(), firstRow = grid_.GetSaveStartRow();
  for (int row = firstRow; row <= grid_.GetSaveEndRow(); ++row) {
    grid_.ExportNotification(esExportNewRow, row);
    file.Write("<" + recordName + ">\r\n");
    for (int c = firstCol; c <= grid_.GetSaveEndCol(); ++c) {
      // A merged area goes in once, from the first of its cells the file
      // holds: the cell the grid draws it from (its base, or its first
      // shown cell while the base column is hidden), or the first saved one
      // when that lies outside the saved area.
      const TPoint base = grid_.ShownBaseCell(c, row);
      if (!(TPoint{std::max(base.X, firstCol), std::max(base.Y, firstRow)} == TPoint{c, row})) continue;
      const int col = grid_.RemapCol(c);
      const AnsiString text = grid_.SaveCell(col, row);
      if (text.empty()) continue;
      const int i = c - firstCol;
      const AnsiString& field = names[static_cast<std::size_t>(i) + 2];
      file.Write("<" + field + ">" + Escape(text) + "</" + field + ">\r\n");
    }
    file.Write("</" + recordName + ">\r\n");
  }
  file.Write("</" + listName + ">\r\n");
  grid_.ExportNotification(esExportDone, -1);
  file.Close();
}

// ---- Reading ----

namespace {

AnsiString ToText(const QString& s) { return s.toUtf8().toStdString(); }

// The document as the reader walks it: elements with their attributes in
// document order, and the text between them; text of white space only is
// left out, as the platform's XML document object does by default.
struct TXmlNode {
  AnsiString name;
  AnsiString text;  // of a text node
  bool isText = false;
  std::vector<std::pair<AnsiString, AnsiString>> attributes;
  std::vector<std::size_t> children;
};

class TXmlDocument {
 public:
  // Raises "XMLDOM Parsing error ..." when the bytes are no well-formed
  // document. Built without recursion: nesting depth costs no stack.
  explicit TXmlDocument(const std::string& original) {
    const gridxml::TSpreadDocument spread = gridxml::SpreadAttributes(original);
    if (spread.duplicateLine > 0) ParseError(QXmlStreamReader::NotWellFormedError, spread.duplicateLine);
    const std::string& bytes = spread.spread ? spread.bytes : original;
    const QString carrier = QString::fromStdString(spread.carrier);
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Namespace declarations stay attributes, as the document object has them.
    xml.setNamespaceProcessing(false);
    std::vector<std::size_t> open;
    bool inCarrier = false;
    while (!xml.atEnd()) {
      switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
          // A carrier's attributes are the rest of its parent's.
          inCarrier = spread.spread && !open.empty() && xml.qualifiedName() == carrier;
          const std::size_t index =
              inCarrier ? open.back() : Add(TXmlNode{ToText(xml.qualifiedName().toString()), {}, false, {}, {}}, open);
          for (const QXmlStreamAttribute& a : xml.attributes())
            nodes_[index].attributes.emplace_back(ToText(a.qualifiedName().toString()), ToText(a.value().toString()));
          if (!inCarrier) open.push_back(index);
          break;
        }
        case QXmlStreamReader::EndElement:
          if (!inCarrier) open.pop_back();
          inCarrier = false;
          break;
        case QXmlStreamReader::Characters:
          if (!open.empty() && (xml.isCDATA() || !xml.isWhitespace())) AddText(ToText(xml.text().toString()), open);
          break;
        default: break;
      }
    }
    if (xml.hasError()) ParseError(xml.error(), xml.lineNumber());
  }

  const TXmlNode& Root() const { return nodes_.front(); }
  const TXmlNode& Node(std::size_t index) const { return nodes_[index]; }

  // The text of the node and all below it, in document order.
  AnsiString Text(const TXmlNode& node) const {
    AnsiString text;
    std::vector<const TXmlNode*> pending{&node};
    while (!pending.empty()) {
      const TXmlNode* n = pending.back();
      pending.pop_back();
      text += n->text;
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) pending.push_back(&nodes_[*it]);
    }
    return text;
  }

 private:
  [[noreturn]] static void ParseError(QXmlStreamReader::Error error, qint64 line) {
    throw Exception("XMLDOM Parsing error " + IntToStr(static_cast<int>(error)) + " on line " + IntToStr(line));
  }
  std::size_t Add(TXmlNode node, const std::vector<std::size_t>& open) {
    nodes_.push_back(std::move(node));
    const std::size_t index = nodes_.size() - 1;
    if (!open.empty()) nodes_[open.back()].children.push_back(index);
    return index;
  }
  // Text next to text (around an entity or a CDATA section) is one node.
  void AddText(AnsiString text, const std::vector<std::size_t>& open) {
    const std::vector<std::size_t>& siblings = nodes_[open.back()].children;
    if (!siblings.empty() && nodes_[siblings.back()].isText) {
      nodes_[siblings.back()].text += text;
    } else {
      Add(TXmlNode{{}, std::move(text), true, {}, {}}, open);
    }
  }

  std::vector<TXmlNode> nodes_;
};

// One text the walk stores: a caption goes to row 0 of its column only when
// that cell is empty by then.
struct TXmlPlacement {
  long long col;
  long long row;
  AnsiString text;
  bool caption;
};

// Walks the document's tree into placements, with one column, row and
// depth shared by the whole walk below a child of the document element.
class TXmlWalk {
 public:
  TXmlWalk(const TXmlDocument& document, bool attributeRows, bool captions)
      : document_(document), attributeRows_(attributeRows), captions_(captions) {}

  std::vector<TXmlPlacement> Run() {
    const std::vector<std::size_t>& records = document_.Root().children;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const TXmlNode& record = document_.Node(records[i]);
      col_ = 0;
      depth_ = 1;
      if (attributeRows_ && i == 0 && record.attributes.empty()) row_ = -1;
      Walk(record);
      if (!attributeRows_) ++row_;
    }
    return std::move(placements_);
  }

 private:
  // Pre-order with a stack of its own: nothing happens after a node's
  // children, so the order is the recursive walk's.
  void Walk(const TXmlNode& top) {
    std::vector<const TXmlNode*> pending{&top};
    while (!pending.empty()) {
      const TXmlNode& node = *pending.back();
      pending.pop_back();
      const bool startedRow = Attributes(node);
      if (node.children.size() == 1) {
        Place(node.name, document_.Text(node));
      } else if (node.children.size() > 1) {
        if (attributeRows_ && !startedRow) ++row_;
        ++depth_;
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
          pending.push_back(&document_.Node(*it));
      }
    }
  }

  // True when the attributes started a row of their own.
  bool Attributes(const TXmlNode& node) {
    for (const auto& [name, value] : node.attributes) Place(name, value);
    if (!attributeRows_ || node.attributes.empty()) return false;
    ++row_;
    col_ = depth_;
    return true;
  }

  void Place(const AnsiString& name, const AnsiString& value) {
    if (captions_) placements_.push_back({col_, 0, name, true});
    placements_.push_back({col_, row_, TGridXml::Unescape(value), false});
    ++col_;
  }

  const TXmlDocument& document_;
  bool attributeRows_;
  bool captions_;
  long long col_ = 0;
  long long row_ = 0;
  long long depth_ = 1;
  std::vector<TXmlPlacement> placements_;
};

}  // namespace

void TGridXml::Load(const AnsiString& fileName, bool attributeRows) try {
  if (FileNotThere(fileName)) throw Exception("XML file not found");
  const std::string bytes = ReadFileForLoad(fileName);
  const TXmlDocument document(bytes);
  std::vector<TXmlPlacement> placements = TXmlWalk(document, attributeRows, grid_.ExportFixedCells).Run();

  const long long fc = grid_.FixedCols(), fr = grid_.FixedRows();
  long long cols = fc + 1, rows = fr + 1;
  for (TXmlPlacement& p : placements) {
    p.col += fc;
    if (!p.caption) p.row += fr;
    cols = std::max(cols, p.col + 1);
    rows = std::max(rows, p.row + 1);
  }
  // Fixed right columns and footer rows a file without fixed cells does not
  // hold stay after the fields and records.
  TLoadTrail trail(grid_);
  cols += trail.Cols();
  rows += trail.Rows();
  CheckGridGrowth(grid_, cols, rows, bytes.size(), fileName);

  LoadOrUndo(grid_, [&] {
    grid_.SetColCount(static_cast<int>(fc + 1));
    grid_.SetRowCount(static_cast<int>(fr + 1));
    grid_.SetColCount(static_cast<int>(cols));
    grid_.SetRowCount(static_cast<int>(rows));
    trail.MoveToEnd(grid_, static_cast<int>(fc + 1), static_cast<int>(fr + 1));
    for (TXmlPlacement& p : placements) {
      // The column shown there: a hidden column keeps its cells.
      const int col = grid_.RemapCol(static_cast<int>(p.col)), row = static_cast<int>(p.row);
      // A row before the first (an attribute row that never started) is no
      // cell of the grid.
      if (row < 0) continue;
      if (p.caption && !grid_.GetCellEx(col, 0).empty()) continue;
      grid_.LoadCell(col, row, std::move(p.text));
    }
  });
  trail.Settle(grid_);
} catch (const std::bad_alloc&) {
  throw EDurUzavError(FileGrowthRefusal(fileName));
}
