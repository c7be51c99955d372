/*
 * Starts the program: it sets the title and the window icons, picks the bus from the command line
 * or else from a network selection window, then creates the main window and its About box, sets
 * the main window to that bus and runs the message loop. If no bus is chosen, the program ends
 * before any main window exists. An exception from setup or the run is shown to the user, and zero
 * is returned either way.
 */
#include "app/Flashwright.h"

#include <exception>

#include "app/Form_about.h"
#include "app/Form_main.h"
#include "app/Form_networkselect_file.h"
#include "app/endonrequest.h"
#include "app/programpictures.h"
#include "app/windowprompt.h"
#include "framework/application.h"

// Only the first character counts, in either case: "dnet" and "D" both give DeviceNet. An empty or
// unknown line gives 0, which means no bus.
std::uint8_t BusFromCommandLine(const std::string& commandLine) {
  if (commandLine.empty()) return 0;
  switch (commandLine.front()) {
    case 'd':
    case 'D': return TForm_FW_Download_Main::kDeviceNet;
    case 'c':
    case 'C': return TForm_FW_Download_Main::kCANopen;
    case 'u':
    case 'U': return TForm_FW_Download_Main::kQx24x;
    default: return 0;
  }
}

std::uint8_t AskForBus() {
  // The window frees itself when it closes (after ShowModal has returned).
  auto* select = new TForm_NetworkSelect(Application);
  select->AfterConstruction();
  const bool chosen = select->ShowModal() == mrOk;
  // Closing the window without OK gives 0, the same as no bus given.
  return chosen ? select->NetworkType() : 0;
}

int WinMain(const std::string& commandLine) {
  try {
    Application->SetTitle("Flashwright");
    programpictures::UseProgramIconForWindows();
    TWindowPrompt prompt;
    std::uint8_t bus = BusFromCommandLine(commandLine);
    if (bus == 0) bus = AskForBus();
    if (bus == 0) return 0;
    TForm_FW_Download_Main* main = nullptr;
    Application->CreateForm(main);
    // This must follow the main window's creation, since it fills a member of main.
    Application->CreateForm(main->AboutBox);
    main->SetMode(bus);
    // Kept alive over the main window for the whole of Run.
    const TEndOnRequest endOnRequest(*main);
    Application->Run();
  } catch (const std::exception& error) {
    Application->ShowException(error.what());
  }
  return 0;
}
