/*
 * Tests for TStringList, the memory and file streams and the text codecs. The TStringList tests
 * cover sorting, duplicates, comma and delimited text, name=value lines, attached objects and
 * batched change events. The stream tests cover reads and writes at positions, sharing modes and
 * the exception type for each failure. The codec tests convert between Windows-1252, UTF-8 and
 * wide strings in both directions.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "framework/codec.h"
#include "framework/streams.h"
#include "framework/strings.h"

namespace {

// Comparison ignores case by default, so b and B are duplicates. dupIgnore drops the second one,
// dupAccept keeps both with b placed before B, and dupError throws and leaves a,B,c.
TEST(StringList, SortedListsAndDuplicates) {
  struct Case { TDuplicates mode; const char* expected; bool throws; };
  for (const Case& k : {Case{dupIgnore, "a,B,c", false}, Case{dupAccept, "a,b,B,c", false}, Case{dupError, "a,B,c", true}}) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(k.mode);
    list.Add("c");
    list.Add("B");
    list.Add("a");
    if (k.throws) EXPECT_THROW(list.Add("b"), EStringListError);
    else list.Add("b");
    EXPECT_EQ(list.CommaText(), k.expected);
    // IndexOf also ignores case, so C is found as the last item. Inserting at a chosen position
    // throws on a sorted list.
    EXPECT_EQ(list.IndexOf("C"), list.Count() - 1);
    EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  }
  // With case sensitivity on, A does not match a, and sorting puts upper case first, giving B,a,b.
  // Indexes outside the list throw on Get and Delete.
  TStringList sensitive;
  sensitive.SetCaseSensitive(true);
  sensitive.SetCommaText("b,B,a");
  EXPECT_EQ(sensitive.IndexOf("A"), -1);
  sensitive.SetSorted(true);
  EXPECT_EQ(sensitive.CommaText(), "B,a,b");
  EXPECT_THROW(sensitive.Get(3), EStringListError);
  EXPECT_THROW(sensitive.Delete(-1), EStringListError);
}

TEST(StringList, CommaAndDelimitedText) {
  struct Case { const char* text; std::vector<AnsiString> items; const char* back; };
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}, "a,b,c"},
      {"a b,c", {"a", "b", "c"}, "a,b,c"},  // blanks separate outside quotes
      {"\"a b\",\"say \"\"hi\"\"\"", {"a b", "say \"hi\""}, "\"a b\",\"say \"\"hi\"\"\""},
      {"a,,b", {"a", "", "b"}, "a,,b"},
      {"a,", {"a", ""}, "a,"},
      {"  ", {}, ""},
      {"\"\"", {""}, "\"\""},
  };
  // Each text is parsed and then written back. Items with blanks or quotes are quoted with inner
  // quotes doubled, an empty quoted item survives as a pair of quotes, and text of blanks only
  // gives no items.
  for (const Case& k : cases) {
    TStringList list;
    list.SetCommaText(k.text);
    ASSERT_EQ(list.Count(), static_cast<int>(k.items.size())) << k.text;
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i], k.items[i]) << k.text;
    EXPECT_EQ(list.CommaText(), k.back) << k.text;
  }
  // With a strict delimiter only ';' splits, so blanks stay inside items, leading ones included.
  TStringList strict;
  strict.SetDelimiter(';');
  strict.SetStrictDelimiter(true);
  strict.SetDelimitedText("*.H86; *.HEX;x y");
  EXPECT_EQ(strict.Count(), 3);
  EXPECT_EQ(strict[1], " *.HEX");
  EXPECT_EQ(strict[2], "x y");
}

TEST(StringList, NamesValuesObjectsAndText) {
  TStringList list;
  // CRLF, LF and CR all end lines. A name ends at the first '=', so Name's value keeps its second
  // '=', and a line with no '=' has an empty name.
  list.SetText("Port=3\r\nIRQ=5\nName=COM=1\rplain");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Values("irq"), "5");
  EXPECT_EQ(list.Names(2), "Name");
  EXPECT_EQ(list.Values("Name"), "COM=1");
  EXPECT_EQ(list.Names(3), "");
  // SetValue replaces an existing value, removes the line when given an empty value and appends a
  // line for a new name. Text ends every line, the last included, with CRLF.
  list.SetValue("Port", "4");
  list.SetValue("IRQ", "");
  list.SetValue("New", "x");
  EXPECT_EQ(list.Text(), "Port=4\r\nName=COM=1\r\nplain\r\nNew=x\r\n");

  // The object stays paired with its string through Move and Exchange.
  TObject marker;
  list.AddObject("with object", &marker);
  EXPECT_EQ(list.Objects(list.IndexOf("WITH OBJECT")), &marker);
  list.Move(4, 0);
  EXPECT_EQ(list.Objects(0), &marker);
  list.Exchange(0, 1);
  EXPECT_EQ(list.Objects(1), &marker);

  // Between BeginUpdate and EndUpdate, OnChange is held back, so two adds fire it once.
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  list.BeginUpdate();
  list.Add("1");
  list.Add("2");
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
}

// A batch that fails part way (here on a duplicate) still ends its update:
// the list goes on telling its listeners about later changes.
TEST(StringList, AFailedBatchLeavesTheListTellingItsChanges) {
  // twice holds a duplicate, so copying it into a sorted dupError list throws part way through.
  TStringList twice;
  twice.SetCommaText("a,b,a");
  const std::vector<std::pair<const char*, std::function<void(TStringList&)>>> batches = {
      {"comma text", [](TStringList& l) { l.SetCommaText("x,y,x"); }},
      {"text", [](TStringList& l) { l.SetText("x\ny\nx"); }},
      {"add strings", [&](TStringList& l) { l.AddStrings(twice); }},
      {"assign", [&](TStringList& l) { l.Assign(twice); }},
  };
  // Every batch throws on its second x or a. UpdateCount is back at 0 afterwards, so the next Add
  // fires OnChange exactly once.
  for (const auto& [name, batch] : batches) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupError);
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    EXPECT_THROW(batch(list), EStringListError) << name;
    EXPECT_EQ(list.UpdateCount(), 0) << name;
    changes = 0;
    list.Add("later");
    EXPECT_EQ(changes, 1) << name;
  }
}

// Asking for 8 bytes at position 2 of 6 gives the 4 that remain. ReadBuffer throws EReadError when
// only 1 of the 2 requested bytes is left.
TEST(Streams, MemoryAndFileStreams) {
  TMemoryStream memory;
  memory.WriteBuffer("abcdef", 6);
  EXPECT_EQ(memory.Size(), 6);
  memory.SetPosition(2);
  char buffer[8] = {};
  EXPECT_EQ(memory.Read(buffer, 8), 4);
  EXPECT_STREQ(buffer, "cdef");
  memory.Seek(-1, soEnd);
  EXPECT_THROW(memory.ReadBuffer(buffer, 2), EReadError);
  memory.SetPosition(8);  // past the end: the gap is filled by the write
  memory.WriteBuffer("z", 1);
  // Position 8 plus one written byte gives a size of 9.
  EXPECT_EQ(memory.Size(), 9);

  const std::string path = QDir::tempPath().toStdString() + "/fw_stream_test.bin";
  {
    TFileStream file(path, fmCreate);
    memory.SetPosition(0);
    // A count of 0 copies the source from its position, all 9 bytes here. The block closes the
    // file before it is loaded back.
    EXPECT_EQ(file.CopyFrom(memory, 0), 9);
  }
  TMemoryStream back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Size(), 9);
  EXPECT_EQ(back.Memory()[0], 'a');
  {
    // While the file is held exclusively, a second open throws EFOpenError. Opening a removed file
    // also throws EFOpenError, and creating one in a missing folder throws EFCreateError.
    TFileStream exclusive(path, fmOpenReadWrite | fmShareExclusive);
    EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareDenyWrite), EFOpenError);
  }
  std::remove(path.c_str());
  EXPECT_THROW(TFileStream(path, fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream("/no/such/dir/file", fmCreate), EFCreateError);

  TStringList lines;
  // The last line counts even without a line end, giving 2 lines.
  TStringStream text("one\r\ntwo");
  lines.LoadFromStream(text);
  EXPECT_EQ(lines.Count(), 2);
}

TEST(Codec, Windows1252RoundTrips) {
  struct Case { std::string bytes; std::string utf8; };
  const Case cases[] = {
      {"plain", "plain"},
      {"\x80", "\u20AC"},                 // euro sign
      {"caf\xE9", "caf\u00E9"},
      {"\x93quoted\x94", "\u201Cquoted\u201D"},
      {"\x81\x8D", "\u0081\u008D"},       // undefined bytes survive
      {std::string(1, '\0'), std::string(1, '\0')},
  };
  // Each case must convert in both directions, so the byte text and the UTF-8 text stand for each
  // other exactly, a NUL byte included.
  for (const Case& k : cases) {
    EXPECT_EQ(Win1252ToUtf8(k.bytes), k.utf8);
    EXPECT_EQ(Utf8ToWin1252(k.utf8), k.bytes);
  }
  // A character outside the code page becomes '?', and each byte of a malformed sequence becomes
  // one '?': one for the truncated byte, two for the overlong pair.
  EXPECT_EQ(Utf8ToWin1252("\u4E2D x"), "? x");
  EXPECT_EQ(Utf8ToWin1252("\xC3"), "?");  // truncated sequence
  EXPECT_EQ(Utf8ToWin1252("\xC0\xAF"), "??");  // overlong form
  // A character outside the basic plane takes two wide units, so three characters give a size of
  // 4. A lone high surrogate converts to U+FFFD.
  const WideString wide = Utf8ToWide("a\u00E9\U0001F600");
  EXPECT_EQ(wide.size(), 4u);
  EXPECT_EQ(WideToUtf8(wide), "a\u00E9\U0001F600");
  EXPECT_EQ(WideToUtf8(u"\xD800x"), "\uFFFDx");
}

}  // namespace
