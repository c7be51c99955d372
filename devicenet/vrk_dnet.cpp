// VRK_DNET: the DeviceNet front-end, loaded by name as "VRK_DNET.dll". It
// keeps ten card slots, opens each with the back-end its interface type
// names, and forwards every DeviceNet call of the slot to that back-end with
// the back-end's card number. Configuration calls go to "VRK_DNET_CFG.dll".
#include <array>
#include <cstring>
#include <mutex>

#include "can/lazylibrary.h"
#include "devicenet/dnetapi.h"
#include "devicenet/dnetbackend.h"
#include "devicenet/vrk_dnet.h"
#include "platform/lasterror.h"

namespace {

// This layer's version, given at level 0; level 1 and up go to the slot's back-end.
constexpr std::int32_t kVersionMajor = 1, kVersionMinor = 3;
// Card numbers given to callers are the indexes 0 to 9 of these slots.
constexpr int kSlotCount = 10;

// A slot is free while inUse is 0 and opening is false. It is opening while an open runs, open
// once inUse is 1, and closing while inUse is 1 and closing is true.
struct DnetCardSlot {
  std::int32_t inUse = 0;
  std::int32_t interfaceType = 0;
  std::int32_t slotIndex = -1;
  // The card number the back-end returned, which Forward passes in place of the caller's card
  // number.
  std::int32_t backendCard = -1;
  // A copy of the configuration made at open, returned by GetInterfaceConfiguration.
  InterfaceConfiguration configuration{};
  // Set only when an open succeeds, so a slot with inUse 1 always has a back-end table.
  const DnetBackendApi* api = nullptr;
  bool opening = false;  // claimed by an OpenInterface still under way
  bool closing = false;  // a CloseCard of the card is under way
};

// Guards every field of slots. It is held only for bookkeeping and is dropped before each back-end
// call, so a slow back-end never blocks calls on the other cards.
std::mutex slotsMutex;
std::array<DnetCardSlot, kSlotCount> slots;

// A copy of the slot's back-end and card number taken under the lock, so the call made with it
// runs without the lock.
struct Route {
  const DnetBackendApi* api;
  std::int32_t backendCard;
};

bool RouteOf(std::int32_t card, Route* route) {
  if (card < 0 || card >= kSlotCount) return false;
  std::lock_guard lock(slotsMutex);
  const DnetCardSlot& slot = slots[card];
  // A slot that is opening still has inUse 0, and one that is closing is marked, so calls reach
  // neither.
  if (slot.inUse == 0 || slot.closing) return false;
  *route = {slot.api, slot.backendCard};
  return true;
}

// Claims the open card for its close: a second close of the same card on
// another thread fails at once rather than close, after the first, the
// back-end card (and free the slot) that an open made in the meantime.
bool ClaimForClose(std::int32_t card, Route* route) {
  if (card < 0 || card >= kSlotCount) return false;
  std::lock_guard lock(slotsMutex);
  DnetCardSlot& slot = slots[card];
  if (slot.inUse == 0 || slot.closing) return false;
  slot.closing = true;
  *route = {slot.api, slot.backendCard};
  return true;
}

template <typename Fn, typename... Args>
int Forward(std::int32_t card, Fn DnetBackendApi::*entry, Args... args) {
  Route route{};
  if (!RouteOf(card, &route)) return 0;
  // The entry is picked from the back-end's table through the member pointer; a back-end without
  // that entry gives 0.
  Fn fn = route.api->*entry;
  return fn != nullptr ? fn(route.backendCard, args...) : 0;
}

// Resetting to the defaults also clears opening and closing, so the slot can be taken again at
// once.
void FreeSlot(DnetCardSlot& slot) { slot = DnetCardSlot{}; }

// The configuration library, bound at the first call that needs it.
struct ConfigurationApi {
  // Each entry stays null until the library is bound; CallConfiguration and the hardware window
  // check for null before calling.
  int (*DeviceNetConfigurationWindow)(InterfaceConfiguration*, DeviceNetConfiguration*) = nullptr;
  int (*SST_DNSCAN_HardwareConfigurationWindow)(InterfaceConfiguration*) = nullptr;
  int (*VRK_QX241U_HardwareConfigurationWindow)(InterfaceConfiguration*) = nullptr;
  int (*VRK_QX241S_HardwareConfigurationWindow)(InterfaceConfiguration*) = nullptr;
  int (*SaveConfiguration)(const char*, InterfaceConfiguration*, DeviceNetConfiguration*) = nullptr;
  int (*ReadConfiguration)(const char*, InterfaceConfiguration*, DeviceNetConfiguration*) = nullptr;
  int (*GetInterfaceName)(std::int32_t, char*) = nullptr;
  int (*VersionInformationWindow)(std::int32_t) = nullptr;
};

LazyLibrary configurationLibrary("VRK_DNET_CFG.dll");
ConfigurationApi configuration;

const ConfigurationApi* Configuration() {
  // The binder runs inside Ensure; when the library cannot be loaded, every configuration call
  // returns 0.
  const bool loaded = configurationLibrary.Ensure([](platform::ModuleHandle module) {
    BindEntry(module, "DeviceNetConfigurationWindow", configuration.DeviceNetConfigurationWindow);
    BindEntry(module, "SST_DNSCAN_HardwareConfigurationWindow", configuration.SST_DNSCAN_HardwareConfigurationWindow);
    BindEntry(module, "VRK_QX241U_HardwareConfigurationWindow", configuration.VRK_QX241U_HardwareConfigurationWindow);
    BindEntry(module, "VRK_QX241S_HardwareConfigurationWindow", configuration.VRK_QX241S_HardwareConfigurationWindow);
    BindEntry(module, "SaveConfiguration", configuration.SaveConfiguration);
    BindEntry(module, "ReadConfiguration", configuration.ReadConfiguration);
    BindEntry(module, "GetInterfaceName", configuration.GetInterfaceName);
    BindEntry(module, "VersionInformationWindow", configuration.VersionInformationWindow);
  });
  return loaded ? &configuration : nullptr;
}

template <typename Fn, typename... Args>
int CallConfiguration(Fn ConfigurationApi::*entry, Args... args) {
  const ConfigurationApi* api = Configuration();
  // Gives 0 when the library is missing or lacks the entry.
  if (api == nullptr || api->*entry == nullptr) return 0;
  return (api->*entry)(args...);
}

}  // namespace

