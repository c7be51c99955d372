// Drag and drop of the grid through the scripted drag service: what its
// drags offer, how drops of other programs' data are read, and what the
// grid does with dropped text, columns and files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>


#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/forms.h"
#include "framework/testing/harness.h"
#include "framework/testing/scripteddrag.h"
#include "grid/arrowwindow.h"
#include "grid/duruzav.h"
#include "grid/duruzav_input.h"
#include "grid/griddragdrop.h"
#include "grid/popupbutton.h"
#include "tests/grid/fakeoffice.h"
#include "tests/support/scratch.h"

namespace {

FORMATETC Format(unsigned short cf, DWORD aspect = DVASPECT_CONTENT, DWORD tymed = TYMED_HGLOBAL) {
  return FORMATETC{cf, nullptr, aspect, -1, tymed};
}

std::string Rendered(IDataObject& data, unsigned short cf) {
  STGMEDIUM medium;
  if (data.GetData(Format(cf), medium) != S_OK) return "refused";
  return std::string(medium.hGlobal->bytes.begin(), medium.hGlobal->bytes.end());
}

std::string Int32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// ---- What the grid's drags offer ----

TEST(SourceDataObject, OffersTheFormatsItCanRender) {
  SetRTFAware(true);
  TSourceDataObject text("Gr\xC3\xBC\xC3\x9F", "{\\rtf1}", -1);
  TSourceDataObject column("", "", 3);
  EXPECT_EQ(Rendered(text, CF_TEXT), std::string("Gr\xFC\xDF\0", 5));
  EXPECT_EQ(Rendered(text, CF_UNICODETEXT), std::string("G\0r\0\xFC\0\xDF\0\0\0", 10));
  EXPECT_EQ(Rendered(text, RTFFormat()), std::string("{\\rtf1}\0", 8));
  EXPECT_EQ(Rendered(text, ColumnFormat()), "refused");
  EXPECT_EQ(Rendered(*std::make_shared<TSourceDataObject>("plain", "", -1), RTFFormat()), "refused");
  // A column drag lists the text formats but renders only the column.
  EXPECT_EQ(Rendered(column, CF_TEXT), "refused");
  EXPECT_EQ(Rendered(column, ColumnFormat()), Int32(3));

  EXPECT_EQ(text.QueryGetData(Format(CF_TEXT, DVASPECT_THUMBNAIL)), DV_E_FORMATETC);
  EXPECT_EQ(text.QueryGetData(Format(CF_TEXT, DVASPECT_CONTENT, TYMED_HGLOBAL | TYMED_ISTREAM)), DV_E_FORMATETC);
  SetRTFAware(false);
  EXPECT_EQ(text.QueryGetData(Format(RTFFormat())), DV_E_FORMATETC);

  std::shared_ptr<IEnumFORMATETC> formats;
  EXPECT_EQ(text.EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);
  EXPECT_EQ(formats, nullptr);
  void* advises = &formats;
  EXPECT_EQ(text.EnumDAdvise(&advises), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(advises, nullptr);
}

TEST(SourceEnumFormatEtc, ListsTheFormatsAndItsCloneKeepsThePlace) {
  TSourceEnumFormatEtc formats(true);
  FORMATETC entries[5];
  unsigned fetched = 0;
  ASSERT_EQ(formats.Next(2, entries, &fetched), S_OK);
  EXPECT_EQ(entries[0].cfFormat, CF_TEXT);
  EXPECT_EQ(entries[1].cfFormat, CF_UNICODETEXT);
  EXPECT_EQ(entries[1].lindex, -1);
  std::shared_ptr<IEnumFORMATETC> clone;
  ASSERT_EQ(formats.Clone(&clone), S_OK);
  EXPECT_EQ(clone->Next(5, entries, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);  // rich text and the column, from where the original stood
  EXPECT_EQ(entries[0].cfFormat, RTFFormat());
  EXPECT_EQ(entries[1].cfFormat, ColumnFormat());
  EXPECT_EQ(formats.Skip(1), S_OK);
  EXPECT_EQ(formats.Skip(5), S_FALSE);
  EXPECT_EQ(formats.Next(1, entries, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  formats.Reset();
  EXPECT_EQ(formats.Next(1, entries, nullptr), S_OK);
}

// ---- Reading other programs' data ----

// A data object that refuses its enumerator, or lists one format forever.
class OddDataObject : public TMemoryDataObject {
 public:
  explicit OddDataObject(bool endless) : endless_(endless) {}
  HRESULT EnumFormatEtc(DWORD, std::shared_ptr<IEnumFORMATETC>* formats) override {
    if (!endless_) return E_NOTIMPL;
    *formats = std::make_shared<Endless>();
    return S_OK;
  }

 private:
  class Endless : public TFormatList {
   public:
    Endless() : TFormatList({}) {}
    HRESULT Next(unsigned, FORMATETC* entries, unsigned* fetched) override {
      entries[0] = Format(CF_TEXT);
      *fetched = 1;
      return S_OK;
    }
  };
  bool endless_;
};

TEST(EnumFormats, ReadsForeignBlocksWithinTheirBounds) {
  auto data = std::make_shared<TMemoryDataObject>();
  data->Add(CF_TEXT, GlobalFromBytes("no terminator"));
  data->Add(ColumnFormat(), GlobalFromBytes("\x01\x02"));  // shorter than an integer
  data->Add(CF_HDROP, GlobalFromBytes("short"));
  TEnumFormats formats(data);
  EXPECT_EQ(formats.Text(), "no terminator");
  EXPECT_TRUE(formats.HasCol());
  EXPECT_EQ(formats.Col(), -1);
  EXPECT_TRUE(formats.HasFile());
  EXPECT_FALSE(formats.SomeFiles(formats.Files()));
  EXPECT_FALSE(formats.HasRTF());
  EXPECT_EQ(formats.RTF(), "");

  // Text beyond the Windows code page comes through its Unicode form.
  auto wide = std::make_shared<TMemoryDataObject>();
  wide->Add(CF_TEXT, GlobalFromBytes(std::string("??\0", 3)));
  wide->Add(CF_UNICODETEXT, WideTextBlock("\xD0\x9F\xD1\x80"));
  EXPECT_EQ(TEnumFormats(wide).Text(), "\xD0\x9F\xD1\x80");
  EXPECT_EQ(Rendered(*std::make_shared<TSourceDataObject>("\xD0\x9F", "", -1), CF_UNICODETEXT),
            std::string("\x1F\x04\0\0", 4));

  try {
    TEnumFormats refused(std::make_shared<OddDataObject>(false));
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message, "Cannot get the format enumerator");
  }
  TEnumFormats endless(std::make_shared<OddDataObject>(true));
  EXPECT_FALSE(endless.HasFile());  // ends although the list never does
}

// ---- The base drop target and source ----

class RecordingTarget : public TZurDropTarget {
 public:
  bool DropText(TPoint, const AnsiString& text) override { return Took("text:" + text); }
  bool DropCol(TPoint, int column) override { return Took("col:" + std::to_string(column)); }
  bool DropRTF(TPoint, const AnsiString& rtf) override { return Took("rtf:" + rtf); }
  bool DropFiles(TPoint, TStrings& files) override { return Took("files:" + std::to_string(files.Count())); }
  bool Took(const std::string& call) {
    calls.push_back(call);
    return call != refused;
  }
  std::string refused;
  std::vector<std::string> calls;
};

TEST(ZurDropTarget, DropsCallTheHooksOfTheOfferedFormats) {
  auto files = DropFilesBlock({"/tmp/a.csv", "/tmp/b.csv"});
  struct Case {
    const char* name;
    std::vector<std::pair<unsigned short, std::string>> blocks;
    DWORD keys;
    std::vector<std::string> calls;
    DWORD effect;
    bool rtfAware = false;
    std::string refused = "";
  };
  const Case cases[] = {
      {"column and text", {{CF_TEXT, std::string("t\0", 2)}, {ColumnFormat(), Int32(4)}}, 0, {"col:4"}, DROPEFFECT_MOVE},
      {"text and files", {{CF_HDROP, std::string(files->bytes.begin(), files->bytes.end())}, {CF_TEXT, std::string("t\0", 2)}},
       MK_CONTROL, {"text:t", "files:2"}, DROPEFFECT_COPY},
      {"nothing accepted", {{RTFFormat(), "x"}}, 0, {}, DROPEFFECT_NONE},
      {"rich text before text", {{RTFFormat(), std::string("{r}\0", 4)}, {CF_TEXT, std::string("t\0", 2)}}, 0,
       {"rtf:{r}"}, DROPEFFECT_MOVE, true},
      // Rich text listed but not rendered is none: the text is dropped.
      {"empty rich text", {{RTFFormat(), std::string("\0", 1)}, {CF_TEXT, std::string("t\0", 2)}}, 0, {"text:t"},
       DROPEFFECT_MOVE, true},
      // A drop that no hook took is none: the source of a move keeps its data.
      {"text not taken", {{CF_TEXT, std::string("t\0", 2)}}, 0, {"text:t"}, DROPEFFECT_NONE, false, "text:t"},
      {"files not taken after text",
       {{CF_HDROP, std::string(files->bytes.begin(), files->bytes.end())}, {CF_TEXT, std::string("t\0", 2)}}, 0,
       {"text:t", "files:2"}, DROPEFFECT_MOVE, false, "files:2"},
  };
  for (const Case& k : cases) {
    auto data = std::make_shared<TMemoryDataObject>();
    for (const auto& [cf, bytes] : k.blocks) data->Add(cf, GlobalFromBytes(bytes));
    SetRTFAware(k.rtfAware);
    RecordingTarget target;
    target.refused = k.refused;
    target.AcceptCols = true;
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target.DragEnter(data, k.keys, {}, &effect);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target.Drop(data, k.keys, {}, &effect);
    EXPECT_EQ(target.calls, k.calls) << k.name;
    EXPECT_EQ(effect, k.effect) << k.name;
  }
  SetRTFAware(false);
}

TEST(ZurDropSource, EndsOnEscapeOrReleaseAndReportsACancelledDrag) {
  TZurDropSource source;
  EXPECT_EQ(source.QueryContinueDrag(true, MK_LBUTTON), DRAGDROP_S_CANCEL);
  EXPECT_EQ(source.QueryContinueDrag(false, 0), DRAGDROP_S_DROP);
  EXPECT_EQ(source.QueryContinueDrag(false, MK_LBUTTON), S_OK);
  EXPECT_EQ(source.GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  EXPECT_EQ(StandardEffect(0, DROPEFFECT_COPY), DROPEFFECT_COPY);
  EXPECT_EQ(StandardEffect(MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_COPY);

  TScriptedDragService drags;  // no steps: the drag ends over no target
  DWORD effect = 7;
  EXPECT_EQ(StartTextDoDragDrop(source, "x", "", DROPEFFECT_COPY | DROPEFFECT_MOVE, effect), 0x40101);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
}

// ---- The grid as drop target and source ----

class GridDragDrop : public ::testing::Test {
 protected:
  TScopedServices services;
  TScriptedDragService drags;
  TForm form{nullptr};
  TVudUvizidIzed a{&form};
  TVudUvizidIzed b{&form};
  void SetUp() override {
    int left = 0;
    for (TVudUvizidIzed* g : {&a, &b}) {
      g->SetBounds(left, 0, 400, 300);
      left += 420;
      g->SetColCount(5);
      g->SetRowCount(6);
      g->SetOptions(g->Options() | goEditing | goRangeSelect);
      g->DragDropSettings()->SetOleDropTarget(true);
      g->DragDropSettings()->OleDropSource = true;
    }
    form.SetBounds(0, 0, 900, 320);
  }
  static TPoint Middle(TVudUvizidIzed& g, int col, int row) {
    const TRect r = g.CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  using Blocks = std::vector<std::pair<unsigned short, std::string>>;
  // Drops a data object of these blocks on the grid's cell.
  HRESULT DropOn(TVudUvizidIzed& g, int col, int row, const Blocks& blocks) {
    drags.DropOn(&g, Middle(g, col, row));
    return Drag(blocks);
  }
  // Drags a data object of these blocks along the scripted steps.
  HRESULT Drag(const Blocks& blocks) {
    auto data = std::make_shared<TMemoryDataObject>();
    for (const auto& [cf, bytes] : blocks) data->Add(cf, GlobalFromBytes(bytes));
    TZurDropSource source;
    DWORD effect = DROPEFFECT_NONE;
    return DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  }
  static std::pair<unsigned short, std::string> Text(const std::string& text) { return {CF_TEXT, text + '\0'}; }
};

TEST_F(GridDragDrop, TwoLinesWithInsertRowsInsertTwoRowsAndSelectThem) {
  b.SetGridCell(1, 2, "kept");
  b.DragDropSettings()->OleInsertRows = true;
  std::vector<TGridRect> dropped;
  b.OnOleDropped = [&](TObject*, const TGridRect& r) { dropped.push_back(r); };
  EXPECT_EQ(DropOn(b, 1, 2, {Text("x\ty\r\nz\tw\r\n")}), DRAGDROP_S_DROP);
  EXPECT_EQ(b.RowCount(), 8);
  EXPECT_EQ(b.GetGridCell(1, 2), "x");
  EXPECT_EQ(b.GetGridCell(2, 3), "w");
  EXPECT_EQ(b.GetGridCell(1, 4), "kept");
  const TGridRect block{1, 2, 2, 3};
  EXPECT_EQ(b.Selection(), block);
  EXPECT_EQ(dropped, std::vector<TGridRect>{block});
  EXPECT_FALSE(b.OleDragDrop().Indicators().RowArrow);
}

TEST_F(GridDragDrop, LinesThatWouldInsertMoreCellsThanTheGridCanHoldAreRefusedBeforeARowGoesIn) {
  // 200,000 short lines on a grid 20,000 columns wide: billions of cells.
  b.SetColCount(20000);
  b.DragDropSettings()->OleInsertRows = true;
  b.SetGridCell(1, 2, "kept");
  const int rows = b.RowCount();
  try {
    std::string lines;
    for (int line = 0; line < 200000; ++line) lines += "x\n";
    DropOn(b, 1, 2, {Text(lines)});
    FAIL() << "the drop was taken";
  } catch (const EDurUzavError& e) {
    EXPECT_EQ(e.Message, "Cannot paste more cells than the grid can hold from the clipboard");
  }
  EXPECT_EQ(b.RowCount(), rows);
  EXPECT_EQ(b.GetGridCell(1, 2), "kept");
}

// A paste that raises halfway takes back the rows inserted for it too.
TEST_F(GridDragDrop, ADropWhosePasteRaisesTakesItsInsertedRowsBack) {
  b.DragDropSettings()->OleInsertRows = true;
  b.SetGridCell(1, 2, "kept");
  b.SetGridCell(1, 5, "last");
  const int rows = b.RowCount();
  b.OnClipboardBeforePasteCell = [](TObject*, int, int row, AnsiString&, bool&) {
    if (row == 3) throw EDurUzavError("refused");
  };
  EXPECT_THROW(DropOn(b, 1, 2, {Text("x\r\ny\r\nz\r\n")}), EDurUzavError);
  EXPECT_EQ(b.RowCount(), rows);
  EXPECT_EQ(b.GetGridCell(1, 2), "kept");
  EXPECT_EQ(b.GetGridCell(1, 5), "last");
}

TEST_F(GridDragDrop, ARefusedDropChangesNothingAndReportsNoDrop) {
  bool droppedFired = false;
  b.OnOleDrop = [](TObject*, int, int, const AnsiString&, bool& allow) { allow = false; };
  b.OnOleDropped = [&](TObject*, const TGridRect&) { droppedFired = true; };
  EXPECT_EQ(DropOn(b, 1, 2, {Text("x")}), DRAGDROP_S_CANCEL);
  EXPECT_EQ(b.GetGridCell(1, 2), "");
  EXPECT_FALSE(droppedFired);
}

// Rich text becomes the text of the cell shown under the point: the
// column shown there, the whole area of merged cells.
TEST_F(GridDragDrop, RichTextLandsInTheCellShownUnderThePoint) {
  SetRTFAware(true);
  const std::pair<unsigned short, std::string> rtf{RTFFormat(), std::string("{\\rtf1 x}") + '\0'};
  a.HideColumn(1);
  DropOn(a, 1, 2, {rtf});
  EXPECT_EQ(a.GetGridCell(1, 2), "");
  EXPECT_EQ(a.GetGridCell(2, 2), "{\\rtf1 x}");

  b.MergeCells(1, 1, 2, 2);
  const TRect area = b.CellRect(1, 1);
  drags.DropOn(&b, {area.Right - 3, area.Bottom - 3});
  Drag({rtf});
  EXPECT_EQ(b.GetCellEx(1, 1), "{\\rtf1 x}");
  EXPECT_EQ(b.GetGridCell(2, 2), "");
  SetRTFAware(false);
}

// A grid the paste may not write into takes no text: no rows go in for it
// and no drop is reported.
TEST_F(GridDragDrop, TextDroppedOnAReadOnlyGridChangesNothing) {
  b.SetOptions(b.Options() & ~goEditing);
  b.DragDropSettings()->OleInsertRows = true;
  bool droppedFired = false;
  b.OnOleDropped = [&](TObject*, const TGridRect&) { droppedFired = true; };
  DropOn(b, 1, 2, {Text("x\r\ny")});
  EXPECT_EQ(b.RowCount(), 6);
  EXPECT_FALSE(droppedFired);
}

TEST_F(GridDragDrop, TextIsRefusedOverTheHeaderAndAColumnAnywhereElse) {
  EXPECT_EQ(DropOn(b, 1, 0, {Text("x")}), DRAGDROP_S_CANCEL);
  EXPECT_EQ(b.GetGridCell(1, 0), "");
  std::vector<int> columns;
  b.DragDropSettings()->OleColumnDragDrop = true;
  b.OnOleDropCol = [&](TObject*, int row, int col, int dropped) { columns.insert(columns.end(), {row, col, dropped}); };
  EXPECT_EQ(DropOn(b, 2, 3, {{ColumnFormat(), Int32(4)}}), DRAGDROP_S_CANCEL);
  EXPECT_EQ(DropOn(b, 0, 0, {{ColumnFormat(), Int32(4)}}), DRAGDROP_S_CANCEL);  // a fixed column
  EXPECT_EQ(DropOn(b, 2, 0, {{ColumnFormat(), Int32(4)}, Text("t")}), DRAGDROP_S_DROP);
  EXPECT_EQ(columns, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(b.GetGridCell(2, 0), "");  // only the column is dropped
}

TEST_F(GridDragDrop, IndicatorsMarkWhereTheDragWouldLand) {
  b.DragDropSettings()->OleColumnDragDrop = true;
  const std::shared_ptr<IDropTarget> target = RegisteredDropTarget(&b);
  ASSERT_NE(target, nullptr);
  auto shown = [&] { return b.OleDragDrop().Indicators(); };
  auto over = [&](const Blocks& blocks, int col, int row) {
    auto data = std::make_shared<TMemoryDataObject>();
    for (const auto& [cf, bytes] : blocks) data->Add(cf, GlobalFromBytes(bytes));
    DWORD effect = DROPEFFECT_MOVE;
    target->DragEnter(data, MK_LBUTTON, b.ClientToScreen(Middle(b, col, row)), &effect);
    effect = DROPEFFECT_MOVE;
    target->DragOver(MK_LBUTTON, b.ClientToScreen(Middle(b, col, row)), &effect);
    return effect;
  };
  const TRect header = b.CellRect(2, 0), cell = b.CellRect(2, 3);
  EXPECT_EQ(over({{ColumnFormat(), Int32(1)}}, 2, 0), DROPEFFECT_MOVE);
  EXPECT_EQ(shown().ColArrowTop, b.ClientToScreen({header.Left, header.Top - 8}));
  EXPECT_EQ(shown().ColArrowBottom, b.ClientToScreen({header.Left, header.Bottom}));
  EXPECT_FALSE(shown().RowArrow);
  EXPECT_EQ(over({{ColumnFormat(), Int32(1)}}, 2, 3), DROPEFFECT_NONE);
  EXPECT_FALSE(shown().ColArrowTop);
  EXPECT_EQ(over({Text("t")}, 2, 3), DROPEFFECT_MOVE);
  EXPECT_EQ(shown().RowArrow, b.ClientToScreen({cell.Left - 10, cell.Top}));
  b.OnOleDragOver = [](TObject*, int, int, bool& allow) { allow = false; };
  EXPECT_EQ(over({Text("t")}, 2, 3), DROPEFFECT_NONE);
  EXPECT_FALSE(shown().RowArrow);
  b.OnOleDragOver = nullptr;
  over({Text("t")}, 2, 3);
  target->DragLeave();
  EXPECT_FALSE(shown().RowArrow);

  // Whole rows are marked at the row's first scrollable column shown.
  b.DragDropSettings()->OleEntireRows = true;
  b.SetColCount(40);
  for (const int left : {1, 10}) {
    b.SetLeftCol(left);
    const TRect first = b.CellRect(left, 3);
    EXPECT_EQ(over({Text("t")}, left + 2, 3), DROPEFFECT_MOVE);
    EXPECT_EQ(shown().RowArrow, b.ClientToScreen({first.Left - 10, first.Top})) << left;
  }
  b.DragDropSettings()->OleEntireRows = false;
  b.SetColCount(5);

  // Over a lone fixed row the drop goes below it: the arrow marks that row's top.
  b.Props().FixedRowAlways = true;
  b.SetRowCount(1);
  EXPECT_EQ(over({Text("t")}, 2, 0), DROPEFFECT_MOVE);
  EXPECT_EQ(shown().RowArrow, b.ClientToScreen({header.Left - 10, header.Bottom}));
}

// The indicators are the grid's arrow windows, shown on the screen where
// the drag would land while it passes and hidden when it leaves the grid
// and when it drops.
TEST_F(GridDragDrop, TheIndicatorWindowsShowWhileTheDragPassesAndHideAfterIt) {
  struct Watching : TZurDropSource {
    std::function<void()> watch;
    HRESULT QueryContinueDrag(bool escape, DWORD keys) override {
      watch();
      return TZurDropSource::QueryContinueDrag(escape, keys);
    }
  };
  TArrowWindow* rowArrow = b.Hover().Arrow(2);
  std::vector<std::optional<TPoint>> seen;  // the row arrow's window at each step
  Watching source;
  source.watch = [&] {
    const QWidget* w = rowArrow->Widget();
    seen.push_back(w->isVisible() ? std::optional<TPoint>(TPoint{w->x(), w->y()}) : std::nullopt);
  };
  drags.Script({{&b, Middle(b, 2, 3), MK_LBUTTON}, {&a, Middle(a, 1, 1), MK_LBUTTON}, {&b, Middle(b, 1, 2), MK_LBUTTON}});
  auto data = std::make_shared<TMemoryDataObject>();
  data->Add(CF_TEXT, GlobalFromBytes(std::string("t\0", 2)));
  DWORD effect = DROPEFFECT_NONE;
  EXPECT_EQ(DoDragDrop(data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  const TRect over = b.CellRect(2, 3), dropped = b.CellRect(1, 2);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], b.ClientToScreen({over.Left - 10, over.Top}));
  EXPECT_EQ(seen[1], std::nullopt);  // over the other grid
  EXPECT_EQ(seen[2], b.ClientToScreen({dropped.Left - 10, dropped.Top}));
  EXPECT_EQ(b.GetGridCell(1, 2), "t");
  for (TVudUvizidIzed* g : {&a, &b})
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(g->Hover().Arrow(i)->Widget()->isVisible()) << i;
}

// A column dragged from one grid's header: its window follows the drag,
// the other grid's column arrows stand over the header cell, and all go
// when it drops.
TEST_F(GridDragDrop, AColumnDragShowsItsWindowAndTheColumnArrows) {
  a.DragDropSettings()->OleColumnDragDrop = true;
  b.DragDropSettings()->OleColumnDragDrop = true;
  a.SetGridCell(2, 0, "Title");
  const QWidget* window = a.Hover().MovingCell()->Widget();
  const QWidget* top = b.Hover().Arrow(0)->Widget();
  const QWidget* bottom = b.Hover().Arrow(1)->Widget();
  std::vector<std::string> seen;
  b.OnOleDragOver = [&](TObject*, int, int, bool&) {
    seen.push_back((window->isVisible() ? "window " : "") + a.Hover().MovingCell()->Caption() + " " +
                   std::to_string(window->width()) + "x" + std::to_string(window->height()));
    if (top->isVisible() && bottom->isVisible())
      seen.back() += " arrows " + std::to_string(top->x()) + "," + std::to_string(top->y()) + " " +
                     std::to_string(bottom->x()) + "," + std::to_string(bottom->y());
  };
  drags.Script({{&b, Middle(b, 3, 0), MK_LBUTTON}, {&b, Middle(b, 3, 0), MK_LBUTTON}});
  const TPoint press = Middle(a, 2, 0);
  EXPECT_TRUE(StartOleDrag(a, press, {press.X + 5, press.Y}, 2, 0));
  const TRect header = b.CellRect(3, 0);
  const TPoint arrowTop = b.ClientToScreen({header.Left, header.Top - 8});
  const TPoint arrowBottom = b.ClientToScreen({header.Left, header.Bottom});
  const std::string size = std::to_string(a.ColWidths(2)) + "x" + std::to_string(a.RowHeights(0));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "window Title " + size,
                      "window Title " + size + " arrows " + std::to_string(arrowTop.X) + "," + std::to_string(arrowTop.Y) +
                          " " + std::to_string(arrowBottom.X) + "," + std::to_string(arrowBottom.Y)}));
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(top->isVisible());
  EXPECT_FALSE(bottom->isVisible());
}

// Under a second header row, the dragged column's window shows the text of
// the pressed header cell.
TEST_F(GridDragDrop, AColumnDragFromALowerHeaderRowShowsThatHeaderCell) {
  a.SetRowCount(6);
  a.SetFixedRows(2);
  a.DragDropSettings()->OleColumnDragDrop = true;
  a.SetGridCell(2, 0, "Group");
  a.SetGridCell(2, 1, "Title");
  std::vector<AnsiString> captions;
  b.OnOleDragOver = [&](TObject*, int, int, bool&) { captions.push_back(a.Hover().MovingCell()->Caption()); };
  drags.Script({{&b, Middle(b, 3, 3), MK_LBUTTON}});
  const TPoint press = Middle(a, 2, 1);
  EXPECT_TRUE(StartOleDrag(a, press, {press.X + 5, press.Y}, 2, 1));
  EXPECT_EQ(captions, std::vector<AnsiString>{"Title"});
}

TEST_F(GridDragDrop, CtrlCopiesAndTheSourceKeepsItsCells) {
  a.SetGridCell(1, 1, "moved");
  a.SetSelection(TGridRect{1, 1, 1, 1});
  std::vector<int> stops;
  a.OnOleDragStop = [&](TObject*, int effect) { stops.push_back(effect); };
  const TPoint press = Middle(a, 1, 1);
  auto dragTo = [&](DWORD keys) {
    drags.DropOn(&b, Middle(b, 2, 2), keys);
    return StartOleDrag(a, press, {press.X + 4, press.Y}, 1, 1);
  };
  EXPECT_TRUE(dragTo(MK_LBUTTON | MK_CONTROL));
  EXPECT_EQ(b.GetGridCell(2, 2), "moved");
  EXPECT_EQ(a.GetGridCell(1, 1), "moved");
  b.SetGridCell(2, 2, "");
  EXPECT_TRUE(dragTo(MK_LBUTTON));
  EXPECT_EQ(b.GetGridCell(2, 2), "moved");
  EXPECT_EQ(a.GetGridCell(1, 1), "");  // a move clears the source
  EXPECT_EQ(stops, (std::vector<int>{DROPEFFECT_COPY, DROPEFFECT_MOVE}));
}

// With rich text on, a moved block still arrives whole: only a single cell
// holding rich text travels as rich text, which the other grid takes into
// one cell.
TEST_F(GridDragDrop, AMovedBlockArrivesWholeWithRichTextOn) {
  SetRTFAware(true);
  a.SetGridCell(1, 1, "one");
  a.SetGridCell(2, 1, "two");
  a.SetSelection(TGridRect{1, 1, 2, 1});
  drags.DropOn(&b, Middle(b, 1, 2));
  const TPoint press = Middle(a, 1, 1);
  EXPECT_TRUE(StartOleDrag(a, press, {press.X + 4, press.Y}, 1, 1));
  EXPECT_EQ(b.GetGridCell(1, 2), "one");
  EXPECT_EQ(b.GetGridCell(2, 2), "two");
  EXPECT_EQ(a.GetGridCell(2, 1), "");

  a.SetGridCell(1, 3, "{\\rtf1 x}");
  a.SetSelection(TGridRect{1, 3, 1, 3});
  drags.DropOn(&b, Middle(b, 3, 4));
  const TPoint rich = Middle(a, 1, 3);
  EXPECT_TRUE(StartOleDrag(a, rich, {rich.X + 4, rich.Y}, 1, 3));
  EXPECT_EQ(b.GetGridCell(3, 4), "{\\rtf1 x}");
  SetRTFAware(false);
}

// OleCopyAlways makes every drag out a copy: the source keeps its text even
// when the target took the text as a move.
TEST_F(GridDragDrop, CopyAlwaysKeepsTheSourceOfAMove) {
  a.SetGridCell(1, 1, "kept");
  a.SetSelection(TGridRect{1, 1, 1, 1});
  a.DragDropSettings()->OleCopyAlways = true;
  int stop = DROPEFFECT_NONE;
  a.OnOleDragStop = [&](TObject*, int effect) { stop = effect; };
  drags.DropOn(&b, Middle(b, 2, 2), MK_LBUTTON);
  const TPoint press = Middle(a, 1, 1);
  EXPECT_TRUE(StartOleDrag(a, press, {press.X + 4, press.Y}, 1, 1));
  EXPECT_EQ(stop, DROPEFFECT_MOVE);
  EXPECT_EQ(b.GetGridCell(2, 2), "kept");
  EXPECT_EQ(a.GetGridCell(1, 1), "kept");
}

// A move that the other grid does not take leaves the source as it was:
// the drop reports no effect, so nothing is cleared or removed.
TEST_F(GridDragDrop, AMoveTheTargetDoesNotTakeLeavesBothGridsAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void(TVudUvizidIzed&)> setUp;
    bool rich;
  };
  const Case cases[] = {
      {"refused by OnOleDrop",
       [](TVudUvizidIzed& g) { g.OnOleDrop = [](TObject*, int, int, const AnsiString&, bool& allow) { allow = false; }; },
       false},
      {"read-only grid", [](TVudUvizidIzed& g) { g.SetOptions(g.Options() & ~goEditing); }, false},
      {"rich text refused by OnOleDrop",
       [](TVudUvizidIzed& g) { g.OnOleDrop = [](TObject*, int, int, const AnsiString&, bool& allow) { allow = false; }; },
       true},
      {"rich text on a read-only grid", [](TVudUvizidIzed& g) { g.SetOptions(g.Options() & ~goEditing); }, true},
  };
  for (const Case& k : cases) {
    TVudUvizidIzed source{&form}, target{&form};
    for (TVudUvizidIzed* g : {&source, &target}) {
      g->SetBounds(g == &source ? 0 : 420, 0, 400, 300);
      g->SetColCount(5);
      g->SetRowCount(6);
      g->SetOptions(g->Options() | goEditing | goRangeSelect);
      g->DragDropSettings()->SetOleDropTarget(true);
      g->DragDropSettings()->OleDropSource = true;
    }
    SetRTFAware(k.rich);
    const AnsiString text = k.rich ? "{\\rtf1 x}" : "moved";
    source.SetGridCell(1, 1, text);
    source.SetSelection(TGridRect{1, 1, 1, 1});
    target.SetGridCell(2, 2, "kept");
    k.setUp(target);
    std::vector<int> stops;
    source.OnOleDragStop = [&](TObject*, int effect) { stops.push_back(effect); };
    drags.DropOn(&target, Middle(target, 2, 2));
    const TPoint press = Middle(source, 1, 1);
    EXPECT_TRUE(StartOleDrag(source, press, {press.X + 4, press.Y}, 1, 1)) << k.name;
    EXPECT_EQ(source.GetGridCell(1, 1), text) << k.name;
    EXPECT_EQ(target.GetGridCell(2, 2), "kept") << k.name;
    EXPECT_EQ(target.RowCount(), 6) << k.name;
    EXPECT_TRUE(stops.empty()) << k.name;  // a drag that dropped nothing
  }
  SetRTFAware(false);
}

// Text that does not all land (beyond a grid that may not grow, on a cell
// that may not be edited) is copied, not moved: the source keeps it all.
TEST_F(GridDragDrop, AMoveThatLandsOnlyInPartStaysWithItsSource) {
  struct Case {
    const char* name;
    int dropCol;
    std::function<void(TVudUvizidIzed&)> setUp;
  };
  const Case cases[] = {
      {"past the last column", 4, [](TVudUvizidIzed& g) { g.Navigation()->AllowClipboardColGrow = false; }},
      {"onto a read-only cell", 1,
       [](TVudUvizidIzed& g) {
         g.OnCanEditCell = [](TObject*, int row, int col, bool& canEdit) { canEdit = !(col == 2 && row == 2); };
       }},
  };
  for (const Case& k : cases) {
    a.SetGridCell(1, 1, "one");
    a.SetGridCell(2, 1, "two");
    a.SetSelection(TGridRect{1, 1, 2, 1});
    b.Navigation()->AllowClipboardColGrow = true;
    b.OnCanEditCell = nullptr;
    k.setUp(b);
    int stop = DROPEFFECT_NONE;
    a.OnOleDragStop = [&](TObject*, int effect) { stop = effect; };
    drags.DropOn(&b, Middle(b, k.dropCol, 2));
    const TPoint press = Middle(a, 1, 1);
    EXPECT_TRUE(StartOleDrag(a, press, {press.X + 4, press.Y}, 1, 1)) << k.name;
    EXPECT_EQ(b.GetGridCell(k.dropCol, 2), "one") << k.name;
    EXPECT_EQ(b.ColCount(), 5) << k.name;
    EXPECT_EQ(stop, DROPEFFECT_COPY) << k.name;
    EXPECT_EQ(a.GetGridCell(1, 1), "one") << k.name;
    EXPECT_EQ(a.GetGridCell(2, 1), "two") << k.name;
    b.SetGridCell(k.dropCol, 2, "");
  }
}

// The moved cells are the shown ones: a hidden column inside the selection
// keeps its text, and the shown column after it is cleared.
TEST_F(GridDragDrop, AMoveAcrossAHiddenColumnClearsTheShownCellsOnly) {
  a.SetGridCell(1, 1, "left");
  a.SetGridCell(2, 1, "hidden");
  a.SetGridCell(3, 1, "right");
  a.SetGridCell(4, 1, "outside");
  a.HideColumn(2);
  a.SetSelection(TGridRect{1, 1, 2, 1});
  drags.DropOn(&b, Middle(b, 1, 2));
  const TPoint press = Middle(a, 1, 1);
  EXPECT_TRUE(StartOleDrag(a, press, {press.X + 4, press.Y}, 1, 1));
  EXPECT_EQ(b.GetGridCell(1, 2), "left");
  EXPECT_EQ(b.GetGridCell(2, 2), "right");
  EXPECT_EQ(a.GetGridCell(1, 1), "");
  EXPECT_EQ(a.GetGridCell(2, 1), "hidden");
  EXPECT_EQ(a.GetGridCell(3, 1), "");
  EXPECT_EQ(a.GetGridCell(4, 1), "outside");
}

TEST_F(GridDragDrop, ADragStartsAfterMoreThanThreePixels) {
  const TPoint press = Middle(a, 1, 1);
  int starts = 0;
  a.OnOleDragStart = [&](TObject*, int, int) { ++starts; };
  EXPECT_FALSE(StartOleDrag(a, press, {press.X + 3, press.Y - 3}, 1, 1));
  EXPECT_FALSE(StartOleDrag(a, press, {press.X + 4, press.Y}, -1, 1));
  EXPECT_EQ(starts, 0);
  EXPECT_TRUE(StartOleDrag(a, press, {press.X, press.Y + 4}, 1, 1));
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(drags.requests.size(), 1u);

  // Refused by OnOleDrag: the gesture becomes a range selection.
  a.OnOleDrag = [](TObject*, int, int, const AnsiString&, bool& allow) { allow = false; };
  EXPECT_TRUE(StartOleDrag(a, press, {press.X - 4, press.Y}, 1, 1));
  EXPECT_EQ(a.GridState(), gsSelecting);
  EXPECT_EQ(drags.requests.size(), 1u);
}

TEST_F(GridDragDrop, AColumnDragFromTheHeaderOffersTheRealColumn) {
  a.DragDropSettings()->OleColumnDragDrop = true;
  b.DragDropSettings()->OleColumnDragDrop = true;
  int dropped = -1;
  b.OnOleDropCol = [&](TObject*, int, int, int column) { dropped = column; };
  drags.DropOn(&b, Middle(b, 3, 0));
  const TPoint press = Middle(a, 2, 0);
  EXPECT_TRUE(StartOleDrag(a, press, {press.X + 5, press.Y}, 2, 0));
  EXPECT_EQ(dropped, 2);
  EXPECT_FALSE(a.OleDragDrop().Indicators().ColumnDragWindow);
}

// Rows r1 to r5 in column 1, rows 3 and 4 dragged onto row 1 of the same
// grid, which removes the moved rows: column 1's texts afterwards.
class GridRowMove : public GridDragDrop {
 protected:
  std::vector<std::string> MoveRows3And4OntoRow1() { return MoveRows3And4Onto(1); }
  // Disjunct: rows 3 and 4 are selected one by one.
  std::vector<std::string> MoveRows3And4Onto(int row, bool disjunct = false) {
    a.SetOptions(a.Options() | goRowSelect);
    a.DragDropSettings()->OleRemoveRows = true;
    for (int r = 1; r < 6; ++r) a.SetGridCell(1, r, "r" + std::to_string(r));
    a.SetSelection(TGridRect{1, 3, 4, 4});
    a.MouseActions()->SetDisjunctRowSelect(disjunct);
    for (int r = 1; r < a.RowCount(); ++r) a.SetRowSelect(r, disjunct && (r == 3 || r == 4));
    drags.DropOn(&a, Middle(a, 2, row));
    const TPoint press = Middle(a, 1, 3);
    EXPECT_TRUE(StartOleDrag(a, press, {press.X, press.Y + 8}, 1, 3));
    std::vector<std::string> column;
    for (int r = 1; r < a.RowCount(); ++r) column.push_back(a.GetGridCell(1, r));
    return column;
  }
};

TEST_F(GridRowMove, RowsMovedWithinTheGridLeaveFromWhereTheyWere) {
  a.DragDropSettings()->SetOleDropTarget(true);
  a.DragDropSettings()->OleInsertRows = true;
  EXPECT_EQ(MoveRows3And4OntoRow1(), (std::vector<std::string>{"r3", "r4", "r1", "r2", "r5"}));
  EXPECT_EQ(a.RowCount(), 6);
}

// Without inserted rows the dropped text overwrites rows above the dragged
// ones, which stay where they were: the move removes those, not the rows
// below them.
TEST_F(GridRowMove, RowsMovedOverOthersLeaveFromWhereTheyWere) {
  EXPECT_EQ(MoveRows3And4OntoRow1(), (std::vector<std::string>{"r3", "r4", "r5"}));
}

// Rows dropped onto themselves leave only the rows the drop did not write:
// a dragged row that now holds dropped text stays, and a row inserted into
// the middle of the dragged ones splits them without taking their place.
TEST_F(GridRowMove, RowsDroppedOntoThemselvesKeepWhatWasDropped) {
  const struct {
    bool insert, disjunct;
    std::vector<std::string> column;
  } cases[] = {
      {false, false, {"r1", "r2", "r3", "r4"}},
      {true, false, {"r1", "r2", "r3", "r4", "r5"}},
      {false, true, {"r1", "r2", "r3", "r4"}},
      {true, true, {"r1", "r2", "r3", "r4", "r5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.insert ? "inserted" : "written over") + (c.disjunct ? ", disjunct" : ""));
    a.SetRowCount(6);
    a.DragDropSettings()->SetOleDropTarget(true);
    a.DragDropSettings()->OleInsertRows = c.insert;
    EXPECT_EQ(MoveRows3And4Onto(4, c.disjunct), c.column);
  }
}

// Persistent row marks are kept by stored row: with a row hidden above the
// dragged ones, the dragged row that took dropped text is the one unmarked,
// so the move removes only the row it left.
TEST_F(GridRowMove, RowsMovedOverThemselvesPastAHiddenRowKeepWhatWasDropped) {
  a.SetRowCount(7);
  a.SetOptions(a.Options() | goRowSelect);
  a.DragDropSettings()->OleRemoveRows = true;
  a.DragDropSettings()->SetOleDropTarget(true);
  a.MouseActions()->SetDisjunctRowSelect(true);
  a.MouseActions()->RowSelectPersistent = true;
  for (int r = 1; r < 7; ++r) a.SetGridCell(1, r, "r" + std::to_string(r));
  a.HideRow(1);
  // Shown rows 2 and 3 hold r3 and r4; they are dragged onto shown row 1.
  a.SelectRows(2, 2);
  a.SetSelection(TGridRect{1, 2, 4, 3});
  drags.DropOn(&a, Middle(a, 2, 1));
  const TPoint press = Middle(a, 1, 2);
  EXPECT_TRUE(StartOleDrag(a, press, {press.X, press.Y + 8}, 1, 2));
  std::vector<std::string> column;
  for (int r = 1; r < a.RowCount(); ++r) column.push_back(a.GetGridCell(1, r));
  EXPECT_EQ(column, (std::vector<std::string>{"r3", "r4", "r5", "r6"}));
}

// Cells moved within their grid: the cells that took the dropped text keep
// it, and rows the drop inserted above the dragged cells move them down
// before they are cleared.
TEST_F(GridDragDrop, CellsMovedWithinTheGridKeepTheDroppedText) {
  a.SetGridCell(1, 1, "x");
  a.SetGridCell(2, 1, "y");
  a.SetSelection(TGridRect{1, 1, 2, 1});
  drags.DropOn(&a, Middle(a, 2, 1));
  const TPoint press = Middle(a, 1, 1);
  EXPECT_TRUE(StartOleDrag(a, press, {press.X + 4, press.Y}, 1, 1));
  EXPECT_EQ((std::vector<std::string>{a.GetGridCell(1, 1), a.GetGridCell(2, 1), a.GetGridCell(3, 1)}),
            (std::vector<std::string>{"", "x", "y"}));

  a.ClearNormalCells();
  a.DragDropSettings()->OleInsertRows = true;
  for (int r = 1; r < 4; ++r) a.SetGridCell(1, r, "r" + std::to_string(r));
  a.SetSelection(TGridRect{1, 3, 1, 3});
  drags.DropOn(&a, Middle(a, 1, 1));
  const TPoint from = Middle(a, 1, 3);
  EXPECT_TRUE(StartOleDrag(a, from, {from.X, from.Y - 8}, 1, 3));
  std::vector<std::string> column;
  for (int r = 1; r < 5; ++r) column.push_back(a.GetGridCell(1, r));
  EXPECT_EQ(column, (std::vector<std::string>{"r3", "r1", "r2", ""}));
}

// A grid of its fixed row alone takes a drop on that row into a row below
// it, whether or not drops insert rows.
TEST_F(GridDragDrop, TextDroppedOnALoneFixedRowLandsBelowIt) {
  for (TVudUvizidIzed* g : {&a, &b}) {
    const bool insert = g == &a;
    SCOPED_TRACE(insert ? "inserting rows" : "pasting over rows");
    g->Props().FixedRowAlways = true;
    g->SetRowCount(1);
    g->DragDropSettings()->OleInsertRows = insert;
    DropOn(*g, 2, 0, {Text("x\ty")});
    ASSERT_EQ(g->RowCount(), 2);
    EXPECT_EQ(g->GetCellEx(2, 0), "");
    EXPECT_EQ(g->GetCellEx(2, 1), "x");
    EXPECT_EQ(g->GetCellEx(3, 1), "y");
  }
}

TEST_F(GridDragDrop, EntireRowsLandFromColumnZeroWhateverTheColumn) {
  b.SetOptions(b.Options() | goRowSelect);
  b.DragDropSettings()->OleEntireRows = true;
  DropOn(b, 3, 2, {Text("h\tx\ty")});
  // From the fixed column 0, which the paste leaves as it is.
  EXPECT_EQ(b.GetGridCell(1, 2), "x");
  EXPECT_EQ(b.GetGridCell(2, 2), "y");
  EXPECT_EQ(b.GetGridCell(3, 2), "");
}

TEST_F(GridDragDrop, DraggingOverTheHeaderScrollsUpOneRowPerMove) {
  b.SetRowCount(40);
  b.SetTopRow(10);
  const TPoint header = Middle(b, 1, 0);
  drags.Script({{&b, header, MK_LBUTTON}, {&b, header, MK_LBUTTON}, {&b, header, MK_LBUTTON}});
  EXPECT_EQ(Drag({Text("x")}), DRAGDROP_S_CANCEL);  // refused over the header
  EXPECT_EQ(b.TopRow(), 7);
}

// Sideways the grid scrolls at most one column a tick of its timer, however
// many moves come meanwhile.
TEST_F(GridDragDrop, DraggingOverTheFixedColumnScrollsLeftOnceATick) {
  b.SetColCount(40);
  b.SetLeftCol(10);
  b.SetTopRow(b.FixedRows());
  const std::shared_ptr<IDropTarget> target = RegisteredDropTarget(&b);
  ASSERT_NE(target, nullptr);
  auto data = std::make_shared<TMemoryDataObject>();
  data->Add(CF_TEXT, GlobalFromBytes(std::string("x", 2)));
  const TPoint fixed = b.ClientToScreen(Middle(b, 0, 2));
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(data, MK_LBUTTON, fixed, &effect);
  const auto moves = [&](int count) {
    for (int i = 0; i < count; ++i) {
      effect = DROPEFFECT_COPY;
      target->DragOver(MK_LBUTTON, fixed, &effect);
    }
  };
  moves(3);
  EXPECT_EQ(b.LeftCol(), 9);
  b.Perform(WM_TIMER, TGridInputState::kGridTimer, 0);
  moves(3);
  EXPECT_EQ(b.LeftCol(), 8);
  b.Perform(WM_TIMER, TGridInputState::kGridTimer, 0);
  moves(3);
  EXPECT_EQ(b.LeftCol(), 7);
  target->DragLeave();
}

class GridFileDrop : public GridDragDrop {
 protected:
  std::string Write(const std::string& name) {
    const std::string path = folder.File(name);
    std::ofstream(path) << "1,2\n3,4\n";
    return path;
  }
  const benchtest::TempDir folder{"grid-file-drop"};
};

// A name holding ".csv" anywhere, in any case, is read as CSV.
TEST_F(GridFileDrop, OnlyOneFileNamedCsvLoads) {
  const std::string csv = Write("dropped.Csv");
  const std::string inside = Write("dropped.csv.txt");
  const std::string other = Write("dropped.txt");
  struct Case {
    const char* name;
    std::vector<AnsiString> files;
    bool loads;
    bool refused = false;
  };
  const Case cases[] = {
      {"two files", {csv, csv}, false},
      {"not CSV", {other}, false},
      {"one CSV file refused by OnOleDrop", {csv}, false, true},
      {"one CSV file", {csv}, true},
      {".CSV inside the name", {inside}, true},
  };
  for (const Case& k : cases) {
    b.SetGridCell(0, 0, "");
    b.OnOleDrop = [&](TObject*, int, int, const AnsiString&, bool& allow) { allow = !k.refused; };
    const HGLOBAL list = DropFilesBlock(k.files);
    DropOn(b, 1, 1, {{CF_HDROP, std::string(list->bytes.begin(), list->bytes.end())}});
    EXPECT_EQ(b.GetGridCell(0, 0) == "1", k.loads) << k.name;  // the file from the top-left cell
  }
}

// A file manager names the files it drags in their text too; the drop is
// of the files alone, as from Windows' shell: no address lands in a cell.
TEST_F(GridFileDrop, AFileManagersDropBringsTheFileNotItsName) {
  const std::string csv = Write("managed.csv");
  const std::string other = Write("managed.txt");
  std::vector<std::string> asked;
  b.OnOleDrop = [&](TObject*, int row, int col, const AnsiString& data, bool&) {
    asked.push_back(std::to_string(row) + "," + std::to_string(col) + " " + data);
  };
  for (const std::string& file : {other, csv}) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
    for (const QString& text : {url.toString(), QString::fromStdString(file) + "\n"}) {
      asked.clear();
      b.SetGridCell(0, 0, "");
      b.SetGridCell(1, 1, "");
      QMimeData mime;
      mime.setUrls({url});
      mime.setText(text);
      const QPointF at = QPointF(Middle(b, 1, 1).X, Middle(b, 1, 1).Y);
      QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(b.Widget(), &enter);
      QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(b.Widget(), &drop);
      const bool isCsv = file == csv;
      EXPECT_EQ(b.GetGridCell(1, 1), isCsv ? "4" : "") << text.toStdString();
      EXPECT_EQ(b.GetGridCell(0, 0), isCsv ? "1" : "") << text.toStdString();
      EXPECT_EQ(asked, isCsv ? std::vector<std::string>{"-1,-1 " + csv} : std::vector<std::string>{})
          << text.toStdString();
    }
  }
}

TEST_F(GridFileDrop, OneWorkbookLoadsItsActiveSheet) {
  auto office = std::make_shared<TFakeOffice>();
  TFakeWorkbook book;
  book.Sheets[0].Values = {{TAutomationValue{TAutomationValue::avText, "sheet", 0}}};
  for (const char* name : {"book.xls", "BOOK.XLSX", "book.xlsm", "book.xlsb", "book.txt"}) office->BookFiles[name] = book;
  SetOfficeAutomation(office);
  struct Case {
    const char* name;
    std::vector<AnsiString> files;
    bool loads;
    bool refusedByDrop = false;
    bool refusedByFile = false;
  };
  const Case cases[] = {
      {"two workbooks", {"book.xls", "book.xls"}, false},
      {"not a workbook", {"book.txt"}, false},
      {"refused by OnOleDrop", {"book.xls"}, false, true},
      {"refused by OnOleDropFile", {"book.xls"}, false, false, true},
      {"one workbook", {"book.xls"}, true},
      {"one workbook, upper case", {"BOOK.XLSX"}, true},
      {"a workbook with macros", {"book.xlsm"}, true},
      {"a binary workbook", {"book.xlsb"}, true},
  };
  for (const Case& k : cases) {
    b.SetColCount(5);
    b.SetRowCount(6);
    b.SetGridCell(0, 0, "");
    std::vector<std::string> asked;
    b.OnOleDrop = [&](TObject*, int row, int col, const AnsiString& name, bool& allow) {
      asked.push_back(std::to_string(row) + "," + std::to_string(col) + " " + name);
      allow = !k.refusedByDrop;
    };
    b.OnOleDropFile = [&](TObject*, int, int, const AnsiString&, bool& allow) { allow = !k.refusedByFile; };
    const HGLOBAL list = DropFilesBlock(k.files);
    DropOn(b, 2, 2, {{CF_HDROP, std::string(list->bytes.begin(), list->bytes.end())}});
    EXPECT_EQ(b.GetGridCell(0, 0) == "sheet", k.loads) << k.name;  // the sheet's top-left cell
    const bool asksOnDrop = k.loads || k.refusedByDrop;
    EXPECT_EQ(asked.size(), asksOnDrop ? 1u : 0u) << k.name;
    if (asksOnDrop && !asked.empty()) {
      EXPECT_EQ(asked[0], "-1,-1 " + k.files[0]) << k.name;
    }
  }
  EXPECT_EQ(office->Count("OpenWorkbook"), 4);
  SetOfficeAutomation(nullptr);
}

}  // namespace
