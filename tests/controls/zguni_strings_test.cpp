/*
 * Tests the abstract wide-string list through a small vector-backed subclass that supplies only
 * storage: get, count, insert, delete, per-item objects, and a record of update-state calls. The
 * base class's shared behaviour is checked through that subclass: comma and line-break text,
 * name=value lookup, case-insensitive search under the list's language, moving items, copying to
 * and from 8-bit string lists and its own view, and streaming. Each test builds its own lists with
 * ListOf. The only shared state is the default QLocale, which one test changes and puts back
 * before it asserts anything.
 */
#include "controls/zguni_strings.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <vector>

#include "framework/codec.h"
#include "framework/streams.h"

namespace {

// The simplest concrete list: items in a vector; it records its update
// state changes.
class TVectorWideStrings : public TWideStrings {
 public:
  TVectorWideStrings() = default;
  // Items go through Add, so the base class's insert path and this class's kMaxItems guard both
  // run during construction.
  explicit TVectorWideStrings(std::initializer_list<WideString> items) {
    for (const auto& item : items) Add(item);
  }
  WideString Get(int index) const override { return items_.at(index).text; }
  int GetCount() const override { return static_cast<int>(items_.size()); }
  void Clear() override { items_.clear(); }
  void Delete(int index) override { items_.erase(items_.begin() + index); }
  void Insert(int index, const WideString& s) override {
    // A list that grows without end fails here rather than hanging.
    if (items_.size() >= kMaxItems) throw Exception("list full");
    // A new item starts with a null object; AddObject or PutObject attaches one afterwards.
    items_.insert(items_.begin() + index, Item{s, nullptr});
  }
  TObject* GetObject(int index) const override { return items_.at(index).object; }
  void PutObject(int index, TObject* object) override { items_.at(index).object = object; }
  // Each call is appended in order, true for a begin and false for an end, so a test can compare
  // the exact sequence after clearing it.
  void SetUpdateState(bool updating) override { updates.push_back(updating); }

  std::vector<bool> updates;
  static constexpr std::size_t kMaxItems = 1000;

