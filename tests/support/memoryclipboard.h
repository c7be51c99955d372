#pragma once
// Services whose clipboard is a value of the process's own: a paste reads
// what the caller put there. Every other service answers at once (boxes Ok,
// dialogs cancelled), so nothing blocks outside a test, benchmark or fuzz
// target.
#include <vector>

#include "framework/services.h"

class MemoryClipboard : public TServices {
 public:
  TClipboardData data;
  int MessageBox(const AnsiString&, const AnsiString&, unsigned) override { return IDOK; }
  bool FileDialog(const TFileDialogRequest&, std::vector<AnsiString>&) override { return false; }
  bool OpenUrl(const AnsiString&) override { return false; }
  AnsiString ClipboardText() override { return data.text; }
  void SetClipboardText(const AnsiString& text) override { data = TClipboardData{text, {}, {}}; }
  void SetClipboardData(const TClipboardData& d) override { data = d; }
  TClipboardData ClipboardData() override { return data; }
  void Beep() override {}
  void SetScreenCursor(TCursor) override {}
};
