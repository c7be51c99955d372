// The binary cell stream: what it writes, byte for byte where the layout is
// fixed, what comes back from a file or placed at a cell, and that damaged
// or forged streams are refused with the grid left as it was.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/filer.h"
#include "framework/forms.h"
#include "framework/streams.h"
#include "framework/testing/harness.h"
#include "grid/duruzav.h"
#include "grid/gridcellio.h"
#include "tests/support/scratch.h"

namespace {

struct Grids {
  TForm form{nullptr};
  TVudUvizidIzed a{&form};
  TVudUvizidIzed b{&form};
  Grids() {
    for (TVudUvizidIzed* g : {&a, &b}) {
      g->SetColCount(4);
      g->SetRowCount(4);
    }
  }
};

std::string Bytes(TMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

std::vector<std::string> AllTexts(TVudUvizidIzed& g) {
  std::vector<std::string> texts;
  for (int r = 0; r < g.RowCount(); ++r)
    for (int c = 0; c < g.ColCount(); ++c) texts.push_back(g.GetGridCell(c, r));
  return texts;
}

// The records of a stream after its header, as (class, col, row, text).
struct CellRecord {
  int col, row;
  std::string text;
  bool hasProp;
};
std::vector<CellRecord> CellRecords(TVudUvizidIzed& owner, TMemoryStream& stream) {
  stream.SetPosition(0);
  TReader reader(stream);
  TGridPropIO header(&owner);
  header.ReadRecord(reader);
  std::vector<CellRecord> cells;
  TGridCellIO cell(&owner);
  TGridCellPropIO props(&owner);
  while (stream.Position() < stream.Size() - 1) {
    cell.ReadRecord(reader);
    cells.push_back({cell.Col, cell.Row, cell.Cell, cell.HasProp});
    if (cell.HasProp) props.ReadRecord(reader);
    EXPECT_FALSE(cell.HasProp && props.HasGraphic) << "only plain cells expected here";
  }
  return cells;
}

TEST(BinStream, RecordBytesFollowTheComponentStreaming) {
  Grids g;
  g.a.SetColWidths(1, 64);
  g.a.SetRowHeights(1, 20);
  g.a.SetGridCell(1, 1, "abc");
  TMemoryStream stream;
  g.a.SaveRectToBinStream(TRect{1, 1, 1, 1}, stream);
  const std::string id = [&] {
    TMemoryStream value;
    TWriter(value).WriteInteger(g.a.TransferState().id);
    return Bytes(value);
  }();
  using namespace std::string_literals;
  const std::string expected =
      "TPF0\x0bTGridPropIO\x00"s
      "\x08" "ColCount\x02\x01" "\x08" "RowCount\x02\x01"
      "\x09" "ColWidths\x06\x02" "64" "\x0a" "RowHeights\x06\x02" "20"
      "\x08" "FullGrid\x08" "\x02" "ID"s + id + "\x00\x00"s +
      "TPF0\x0bTGridCellIO\x00"s
      "\x03" "Col\x02\x01" "\x03" "Row\x02\x01" "\x04" "Cell\x06\x03" "abc" "\x07" "HasProp\x08" "\x00\x00"s;
  EXPECT_EQ(Bytes(stream), expected);
}

TEST(BinStream, FileRoundTripCarriesTextsPropertiesAndGraphics) {
  Grids g;
  benchtest::TempDir dir;
  g.a.SetColWidths(2, 77);
  g.a.SetGridCell(1, 1, "one");
  g.a.SetGridCell(3, 3, "last");
  TCellProperties* p = g.a.GetCellProperties(2, 1);
  p->SetBrushColor(clRed);
  p->SetBrushColorTo(clBlue);
  p->FontName = "Courier";
  p->FontStyle = fsBold | fsUnderline;
  p->Alignment = taCenter;
  p->ReadOnly = true;
  TBitmap* bitmap = g.a.CreateBitmap(1, 2, true, haRight, vaBottom);
  bitmap->SetSize(3, 2);
  auto* radio = new TStringList;
  radio->Add("left");
  radio->Add("right");
  const AnsiString radioText = radio->Text();
  g.a.AddRadio(2, 2, 1, 1, radio);
  g.a.GetCellGraphic(2, 2)->CellCreated = true;
  g.a.AddCheckBox(3, 1, true, false);
  const std::string file = dir.File("cells.bin");
  g.a.SaveToBinFile(file);

  g.b.SetColCount(9);
  g.b.SetGridCell(5, 3, "gone");
  g.b.LoadFromBinFile(file);
  EXPECT_EQ(g.b.ColCount(), 4);
  EXPECT_EQ(g.b.RowCount(), 4);
  EXPECT_EQ(g.b.ColWidths(2), 77);
  EXPECT_EQ(AllTexts(g.b), AllTexts(g.a));
  const TCellProperties* q = g.b.GetCellProperties(2, 1);
  EXPECT_EQ(q->BrushColor(), clRed);
  EXPECT_EQ(q->BrushColorTo(), clBlue);
  EXPECT_EQ(q->FontName, "Courier");
  EXPECT_EQ(q->FontStyle, fsBold | fsUnderline);
  EXPECT_EQ(q->Alignment, taCenter);
  EXPECT_TRUE(q->ReadOnly);
  ASSERT_NE(g.b.GetBitmap(1, 2), nullptr);
  EXPECT_EQ(g.b.GetBitmap(1, 2)->Width(), 3);
  EXPECT_EQ(g.b.GetCellGraphic(1, 2)->CellHAlign, haRight);
  ASSERT_NE(g.b.GetRadioStrings(2, 2), nullptr);
  EXPECT_EQ(g.b.GetRadioStrings(2, 2)->Text(), radioText);
  bool checked = false;
  EXPECT_TRUE(g.b.GetCheckBoxState(3, 1, checked));
  EXPECT_TRUE(checked);
}

TEST(BinStream, WhatIsWrittenForEmptyAndPropertyOnlyCells) {
  Grids g;
  g.a.SetGridCell(2, 1, "x");
  g.a.GetCellProperties(1, 2)->FontSize = 12;  // properties, no text
  // A bitmap the grid did not make is kept by its owner: properties only.
  TBitmap foreign;
  foreign.SetSize(2, 2);
  g.a.AddBitmap(2, 2, &foreign, false, haLeft, vaTop);
  TMemoryStream stream;
  g.a.SaveRectToBinStream(TRect{1, 1, 2, 2}, stream);
  const std::vector<CellRecord> cells = CellRecords(g.a, stream);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].text, "x");
  EXPECT_EQ(cells[1].col, 1);
  EXPECT_TRUE(cells[1].text.empty());
  EXPECT_TRUE(cells[1].hasProp);
  EXPECT_TRUE(cells[2].hasProp);

