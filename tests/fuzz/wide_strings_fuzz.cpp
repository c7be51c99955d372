// The wide string list's readers: a streamed "WideStrings" property either
// loads whole or fails with a read error and leaves the list as it was; a
// loaded list streams back to the same items; the text and comma text read
// any characters, and what they read is written back to text that reads
// the same (comma text loses only empty items among others).
//
// Input: the bytes after the property name of a form stream; the same
// bytes, taken as UTF-16 code units in little-endian order, as a text and
// as a comma text.
#include <vector>

#include "controls/zguni_strings.h"
#include "framework/streams.h"
#include "tests/fuzz/fuzzcheck.h"

namespace {

class TVectorWideStrings : public TWideStrings {
 public:
  WideString Get(int index) const override { return items_.at(static_cast<std::size_t>(index)); }
  int GetCount() const override { return static_cast<int>(items_.size()); }
  void Clear() override { items_.clear(); }
  void Delete(int index) override { items_.erase(items_.begin() + index); }
  void Insert(int index, const WideString& s) override { items_.insert(items_.begin() + index, s); }
  const std::vector<WideString>& Items() const { return items_; }

 private:
  std::vector<WideString> items_;
};

std::vector<WideString> Reread(TVectorWideStrings& list) {
  TMemoryStream stream;
  TWriter writer(stream);
  list.DefineProperties(writer);
  stream.SetPosition(0);
  TReader reader(stream);
  TVectorWideStrings copy;
  if (stream.Size() > 0) {
    FUZZ_CHECK(reader.ReadPropName() == "WideStrings");
    copy.DefineProperties(reader);
    FUZZ_CHECK(stream.Position() == stream.Size());
  }
  return copy.Items();
}

void CheckStreamLoad(const std::uint8_t* data, std::size_t size) {
  TMemoryStream stream;
  TWriter(stream).WritePropName("WideStrings");
  stream.Write(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  TReader reader(stream);
  reader.ReadPropName();
  TVectorWideStrings list;
  list.Add(u"kept");
  try {
    list.DefineProperties(reader);
  } catch (const EReadError&) {
    FUZZ_CHECK(list.Items() == std::vector<WideString>{u"kept"});
    return;
  }
  FUZZ_CHECK(reader.PropertyRead());
  FUZZ_CHECK(Reread(list) == list.Items());
}

void CheckTextForms(const WideString& text) {
  TVectorWideStrings lines;
  lines.SetTextStr(text);
  TVectorWideStrings again;
  again.SetTextStr(lines.GetTextStr());
  FUZZ_CHECK(again.Items() == lines.Items());

  TVectorWideStrings items;
  items.SetCommaText(text);
  bool emptyAmongOthers = false;
  for (const WideString& item : items.Items()) emptyAmongOthers |= item.empty() && items.Count() > 1;
  again.SetCommaText(items.GetCommaText());
  if (!emptyAmongOthers) FUZZ_CHECK(again.Items() == items.Items());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckStreamLoad(data, size);
  WideString text;
  for (std::size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  CheckTextForms(text);
  return 0;
}
