// A QX241 driver library whose LoadDriver refuses, while its card would open:
// VRK_DNET must take the refusal as the binding's result.
#include <cstdint>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int LoadDriver() { return 0; }
EXPORT int UnloadDriver() { return 1; }
EXPORT int OpenCard(std::int32_t* card, std::int32_t, const void*) {
  *card = 0;
  return 1;
}
EXPORT int CloseCard(std::int32_t) { return 1; }
