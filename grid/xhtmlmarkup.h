#pragma once
// A cell's mark-up written as well-formed XHTML: the tags stay tags, so
// the document shows them as mark-up, while an XML reader can read it.
#include <string_view>

#include "framework/sysutils.h"

// Element and attribute names in lower case; attribute values quoted and
// escaped, a bare attribute given its own name as value; empty elements
// (br, hr, img ...) closed in their tag; an end tag that closes nothing
// dropped and elements left open closed at the end; a "<" that opens no tag
// and an "&" that starts no character reference escaped; named references
// beyond XML's five written as numbers, unknown ones escaped. The text is
// UTF-8 with characters XML can carry (XmlCharacters).
AnsiString WellFormedMarkup(std::string_view html);
