// The grid's text file formats, each done by a class of its own.
#include "grid/duruzav.h"
#include "grid/gridasciiexport.h"
#include "grid/gridfixedwidth.h"
#include "grid/gridhtmlexport.h"
#include "grid/gridtextfile.h"
#include "grid/gridtextstream.h"

void TVudUvizidIzed::SaveToFile(const AnsiString& fileName) { TGridTextFile(*this).SaveToFile(fileName); }
void TVudUvizidIzed::LoadFromFile(const AnsiString& fileName) { TGridTextFile(*this).LoadFromFile(fileName); }
// SaveToASCII and AppendToASCII differ only in the append flag they hand to SaveToASCIIInt: false
// starts the file anew, true adds to it.
void TVudUvizidIzed::SaveToASCII(const AnsiString& fileName) { SaveToASCIIInt(fileName, false); }
void TVudUvizidIzed::AppendToASCII(const AnsiString& fileName) { SaveToASCIIInt(fileName, true); }
// Builds a TGridAsciiExport on this grid for this one call, so no export setting is kept from one
// save to the next.
void TVudUvizidIzed::SaveToASCIIInt(const AnsiString& fileName, bool append) {
  TGridAsciiExport(*this).Save(fileName, append);
}
// Gives the HTML back as a string instead of writing it to a file, so no append choice applies
// here.
AnsiString TVudUvizidIzed::SaveToHTMLString() { return TGridHtmlExport(*this).SaveToString(); }
// Like the ASCII pair, SaveToHTML and AppendToHTML reach the same OutputToHTML and differ only in
// the append flag.
void TVudUvizidIzed::SaveToHTML(const AnsiString& fileName) { OutputToHTML(fileName, false); }
void TVudUvizidIzed::AppendToHTML(const AnsiString& fileName) { OutputToHTML(fileName, true); }
void TVudUvizidIzed::OutputToHTML(const AnsiString& fileName, bool append) { TGridHtmlExport(*this).Output(fileName, append); }
void TVudUvizidIzed::SaveToStream(TStream& stream) { TGridTextStream(*this).Save(stream); }
void TVudUvizidIzed::LoadFromStream(TStream& stream) { TGridTextStream(*this).Load(stream); }
// Saving takes a list of widths, while LoadFromFixed takes a list of positions, so one list cannot
// simply be passed from a save to a load.
void TVudUvizidIzed::SaveToFixed(const AnsiString& fileName, TIntList& widths) {
  TGridFixedWidth(*this).Save(fileName, widths);
}
void TVudUvizidIzed::LoadFromFixed(const AnsiString& fileName, const TIntList& positions) {
  TGridFixedWidth(*this).Load(fileName, positions);
}
