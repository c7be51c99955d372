#include "grid/plainfloat.h"

#include <algorithm>
#include <charconv>

namespace {

// The characters a plain number is written with; the conversion below
// would also take words such as inf and nan.
bool PlainCharacters(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
  });
}

}  // namespace

bool PlainToFloat(std::string_view text, double& value) {
  value = 0;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || !PlainCharacters(text)) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    value = 0;
    return false;
  }
  return true;
}