  // Placed at a cell, the first written cell, not the corner, lands there.
  stream.SetPosition(0);
  g.b.LoadAtPointFromBinStream(TPoint{1, 0}, stream);
  EXPECT_EQ(g.b.GetGridCell(1, 0), "x");
  EXPECT_EQ(g.b.GetCellProperties(0, 1)->FontSize, 12);
  EXPECT_EQ(g.b.GetCellType(1, 1), ctEmpty);

  // An empty rectangle is the header alone, without widths.
  TMemoryStream empty;
  g.a.SaveRectToBinStream(TRect{2, 2, 1, 1}, empty);
  EXPECT_TRUE(CellRecords(g.a, empty).empty());
  EXPECT_EQ(Bytes(empty).find("ColWidths"), std::string::npos);
}

// As the component streaming writes them: a floating-point value of 0 is
// left out of its record, and reads back as 0.
TEST(BinStream, AGraphicsValueOfZeroIsLeftOutAndReadsBackAsZero) {
  Grids g;
  g.a.AddCheckBox(1, 1, false, false);
  g.a.AddCheckBox(2, 1, false, false);
  g.a.GetCellGraphic(2, 1)->CellValue = 2.5;
  for (const auto& [col, written] : {std::pair{1, false}, std::pair{2, true}}) {
    TMemoryStream stream;
    g.a.SaveRectToBinStream(TRect{col, 1, col, 1}, stream);
    EXPECT_EQ(Bytes(stream).find("CellGraphic.CellValue") != std::string::npos, written) << col;
  }
  g.b.AddCheckBox(1, 1, false, false);
  g.b.GetCellGraphic(1, 1)->CellValue = 7;
  TMemoryStream stream;
  g.a.SaveRectToBinStream(TRect{1, 1, 2, 1}, stream);
  stream.SetPosition(0);
  g.b.LoadAtPointFromBinStream(TPoint{1, 1}, stream);
  EXPECT_EQ(g.b.GetCellGraphic(1, 1)->CellValue, 0);
  EXPECT_EQ(g.b.GetCellGraphic(2, 1)->CellValue, 2.5);
}