 private:
  struct Item {
    WideString text;
    TObject* object;
  };
  std::vector<Item> items_;
};

// Reads through the public Count and operator[] rather than the vector, so it checks what any
// caller of the base class would see.
std::vector<WideString> Items(const TWideStrings& list) {
  std::vector<WideString> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
  return items;
}

TVectorWideStrings ListOf(std::initializer_list<WideString> items) { return TVectorWideStrings(items); }

TEST(WideStrings, CommaTextQuotesWhatItMustAndDropsEmptyItems) {
  // An item holding a space, quote or comma is quoted, and an inner quote is doubled, so d"e
  // becomes "d""e". An empty item between others is written as nothing.
  EXPECT_EQ(ListOf({u"a", u"", u"b c"}).CommaText(), u"a,,\"b c\"");
  EXPECT_EQ(ListOf({u"a", u"", u"b c", u"d\"e", u"f,g"}).CommaText(), u"a,,\"b c\",\"d\"\"e\",\"f,g\"");
  // A list whose only item is empty writes a pair of quotes, because writing nothing would read
  // back as an empty list.
  EXPECT_EQ(ListOf({u""}).CommaText(), u"\"\"");
  EXPECT_EQ(ListOf({}).CommaText(), u"");
  // A tab forces quoting as a space does, while é is written bare.
  EXPECT_EQ(ListOf({u"tab\there", u"\u00e9t\u00e9"}).CommaText(), u"\"tab\there\",\u00e9t\u00e9");
}

TEST(WideStrings, CommaTextParsing) {
  const struct {
    WideString text;
    std::vector<WideString> items;
  } cases[] = {
      {u"a,,\"b c\",\"d\"\"e\",\"f,g\"", {u"a", u"b c", u"d\"e", u"f,g"}},
      {u"\"\"", {u""}},
      {u"", {}},
      {u" a , b ", {u"a", u"b"}},
      {u"a b,c", {u"a", u"b", u"c"}},
      {u"a,,b", {u"a", u"b"}},
      {u",a,", {u"a"}},
      {u"a,\"\",b", {u"a", u"", u"b"}},
      // An unterminated quoted item keeps everything up to the end.
      {u"a,\"b c", {u"a", u"b c"}},
      {u"\"x\"\"", {u"x\""}},
      {u"\"q\"r,s", {u"q", u"r", u"s"}},
  };
  // Parsing splits unquoted text at blanks and commas, trims, and drops empty unquoted items. Only
  // a quoted "" makes an empty item, so a,,"b c" reads back as {a, b c} and loses its middle item.
  for (const auto& c : cases) {
    TVectorWideStrings list;
    list.SetCommaText(c.text);
    EXPECT_EQ(Items(list), c.items) << WideToUtf8(c.text);
  }
}

TEST(WideStrings, TextFormSplitsAtEveryKindOfLineBreak) {
  // Every item, the last included, ends in CR LF, so {x, ""} gives x, a break, and a second bare
  // break.
  EXPECT_EQ(ListOf({u"x", u""}).Text(), u"x\r\n\r\n");
  EXPECT_EQ(ListOf({}).Text(), u"");
  const struct {
    WideString text;
    std::vector<WideString> items;
  } cases[] = {
      {u"x\r\n\r\n", {u"x", u""}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\n\rb", {u"a", u"", u"b"}},
      {u"1\u20282\u20293\v4\f5", {u"1", u"2", u"3", u"4", u"5"}},
      {u"a\r\n", {u"a"}},
      {u"", {}},
  };
  // CR LF counts as one break but LF then CR as two, which leaves an empty item between them. A
  // trailing break adds no item.
  for (const auto& c : cases) {
    TVectorWideStrings list;
    list.SetTextStr(c.text);
    EXPECT_EQ(Items(list), c.items) << WideToUtf8(c.text);
  }
  // GetText returns a null-terminated buffer. Even an empty list yields one whose first character
  // is the terminator.
  const auto copy = ListOf({u"\u4e2d", u"b"}).GetText();
  EXPECT_EQ(WideString(copy.get()), u"\u4e2d\r\nb\r\n");
  EXPECT_EQ(ListOf({}).GetText()[0], u'\0');
}

TEST(WideStrings, NamesAndValues) {
  // Only the first '=' splits an item, so kéy=2=3 has the value 2=3. An item starting with '=' has
  // an empty name, and an item without '=' has the name "".
  TVectorWideStrings list = ListOf({u"other", u"key=1", u"=empty name", u"k\u00e9y=2=3"});
  EXPECT_EQ(list.Values(u"Key"), u"1");
  EXPECT_EQ(list.Values(u"K\u00c9Y"), u"2=3");
  EXPECT_EQ(list.Values(u""), u"empty name");
  EXPECT_EQ(list.Values(u"missing"), u"");
  EXPECT_EQ(list.Names(1), u"key");
  EXPECT_EQ(list.Names(0), u"");
  // SetValue rewrites the whole item with the caller's spelling of the name. An empty value
  // deletes the item, 4 items becoming 3. A new name is appended, and an empty value for an absent
  // name adds nothing.
  list.SetValue(u"KEY", u"9");
  EXPECT_EQ(list[1], u"KEY=9");
  list.SetValue(u"key", u"");
  EXPECT_EQ(list.IndexOfName(u"key"), -1);
  EXPECT_EQ(list.Count(), 3);
  list.SetValue(u"new", u"v");
  EXPECT_EQ(list[3], u"new=v");
  list.SetValue(u"absent", u"");
  EXPECT_EQ(list.Count(), 4);
}

TEST(WideStrings, SearchIgnoresCaseButEqualityDoesNot) {
  TVectorWideStrings a = ListOf({u"abc", u"\u00fcber"}), b = ListOf({u"ABC", u"\u00fcber"});
  // IndexOf folds case beyond ASCII (Ü finds ü), but Equals compares exactly and also compares
  // counts.
  EXPECT_EQ(a.IndexOf(u"ABC"), 0);
  EXPECT_EQ(a.IndexOf(u"\u00dcBER"), 1);
  EXPECT_EQ(a.IndexOf(u"abcd"), -1);
  EXPECT_FALSE(a.Equals(b));
  EXPECT_TRUE(a.Equals(ListOf({u"abc", u"\u00fcber"})));
  EXPECT_FALSE(a.Equals(ListOf({u"abc"})));
}

// The list's language decides what ignoring case means: in Turkish the
// capital of i is the dotted one, and I is the capital of the dotless one.
TEST(WideStrings, SearchFollowsTheCaseRulesOfTheListsLanguage) {
  TVectorWideStrings list = ListOf({u"i", u"\u0131", u"k=1", u"\u0131k=2"});
  EXPECT_EQ(list.IndexOf(u"I"), 0);
  EXPECT_EQ(list.IndexOf(u"\u0130"), -1);
  EXPECT_EQ(list.Values(u"IK"), u"");
  constexpr LCID kTurkish = 0x041F;
  list.SetLanguage(kTurkish);
  EXPECT_EQ(list.IndexOf(u"I"), 1);
  EXPECT_EQ(list.IndexOf(u"\u0130"), 0);
  EXPECT_EQ(list.Values(u"IK"), u"2");
  EXPECT_EQ(list.Values(u"K"), u"1");
  // A new list takes the user's language.
  const QLocale saved;
  // The default locale changes only around the construction and is restored before the search. The
  // Turkish result therefore shows the language was taken when the list was made.
  QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
  TVectorWideStrings turkish = ListOf({u"i", u"\u0131"});
  QLocale::setDefault(saved);
  EXPECT_EQ(turkish.IndexOf(u"I"), 1);
}

TEST(WideStrings, MovingItemsKeepsTheirObjectsAndNestsUpdates) {
  // The list stores only the addresses of these objects, so they must outlive it.
  TObject one, two;
  TVectorWideStrings list;
  list.AddObject(u"one", &one);
  list.AddObject(u"two", &two);
  list.Add(u"three");
  // Exchange and Move carry each item's object with its text, and Put replaces the text while
  // keeping the object.
  list.Exchange(0, 1);
  EXPECT_EQ(Items(list), (std::vector<WideString>{u"two", u"one", u"three"}));
  EXPECT_EQ(list.Objects(0), &two);
  EXPECT_EQ(list.Objects(1), &one);
  list.Move(0, 2);
  EXPECT_EQ(Items(list), (std::vector<WideString>{u"one", u"three", u"two"}));
  EXPECT_EQ(list.IndexOfObject(&two), 2);
  list.Put(0, u"uno");
  EXPECT_EQ(list.Objects(0), &one);
  // Each bulk change told the list once when it started and once when it
  // ended, however deeply it nested.
  list.updates.clear();
  list.BeginUpdate();
  list.Exchange(0, 1);
  list.EndUpdate();
  // Only one true and one false are recorded, so the Exchange inside the bracket adds no
  // notification of its own.
  EXPECT_EQ(list.updates, (std::vector<bool>{true, false}));
}

TEST(WideStrings, AssignsToAndFromStringLists) {
  TObject marker;
  TStringList ansi;
  ansi.AddObject("caf\xc3\xa9", &marker);
  ansi.Add("b");
  TVectorWideStrings wide = ListOf({u"old"});
  // The 8-bit items are UTF-8 and arrive decoded as wide text. Their objects come too, and the old
  // item is replaced.
  wide.Assign(&ansi);
  EXPECT_EQ(Items(wide), (std::vector<WideString>{u"caf\u00e9", u"b"}));
  EXPECT_EQ(wide.Objects(0), &marker);

  wide.Add(u"\u4e2d");
  TStringList back;
  wide.AssignTo(&back);
  // Copying back encodes each item as UTF-8, 中 taking three bytes, with CR LF after every item.
  EXPECT_EQ(back.Text(), "caf\xc3\xa9\r\nb\r\n\xe4\xb8\xad\r\n");
  EXPECT_EQ(back.Objects(0), &marker);

  TVectorWideStrings copy;
  wide.AssignTo(&copy);
  EXPECT_TRUE(copy.Equals(wide));
  // Assigning a list to itself leaves its items unchanged.
  copy.Assign(&copy);
  EXPECT_TRUE(copy.Equals(wide));

  // The TStrings view edits the same list.
  wide.AnsiStrings()->Add("x");
  EXPECT_EQ(wide[3], u"x");
  EXPECT_EQ(wide.AnsiStrings()->Get(2), "\xe4\xb8\xad");

  // A sorted list that refuses duplicates raises on the second item and
  // still ends its update, so that it goes on telling of its changes.
  TStringList unique;
  unique.SetSorted(true);
  unique.SetDuplicates(dupError);
  // An update count of 0 after the throw shows AssignTo ended its update on the failing path as
  // well.
  EXPECT_ANY_THROW(ListOf({u"a", u"a"}).AssignTo(&unique));
  EXPECT_EQ(unique.UpdateCount(), 0);

  TPersistent other;
  // Only string lists can be assigned from; any other persistent object, or null, raises a
  // conversion error.
  EXPECT_THROW(wide.Assign(&other), EConvertError);
  EXPECT_THROW(wide.Assign(nullptr), EConvertError);
  EXPECT_THROW(wide.Error(u"Bad index %d", 7), Exception);
}

TEST(WideStrings, AListGivenItselfOrItsOwnViewKeepsItsItems) {
  TObject marker;
  TVectorWideStrings list = ListOf({u"a", u"\u4e2d"});
  list.PutObject(0, &marker);
  // Adding a list to itself appends exactly one copy, so 2 items become 4 and the marker follows a
  // to index 2. A copy that kept reading its own growth would reach kMaxItems and throw.
  list.AddStrings(static_cast<const TWideStrings&>(list));
  EXPECT_EQ(Items(list), (std::vector<WideString>{u"a", u"\u4e2d", u"a", u"\u4e2d"}));
  EXPECT_EQ(list.Objects(2), &marker);
  // Adding through the 8-bit view doubles 4 to 8 and keeps 中 through its UTF-8 round trip. The
  // view adding to itself then doubles 8 to 16.
  list.AddStrings(*list.AnsiStrings());
  EXPECT_EQ(list.Count(), 8);
  EXPECT_EQ(list[7], u"\u4e2d");
  list.AnsiStrings()->AddStrings(*list.AnsiStrings());
  EXPECT_EQ(list.Count(), 16);
  EXPECT_EQ(list[15], u"\u4e2d");
  // Assigning from its own view, or to it, leaves all 16 items and their objects in place.
  list.Assign(list.AnsiStrings());
  EXPECT_EQ(list.Count(), 16);
  list.AssignTo(list.AnsiStrings());
  EXPECT_EQ(list.Count(), 16);
  EXPECT_EQ(list.Objects(2), &marker);
}

TEST(WideStrings, StreamsItsItemsAsTheWideStringsProperty) {
  TObject marker;
  TVectorWideStrings list = ListOf({u"a", u"", u"\u4e2d\u6587"});
  list.PutObject(0, &marker);
  TMemoryStream stream;
  TWriter writer(stream);
  // The list writes a single property named WideStrings.
  list.DefineProperties(writer);

  stream.SetPosition(0);
  TReader reader(stream);
  EXPECT_EQ(reader.ReadPropName(), "WideStrings");
  TVectorWideStrings loaded = ListOf({u"stale"});
  // Reading replaces the stale item. Objects are not streamed, so they come back null, and the
  // reader stops exactly at the stream's end.
  loaded.DefineProperties(reader);
  EXPECT_TRUE(reader.PropertyRead());
  EXPECT_TRUE(loaded.Equals(list));
  EXPECT_EQ(loaded.Objects(0), nullptr);
  EXPECT_EQ(stream.Position(), stream.Size());

  // An empty list writes nothing; one equal to its ancestor neither.
  TMemoryStream empty;
  TWriter emptyWriter(empty);
  TVectorWideStrings none;
  none.DefineProperties(emptyWriter);
  // The ancestor equals list, so writing list adds nothing.
  emptyWriter.SetAncestor(&loaded);
  list.DefineProperties(emptyWriter);
  EXPECT_EQ(empty.Size(), 0);
}

TEST(WideStrings, ReadsListsStoredAsEightBitStrings) {
  TMemoryStream stream;
  TWriter writer(stream);
  // Built by hand: two 8-bit strings, one of them 300 bytes long, and one wide string. All three
  // load as wide items, with the 8-bit ones decoded from UTF-8.
  writer.WritePropName("WideStrings");
  writer.WriteListBegin();
  writer.WriteString("caf\xc3\xa9");
  writer.WriteString(AnsiString(300, 'x'));
  writer.WriteWideString(u"w");
  writer.WriteListEnd();
  stream.SetPosition(0);
  TReader reader(stream);
  reader.ReadPropName();
  TVectorWideStrings list;
  list.DefineProperties(reader);
  EXPECT_EQ(Items(list), (std::vector<WideString>{u"caf\u00e9", WideString(300, u'x'), u"w"}));

  // A stream cut short fails with a read error and leaves the list as it
  // was, and usable.
  TMemoryStream cut;
  // A copy of only the first 20 bytes, which breaks off inside the stored list.
  cut.WriteBuffer(stream.Memory(), 20);
  cut.SetPosition(0);
  TReader cutReader(cut);
  cutReader.ReadPropName();
  const std::vector<WideString> before = Items(list);
  EXPECT_THROW(list.DefineProperties(cutReader), EReadError);
  EXPECT_EQ(Items(list), before);
  list.updates.clear();
  list.BeginUpdate();
  // A single true shows the failed read left the update count at zero, so the list still reports a
  // new update.
  EXPECT_EQ(list.updates, (std::vector<bool>{true}));
}

}  // namespace
