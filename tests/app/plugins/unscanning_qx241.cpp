// A QX241 driver library whose card opens and goes online but whose scan will
// not start. It serves one card at a time, so an open that finds its card
// still open fails.
#include <cstdint>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
bool cardOpen = false;
}

EXPORT int LoadDriver() { return 1; }
EXPORT int UnloadDriver() { return 1; }
EXPORT int OpenCard(std::int32_t* card, std::int32_t, const void*) {
  if (cardOpen) return 0;
  cardOpen = true;
  *card = 0;
  return 1;
}
EXPORT int CloseCard(std::int32_t) {
  cardOpen = false;
  return 1;
}
EXPORT int SetMacID(std::int32_t, std::int32_t) { return 1; }
EXPORT int SetBaud(std::int32_t, std::int32_t) { return 1; }
EXPORT int SetOnline(std::int32_t, std::int32_t) { return 1; }
EXPORT int StartScan(std::int32_t) { return 0; }
EXPORT int StopScan(std::int32_t) { return 1; }