TEST(BinStream, RowsPastSixteenBitsKeepTheirNumbers) {
  Grids g;
  g.a.SetRowCount(70'001);
  g.a.SetGridCell(1, 70'000, "far");
  TMemoryStream stream;
  g.a.SaveRectToBinStream(TRect{1, 70'000, 1, 70'000}, stream);
  const std::vector<CellRecord> cells = CellRecords(g.a, stream);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].row, 70'000);
}

TEST(BinStream, WholeGridSavedWithoutFixedCellsComesBackWhole) {
  Grids g;
  g.a.ExportFixedCells = false;
  g.a.SetGridCell(3, 3, "corner");
  g.a.SetGridCell(1, 1, "first");
  TMemoryStream stream;
  g.a.SaveToBinStream(stream);
  stream.SetPosition(0);
  g.b.LoadFromBinStream(stream);
  // The saved counts are those of the body; the cells past the fixed ones
  // still find room.
  EXPECT_EQ(g.b.GetGridCell(3, 3), "corner");
  EXPECT_EQ(g.b.GetGridCell(1, 1), "first");
  EXPECT_EQ(g.b.RowCount(), 4);
}

// A hidden column is left out of a save, and the columns behind it are
// saved in its place: nothing shown is lost, the last column included.
TEST(BinStream, AHiddenColumnIsLeftOutAndTheShownColumnsAreSavedWhole) {
  Grids g;
  g.a.ExportFixedCells = true;
  for (int c = 0; c < 4; ++c) g.a.SetGridCell(c, 1, "real " + std::to_string(c));
  g.a.AddCheckBox(3, 2, true, false);
  g.a.HideColumn(1);
  TMemoryStream stream;
  g.a.SaveToBinStream(stream);
  stream.SetPosition(0);
  g.b.LoadFromBinStream(stream);
  ASSERT_EQ(g.b.ColCount(), 3);
  EXPECT_EQ(g.b.GetGridCell(0, 1), "real 0");
  EXPECT_EQ(g.b.GetGridCell(1, 1), "real 2");
  EXPECT_EQ(g.b.GetGridCell(2, 1), "real 3");
  bool state = false;
  EXPECT_TRUE(g.b.GetCheckBoxState(2, 2, state));
  EXPECT_TRUE(state);
}

// A merged area comes back whole; one whose base column was hidden when it
// was saved comes back as the cells that were shown, its text in the first.
TEST(BinStream, AMergedAreaComesBackAsItWasShown) {
  for (const bool baseHidden : {false, true}) {
    SCOPED_TRACE(baseHidden ? "base column hidden" : "all shown");
    Grids g;
    g.a.ExportFixedCells = true;
    const char* texts[] = {"a", "merged", "covered", "z"};
    for (int c = 0; c < 4; ++c) g.a.SetGridCell(c, 1, texts[c]);
    g.a.MergeCells(1, 1, 2, 1);
    if (baseHidden) g.a.HideColumn(1);
    TMemoryStream stream;
    g.a.SaveToBinStream(stream);
    stream.SetPosition(0);
    g.b.LoadFromBinStream(stream);
    std::vector<std::string> row;
    std::vector<bool> merged;
    for (int c = 0; c < g.b.ColCount(); ++c) {
      row.push_back(g.b.GetCellEx(c, 1));
      merged.push_back(g.b.IsMergedCell(c, 1));
    }
    const std::vector<std::string> shown =
        baseHidden ? std::vector<std::string>{"a", "merged", "z"} : std::vector<std::string>{"a", "merged", "merged", "z"};
    EXPECT_EQ(row, shown);
    const std::vector<bool> areas =
        baseHidden ? std::vector<bool>{false, false, false} : std::vector<bool>{false, true, true, false};
    EXPECT_EQ(merged, areas);
  }
}

TEST(BinStream, ProgressEndsAtHundredFromAnyFirstRow) {
  Grids g;
  g.a.SetRowCount(12);
  std::vector<int> seen;
  g.a.OnFileProgress = [&](TObject*, short p) { seen.push_back(p); };
  TMemoryStream stream;
  g.a.SaveRectToBinStream(TRect{0, 6, 3, 11}, stream);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  for (int p : seen) EXPECT_LE(p, 100);
}

TEST(BinStream, ReadingOneCellRecordAfterAnotherLeavesNothingBehind) {
  Grids g;
  g.a.SetGridCell(1, 1, "text");
  g.a.GetCellProperties(1, 1)->FontName = "Courier";
  g.a.GetCellProperties(2, 1)->FontSize = 9;
  g.a.GetCellProperties(2, 1)->FontName = "";  // no name, no text: both absent
  TMemoryStream stream;
  g.a.SaveRectToBinStream(TRect{1, 1, 2, 1}, stream);
  stream.SetPosition(0);
  g.b.LoadAtPointFromBinStream(TPoint{1, 1}, stream);
  EXPECT_EQ(g.b.GetGridCell(2, 1), "");
  EXPECT_EQ(g.b.GetCellProperties(2, 1)->FontName, "");
  EXPECT_EQ(g.b.GetCellProperties(2, 1)->FontSize, 9);
}

TEST(BinStream, LoadingHandlesNoWindowEvents) {
  Grids g;
  g.a.SetGridCell(1, 1, "saved");
  TMemoryStream stream;
  g.a.SaveToBinStream(stream);
  bool ran = false;
  harness::WhenIdle([&] { ran = true; });
  stream.SetPosition(0);
  g.b.LoadFromBinStream(stream);
  EXPECT_FALSE(ran);
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
}

// ---- Damaged and forged streams ----

// A stream of records written by hand.
struct Forge {
  TMemoryStream stream;
  TWriter writer{stream};
  void Header(int cols, int rows, bool fullGrid, const AnsiString& widths, const AnsiString& heights) {
    writer.WriteSignature();
    writer.WriteStr("TGridPropIO");
    writer.WriteStr("");
    writer.WritePropName("ColCount");
    writer.WriteInteger(cols);
    writer.WritePropName("RowCount");
    writer.WriteInteger(rows);
    writer.WritePropName("ColWidths");
    writer.WriteString(widths);
    writer.WritePropName("RowHeights");
    writer.WriteString(heights);
    writer.WritePropName("FullGrid");
    writer.WriteBoolean(fullGrid);
    writer.WriteListEnd();
    writer.WriteListEnd();
  }
  void Cell(int col, int row, const AnsiString& text, const char* extraName = nullptr) {
    writer.WriteSignature();
    writer.WriteStr("TGridCellIO");
    writer.WriteStr("");
    writer.WritePropName("Col");
    writer.WriteInteger(col);
    writer.WritePropName("Row");
    writer.WriteInteger(row);
    writer.WritePropName("Cell");
    writer.WriteString(text);
    if (extraName) {
      writer.WritePropName(extraName);
      writer.WriteBoolean(true);
    }
    writer.WriteListEnd();
    writer.WriteListEnd();
    writer.WriteListEnd();  // a trailing byte, as a reader ignores
  }
  // A record of the class whose properties `write` writes.
  void Record(const char* className, const std::function<void(TWriter&)>& write) {
    writer.WriteSignature();
    writer.WriteStr(className);
    writer.WriteStr("");
    write(writer);
    writer.WriteListEnd();
    writer.WriteListEnd();
  }
  // Cell (1, 1) of a 2 x 2 grid with a bitmap of these bytes.
  void BitmapCell(const std::string& bitmap) {
    Header(2, 2, true, "5,5", "5,5");
    Record("TGridCellIO", [](TWriter& w) {
      w.WritePropName("Col");
      w.WriteInteger(1);
      w.WritePropName("Row");
      w.WriteInteger(1);
      w.WritePropName("HasProp");
      w.WriteBoolean(true);
    });
    Record("TGridCellPropIO", [](TWriter& w) {
      w.WritePropName("HasGraphic");
      w.WriteBoolean(true);
    });
    Record("TGridGraphicIO", [](TWriter& w) {
      w.WritePropName("CellGraphic.CellType");
      w.WriteIdent("ctBitmap");
    });
    Record("TGridBMPIO", [&](TWriter& w) {
      w.WritePropName("Bitmap.Data");
      w.WriteBinary(bitmap);
    });
  }
};

// A run-length compressed bitmap of width x height pixels of one colour, in
// a few dozen bytes.
std::string CompressedBitmap(int width, int height) {
  std::string bytes;
  const auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
  };
  const std::uint32_t dataOffset = 14 + 40 + 8;
  bytes += "BM";
  put(dataOffset + 2, 4), put(0, 4), put(dataOffset, 4);
  put(40, 4), put(static_cast<std::uint32_t>(width), 4), put(static_cast<std::uint32_t>(height), 4);
  put(1, 2), put(8, 2), put(1, 4), put(2, 4), put(2835, 4), put(2835, 4), put(2, 4), put(0, 4);
  put(0x00FF0000, 4), put(0x000000FF, 4);
  bytes += std::string("\0\1", 2);  // the end of the bitmap
  return bytes;
}

