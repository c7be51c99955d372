#pragma once
// Start tags of very many attributes, spread out for the XML reader.
//
// The reader compares every attribute of a start tag with all those before
// it, so one tag of n attributes costs it time that grows with n squared: a
// file of one element with 200,000 attributes would hold the window thread
// for minutes. Before the reader sees a document, each start tag of more
// than kAttributesPerTag attributes keeps its first kAttributesPerTag and
// hands the rest on, in groups of that size, to empty carrier elements
// placed right after it; the document walk folds their attributes back into
// the element. Comments, CDATA sections, processing instructions and the
// document type declaration are passed over unchanged, and line breaks stay
// where they were, so the reader's line numbers still hold.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gridxml {

inline constexpr std::size_t kAttributesPerTag = 64;

struct TSpreadDocument {
  // The document as the reader gets it; empty when no tag needed spreading
  // (the reader takes the original then).
  std::string bytes;
  bool spread = false;
  // The name of the carrier elements: one that occurs nowhere in the
  // original, so that no element of the document is taken for one.
  std::string carrier;
  // The line of an attribute name a spread tag holds twice (the reader
  // would see the two in different elements); 0 when none.
  int duplicateLine = 0;
};

TSpreadDocument SpreadAttributes(std::string_view document);

}  // namespace gridxml