extern "C" {
#pragma GCC visibility push(default)

// Nothing is loaded here; each back-end is bound when a card opens with it.
int LoadDriver() { return 1; }
int UnloadDriver() { return 1; }

int OpenInterface(std::int32_t* card, const InterfaceConfiguration* cfg) {
  if (card == nullptr) return 0;
  *card = -1;
  if (cfg == nullptr) return 0;
  int index = -1;
  {
    // The slot is claimed under the lock, but the back-end open runs without it; the opening flag
    // keeps a second, concurrent open from taking the same slot.
    std::lock_guard lock(slotsMutex);
    for (int i = 0; i < kSlotCount && index < 0; ++i) {
      if (slots[i].inUse == 0 && !slots[i].opening) index = i;
    }
    if (index < 0) return 0;
    slots[index].opening = true;
  }
  // The back-end follows from the interface type; a type with no back-end, or one without
  // OpenCard, falls to the failure path below.
  const DnetBackendApi* api = BindBackend(BackendKindFor(cfg->InterfaceType));
  std::int32_t backendCard = -1;
  // The whole settings block goes down, reserved words and all.
  const int result = api != nullptr && api->OpenCard != nullptr
                         ? api->OpenCard(&backendCard, cfg->InterfaceType, SettingsOf(cfg))
                         : 0;
  std::lock_guard lock(slotsMutex);
  DnetCardSlot& slot = slots[index];
  // A failed open frees the claimed slot, clearing opening with it.
  if (result == 0) {
    FreeSlot(slot);
    return 0;
  }
  slot.inUse = 1;
  slot.opening = false;
  slot.interfaceType = cfg->InterfaceType;
  slot.slotIndex = index;
  slot.backendCard = backendCard;
  slot.configuration = *cfg;
  slot.api = api;
  *card = index;
  // The back-end's own nonzero result is handed back as it stands.
  return result;
}

int OpenCard(std::int32_t* card, std::int32_t interfaceType, const InterfaceSettings* settings) {
  if (card == nullptr) return 0;
  *card = -1;
  if (settings == nullptr) return 0;
  // Every field but the interface type and the settings block is left at zero in the stored
  // configuration.
  InterfaceConfiguration cfg{};
  cfg.InterfaceType = interfaceType;
  std::memcpy(SettingsOf(&cfg), settings, sizeof(InterfaceSettings));
  return OpenInterface(card, &cfg);
}

int CloseCard(std::int32_t card) {
  Route route{};
  // The claim marks the slot as closing under the lock, so the back-end close below runs without
  // it.
  if (!ClaimForClose(card, &route)) return 0;
  const int result = route.api->CloseCard != nullptr ? route.api->CloseCard(route.backendCard) : 0;
  std::lock_guard lock(slotsMutex);
  // A card its back-end would not close stays open.
  if (result != 0) {
    FreeSlot(slots[card]);
  } else {
    // The claim is undone, so the card can be used and closed again.
    slots[card].closing = false;
  }
  return result;
}

int CloseInterface(std::int32_t card) { return CloseCard(card); }

int GetInterfaceConfiguration(std::int32_t card, InterfaceConfiguration* out) {
  if (out == nullptr || card < 0 || card >= kSlotCount) return 0;
  std::lock_guard lock(slotsMutex);
  // Only inUse is tested, so a card that is closing still reports its configuration.
  if (slots[card].inUse == 0) return 0;
  *out = slots[card].configuration;
  return 1;
}

int DLL_Name(std::int32_t card, std::int32_t level, char* name) {
  if (name == nullptr) return 0;
  if (level == 0) {
    std::strcpy(name, "VRK_DNET");
    return 1;
  }
  // Level n goes to the back-end at level n-1: level 2 through VRK_DNCN reaches its CAN layer at
  // level 0.
  return Forward(card, &DnetBackendApi::DLL_Name, level - 1, name);
}

int DLL_Version(std::int32_t card, std::int32_t level, std::int32_t* major, std::int32_t* minor) {
  if (major == nullptr || minor == nullptr) return 0;
  if (level == 0) {
    *major = kVersionMajor;
    *minor = kVersionMinor;
    return 1;
  }
  return Forward(card, &DnetBackendApi::DLL_Version, level - 1, major, minor);
}

int HardwareConfigurationWindow(InterfaceConfiguration* cfg) {
  if (cfg == nullptr) return 0;
  const DnetBackendKind kind = BackendKindFor(cfg->InterfaceType);
  int bound = 0;
  // bound receives the result of the binding and is used as the answer when the configuration
  // library offers no window.
  const DnetBackendApi* backend = BindBackend(kind, &bound);
  if (backend == nullptr) return 0;
  // The configuration library's window, or the binding's result without it.
  const auto configurationWindow = [cfg, bound](int (*ConfigurationApi::*window)(InterfaceConfiguration*)) {
    const ConfigurationApi* api = Configuration();
    // Without the library, or without that window in it, the result of the binding is returned
    // instead.
    return api != nullptr && api->*window != nullptr ? (api->*window)(cfg) : bound;
  };
  switch (kind) {
    case DnetBackendKind::kQx241:
      return configurationWindow(&ConfigurationApi::VRK_QX241S_HardwareConfigurationWindow);
    case DnetBackendKind::kSstScanner:
      return configurationWindow(&ConfigurationApi::SST_DNSCAN_HardwareConfigurationWindow);
    case DnetBackendKind::kMaster:
      // The DeviceNet master back-end shows its own window; no configuration-library window is
      // used for it.
      return backend->HardwareConfigurationWindow != nullptr ? backend->HardwareConfigurationWindow(cfg) : 0;
  }
  // Any other back-end kind gets no window and 0.
  return 0;
}

int DeviceNetConfigurationWindow(InterfaceConfiguration* cfg, DeviceNetConfiguration* net) {
  return CallConfiguration(&ConfigurationApi::DeviceNetConfigurationWindow, cfg, net);
}
int SaveConfiguration(const char* baseKey, InterfaceConfiguration* cfg, DeviceNetConfiguration* net) {
  return CallConfiguration(&ConfigurationApi::SaveConfiguration, baseKey, cfg, net);
}
int ReadConfiguration(const char* baseKey, InterfaceConfiguration* cfg, DeviceNetConfiguration* net) {
  return CallConfiguration(&ConfigurationApi::ReadConfiguration, baseKey, cfg, net);
}
int GetInterfaceName(std::int32_t interfaceType, char* name) {
  return CallConfiguration(&ConfigurationApi::GetInterfaceName, interfaceType, name);
}
int VersionInformationWindow(std::int32_t card) {
  return CallConfiguration(&ConfigurationApi::VersionInformationWindow, card);
}

// Forwarders: the slot's back-end gets the call with its own card number.
#define DNET_UNPAREN(...) __VA_ARGS__
// The parameter list comes wrapped in parentheses so that its commas pass through as one macro
// argument, and DNET_UNPAREN unwraps it. The trailing arguments name what is forwarded after the
// card number.
#define DNET_FORWARD(name, params, ...) \
  int name(std::int32_t card, DNET_UNPAREN params) { return Forward(card, &DnetBackendApi::name, __VA_ARGS__); }
// For calls that take nothing but the card number, which leave no trailing arguments to forward.
#define DNET_FORWARD_CARD_ONLY(name) \
  int name(std::int32_t card) { return Forward(card, &DnetBackendApi::name); }

// Each of these checks nothing itself; argument checks are left to the back-end, and a card that
// is not open, or is closing, gives 0.
DNET_FORWARD(Hardware_Version, (std::int32_t* major, std::int32_t* minor), major, minor)
DNET_FORWARD(Firmware_Version, (std::int32_t* major, std::int32_t* minor), major, minor)
DNET_FORWARD(SetBaud, (std::int32_t bitRate), bitRate)
DNET_FORWARD(GetBaud, (std::int32_t* bitRate), bitRate)
DNET_FORWARD(SetMacID, (std::int32_t mac), mac)
DNET_FORWARD(GetMacID, (std::uint8_t* mac), mac)
DNET_FORWARD(SetOnline, (std::int32_t on), on)
DNET_FORWARD(GetOnline, (std::int32_t* online), online)
DNET_FORWARD(NodeOnline, (std::int32_t mac, std::int32_t* online), mac, online)
DNET_FORWARD_CARD_ONLY(ReleaseAll)
DNET_FORWARD(SetPollInterval, (std::int32_t ms), ms)
DNET_FORWARD(SetStrobeInterval, (std::int32_t ms), ms)
DNET_FORWARD(GetPollInterval, (std::int32_t* ms), ms)
DNET_FORWARD(GetStrobeInterval, (std::int32_t* ms), ms)
DNET_FORWARD(SetPollActive, (std::int32_t on), on)
DNET_FORWARD(SetStrobeActive, (std::int32_t on), on)
DNET_FORWARD(SetCOSCyclicActive, (std::int32_t on), on)
DNET_FORWARD(GetPollActive, (std::int32_t* on), on)
DNET_FORWARD(GetStrobeActive, (std::int32_t* on), on)
DNET_FORWARD(GetCOSCyclicActive, (std::int32_t* on), on)
DNET_FORWARD(AddToScanlist, (std::int32_t mac, std::uint8_t choice, const DnetScanlistEntry* entry), mac, choice,
             entry)
DNET_FORWARD(RemoveFromScanlist, (std::int32_t mac, std::uint8_t choice), mac, choice)
DNET_FORWARD_CARD_ONLY(StartScan)
DNET_FORWARD_CARD_ONLY(StopScan)
DNET_FORWARD(GetConnectionSize,
             (std::int32_t mac, std::uint16_t slot, std::uint16_t* produced, std::uint16_t* consumed), mac, slot,
             produced, consumed)
DNET_FORWARD(Allocate, (std::int32_t mac, std::uint8_t choice), mac, choice)
DNET_FORWARD(Release, (std::int32_t mac, std::uint8_t choice), mac, choice)
DNET_FORWARD(Allocate_MS_Connection_Set, (std::int32_t mac, std::uint8_t choice), mac, choice)
DNET_FORWARD(Release_MS_Connection_Set, (std::int32_t mac, std::uint8_t choice), mac, choice)
DNET_FORWARD(ExplicitService,
             (std::int32_t mac, std::uint8_t service, std::uint8_t objectClass, std::uint8_t instance,
              std::uint16_t requestLength, const std::uint8_t* request, std::uint16_t* replyLength,
              std::uint8_t* reply),
             mac, service, objectClass, instance, requestLength, request, replyLength, reply)
DNET_FORWARD(GetAttribute,
             (std::int32_t mac, std::int32_t objectClass, std::int32_t instance, std::int32_t attribute,
              std::uint16_t* length, std::uint8_t* data),
             mac, objectClass, instance, attribute, length, data)
DNET_FORWARD(SetAttribute,
             (std::int32_t mac, std::int32_t objectClass, std::int32_t instance, std::int32_t attribute,
              std::uint16_t length, const std::uint8_t* data),
             mac, objectClass, instance, attribute, length, data)
#define DNET_FORWARD_TYPED(suffix, type)                                                                        \
  DNET_FORWARD(GetAttribute_##suffix,                                                                          \
               (std::int32_t mac, std::int32_t cls, std::int32_t instance, std::int32_t attribute, type* value), \
               mac, cls, instance, attribute, value)                                                           \
  DNET_FORWARD(SetAttribute_##suffix,                                                                          \
               (std::int32_t mac, std::int32_t cls, std::int32_t instance, std::int32_t attribute, type value),  \
               mac, cls, instance, attribute, value)
DNET_FORWARD_TYPED(USINT, std::uint8_t)
DNET_FORWARD_TYPED(SINT, std::int8_t)
DNET_FORWARD_TYPED(UINT, std::uint16_t)
DNET_FORWARD_TYPED(INT, std::int16_t)
DNET_FORWARD_TYPED(UDINT, std::uint32_t)
DNET_FORWARD_TYPED(DINT, std::int32_t)
DNET_FORWARD_TYPED(REAL, float)
DNET_FORWARD_TYPED(DOUBLE, double)
DNET_FORWARD(SetIOConsumeData, (std::int32_t mac, std::uint16_t slot, std::uint16_t length, const std::uint8_t* data),
             mac, slot, length, data)
DNET_FORWARD(GetIOConsumeData, (std::int32_t mac, std::uint16_t slot, std::uint16_t length, std::uint8_t* data), mac,
             slot, length, data)
DNET_FORWARD(GetIOProduceData, (std::int32_t mac, std::uint16_t slot, std::uint16_t length, std::uint8_t* data), mac,
             slot, length, data)
DNET_FORWARD(CalculateResponseMaxMinAvg, (std::int32_t mac, std::int32_t slot), mac, slot)

#pragma GCC visibility pop
}  // extern "C"