TEST(BinStream, DamagedStreamsAreRefusedWithTheGridUnchanged) {
  Grids g;
  benchtest::TempDir dir;
  // A sound stream to cut short at every length.
  g.a.SetGridCell(1, 1, "a");
  g.a.GetCellProperties(2, 2)->FontName = "Courier";
  TMemoryStream good;
  g.a.SaveToBinStream(good);
  // Cut anywhere but where a record ends (what is left is then sound).
  const std::string whole = Bytes(good);
  std::vector<std::pair<std::string, std::string>> damaged;
  for (std::size_t n = 1; n < whole.size(); ++n) {
    const bool recordEnd = whole.compare(n, 4, "TPF0") == 0 || (n > 0 && whole.compare(n - 1, 4, "TPF0") == 0);
    if (!recordEnd && n + 1 < whole.size()) damaged.emplace_back("cut at " + std::to_string(n), whole.substr(0, n));
  }
  const auto forged = [](const std::function<void(Forge&)>& make) {
    Forge f;
    make(f);
    return Bytes(f.stream);
  };
  damaged.emplace_back("cell outside a whole grid", forged([](Forge& f) {
    f.Header(2, 2, true, "5,5", "5,5");
    f.Cell(40, 1, "x");
  }));
  damaged.emplace_back("too few widths", forged([](Forge& f) { f.Header(3, 2, true, "5,5", "5,5"); }));
  damaged.emplace_back("width not a number", forged([](Forge& f) { f.Header(2, 2, true, "5,x", "5,5"); }));
  damaged.emplace_back("negative count", forged([](Forge& f) { f.Header(-1, 2, false, "", ""); }));
  damaged.emplace_back("unknown property", forged([](Forge& f) {
    f.Header(1, 1, false, "5", "5");
    f.Cell(1, 1, "x", "Colour");
  }));
  damaged.emplace_back("not a record", "just some text, no cells");
  // 16 million pixels from 64 bytes: every load would fill 64 MB.
  damaged.emplace_back("a picture far larger than its bytes",
                       forged([](Forge& f) { f.BitmapCell(CompressedBitmap(4000, 4000)); }));
  // 10^10 cells: far more than memory holds, in a few hundred kilobytes.
  damaged.emplace_back("more cells than memory holds", forged([](Forge& f) {
    AnsiString sizes = "1";
    for (int i = 1; i < 100000; ++i) sizes += ",1";
    f.Header(100000, 100000, true, sizes, sizes);
  }));

  g.b.SetGridCell(0, 0, "kept");
  g.b.GetCellProperties(1, 1)->FontSize = 7;
  const std::vector<std::string> before = AllTexts(g.b);
  for (const auto& [what, bytes] : damaged) {
    SCOPED_TRACE(what);
    const std::string file = dir.File("bad.bin");
    TStringStream(bytes).SaveToFile(file);
    try {
      g.b.LoadFromBinFile(file);
      ADD_FAILURE() << "accepted";
    } catch (const EDurUzavError& e) {
      EXPECT_NE(std::string(e.Message).find(file), std::string::npos) << e.Message;
      // A stream cut inside a record says so.
      if (what.rfind("cut at ", 0) == 0) {
        EXPECT_NE(std::string(e.Message).find(" (it was cut short)"), std::string::npos) << e.Message;
      }
    }
    EXPECT_EQ(AllTexts(g.b), before);
    EXPECT_EQ(g.b.ColCount(), 4);
    EXPECT_EQ(g.b.GetCellProperties(1, 1)->FontSize, 7);
  }
}

