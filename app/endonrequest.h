#pragma once
// Ends the program as its user would when the system asks it to end
// (SIGTERM, SIGINT, SIGHUP): a running download is stopped as its Cancel
// button stops it, every window that holds the program modal is closed (a
// question is answered as Escape answers it), then the main window, which
// goes offline and closes the interface; the windows keep their places as
// they go. A second request ends the program at once.
#include <memory>

#include "framework/terminationwatch.h"

class TForm;
class TTimer;
class TObject;

class TEndOnRequest {
 public:
  explicit TEndOnRequest(TForm& main);
  ~TEndOnRequest();

 private:
  void Begin();
  void Step(TObject* sender);

  TForm& main_;
  std::unique_ptr<TTimer> timer_;
  TTerminationWatch watch_;
};
