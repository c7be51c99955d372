// Another instance of the program opening a serial port: exits 0 when the
// port opened (and is closed again), 1 when it was refused as in use, 2 for
// any other failure. With "hold" after the path it keeps the port open,
// writes "open" to its standard output and waits to be ended.
#include <unistd.h>

#include <cstring>

#include "platform/lasterror.h"
#include "platform/serial.h"

int main(int argc, char** argv) {
  const bool hold = argc == 3 && std::strcmp(argv[2], "hold") == 0;
  if (argc != 2 && !hold) return 2;
  platform::SerialPort port;
  if (!port.Open(argv[1])) return platform::GetLastError() == platform::kErrorAccessDenied ? 1 : 2;
  if (hold) {
    if (write(STDOUT_FILENO, "open", 4) != 4) return 2;
    for (;;) pause();
  }
  return 0;
}