TEST(BinStream, PlacedCellsOutsideTheGridAreLeftOut) {
  Grids g;
  g.a.SetGridCell(1, 1, "in");
  g.a.SetGridCell(2, 2, "out");
  g.a.GetCellProperties(1, 1)->FontSize = 3;
  TMemoryStream stream;
  g.a.SaveRectToBinStream(TRect{1, 1, 2, 2}, stream);
  stream.SetPosition(0);
  g.b.LoadAtPointFromBinStream(TPoint{3, 3}, stream);
  EXPECT_EQ(g.b.GetGridCell(3, 3), "in");
  EXPECT_EQ(g.b.GetCellProperties(3, 3)->FontSize, 3);
  EXPECT_EQ(g.b.ColCount(), 4);
}

}  // namespace

namespace {

// The bound on pictures leaves those a stream may hold: a compressed one of
// a megapixel and less loads.
TEST(BinStream, ACompressedPictureOfAMegapixelLoads) {
  Grids g;
  Forge f;
  f.BitmapCell(CompressedBitmap(1024, 1024));
  f.stream.SetPosition(0);
  g.b.LoadFromBinStream(f.stream);
  const TCellGraphic* graphic = g.b.GetCellGraphic(1, 1);
  ASSERT_NE(graphic, nullptr);
  ASSERT_NE(graphic->Bitmap(), nullptr);
  EXPECT_EQ(graphic->Bitmap()->Width(), 1024);
}

}  // namespace
