// VRK_DNCN: the DeviceNet master over VRK_CAN, loaded by name as
// "VRK_DNCN.dll". The exports check their arguments and hand over to the
// card, scanlist, explicit and I/O engines.
#include <cstring>
#include <type_traits>

#include "can/client/canaccessclient.h"
#include "devicenet/dncn.h"
#include "devicenet/dnetapi.h"
#include "devicenet/vrk_dncn.h"
#include "platform/iochannel.h"
#include "platform/lasterror.h"

using dncn::Card;
using dncn::CardPtr;
using dncn::ConnectionPtr;

namespace {

// The version this layer reports at level 0 of DLL_Version and DLL_Version of the front-end; any
// higher level is answered by the CAN layer instead.
constexpr std::int32_t kVersionMajor = 1, kVersionMinor = 7;

// Node addresses run from 0 to one below dncn::kNodeCount, so a negative address and kNodeCount
// itself are both refused before any card is looked up.
bool ValidMac(std::int32_t mac) { return mac >= 0 && mac < dncn::kNodeCount; }

// Runs fn on the open card; 0 for a card number that is not open.
template <typename Fn>
int WithCard(std::int32_t card, Fn fn) {
  // The card is found once and this local reference is held until fn returns, so fn works on the
  // card that was open at the time of the lookup.
  CardPtr found = dncn::FindCard(card);
  // The bool from fn becomes the 1 or 0 that every export returns, and a card number that is not
  // open gives 0 without calling fn.
  return found != nullptr ? (fn(*found) ? 1 : 0) : 0;
}

// Runs fn on the card and the node at mac; a bad address is refused before NodeAt is reached, and
// an address with no node gives 0.
template <typename Fn>
int WithNode(std::int32_t card, std::int32_t mac, Fn fn) {
  if (!ValidMac(mac)) return 0;
  return WithCard(card, [&](Card& c) {
    dncn::Node* node = c.NodeAt(mac);
    return node != nullptr && fn(c, *node);
  });
}

// The shared path for every explicit request: the body holds the request bytes that follow the
// service code, and replyLength with reply travel to the explicit engine as one pair.
int Explicit(std::int32_t card, std::int32_t mac, std::uint8_t service, std::span<const std::uint8_t> body,
             std::uint16_t* replyLength, std::uint8_t* reply) {
  if (!ValidMac(mac)) return 0;
  return WithCard(card, [&](Card& c) {
    return dncn::ExplicitRequest(c, mac, service, body, {replyLength, reply});
  });
}

// On entry *length is the room in data; on return it holds the reply's length, which GetTyped
// compares with the size of its type. A null data buffer is allowed only with zero room.
int GetSingle(std::int32_t card, std::int32_t mac, std::int32_t cls, std::int32_t instance, std::int32_t attribute,
              std::uint16_t* length, std::uint8_t* data) {
  if (length == nullptr || (data == nullptr && *length > 0)) return 0;
  // Class, instance and attribute are each cut to one byte: class 0x101 goes out as 0x01.
  const std::uint8_t body[3] = {static_cast<std::uint8_t>(cls), static_cast<std::uint8_t>(instance),
                                static_cast<std::uint8_t>(attribute)};
  return Explicit(card, mac, dncn::kServiceGetSingle, body, length, data);
}

int SetSingle(std::int32_t card, std::int32_t mac, std::int32_t cls, std::int32_t instance, std::int32_t attribute,
              std::uint16_t length, const std::uint8_t* data) {
  // 253 value bytes after the 3 address bytes fill exactly the 256-byte body below.
  constexpr std::uint16_t kLongestValue = 253;
  if (length > kLongestValue || (data == nullptr && length > 0)) return 0;
  std::uint8_t body[3 + kLongestValue] = {static_cast<std::uint8_t>(cls), static_cast<std::uint8_t>(instance),
                                          static_cast<std::uint8_t>(attribute)};
  // memcpy is skipped for an empty value, so a null data pointer with length 0 is never read.
  if (length > 0) std::memcpy(body + 3, data, length);
  // The reply is read into a local buffer and dropped; the caller learns only success or failure.
  std::uint8_t reply[256];
  std::uint16_t replyLength = sizeof reply;
  // Only the address bytes and the value are sent: a 4-byte value gives a 7-byte body.
  return Explicit(card, mac, dncn::kServiceSetSingle, std::span(body, length + 3u), &replyLength, reply);
}

// Typed attributes travel as their little-endian bytes.
template <typename T>
int GetTyped(std::int32_t card, std::int32_t mac, std::int32_t cls, std::int32_t instance, std::int32_t attribute,
             T* value) {
  if (value == nullptr) return 0;
  std::uint8_t data[256];
  std::uint16_t length = sizeof data;
  // Only a reply of exactly sizeof(T) bytes succeeds: asking for a 2-byte INT from a 4-byte
  // attribute returns 0 and leaves *value as it was.
  if (GetSingle(card, mac, cls, instance, attribute, &length, data) == 0 || length != sizeof(T)) return 0;
  std::memcpy(value, data, sizeof(T));
  return 1;
}

template <typename T>
int SetTyped(std::int32_t card, std::int32_t mac, std::int32_t cls, std::int32_t instance, std::int32_t attribute,
             T value) {
  // The largest type used is 8 bytes, far below SetSingle's 253-byte limit, so that limit never
  // refuses a typed set.
  std::uint8_t data[sizeof(T)];
  std::memcpy(data, &value, sizeof(T));
  return SetSingle(card, mac, cls, instance, attribute, sizeof(T), data);
}

// Runs fn on an I/O connection whose slot lies from kSlotPoll up to lastSlot. The output calls
// stop at kSlotStrobe and the input call at kSlotCosCyclic.
template <typename Fn>
int WithIoSlot(std::int32_t card, std::int32_t mac, std::uint16_t slot, int lastSlot, Fn fn) {
  if (slot < dncn::kSlotPoll || slot > lastSlot) return 0;
  return WithNode(card, mac, [&](Card&, dncn::Node& node) {
    // A node slot with no connection gives 0 without calling fn.
    ConnectionPtr c = node.Slot(slot);
    return c != nullptr && fn(*c);
  });
}

// Like WithIoSlot, but takes any slot from 0 to one below kSlotCount. The slot is signed here, so
// a negative slot is refused too.
template <typename Fn>
int WithAnySlot(std::int32_t card, std::int32_t mac, std::int32_t slot, Fn fn) {
  if (slot < 0 || slot >= dncn::kSlotCount) return 0;
  return WithNode(card, mac, [&](Card&, dncn::Node& node) {
    ConnectionPtr c = node.Slot(slot);
    return c != nullptr && fn(*c);
  });
}

// The last detach closes every card still open, as UnloadDriver does, so that
// no card thread runs on into code that is going away. Made at the first
// open, after VRK_CAN and its driver were loaded: it is finalised before
// them, and the cards close while the layers below still stand.
struct CloseCardsAtDetach {
  ~CloseCardsAtDetach() { UnloadDriver(); }
};

// A function-local static is built on the first call only, so every later OpenCard finds it
// already made and adds no second close at detach.
void ArrangeCloseAtDetach() { static CloseCardsAtDetach closeAtDetach; }

}  // namespace

extern "C" {

// Binds the CAN access in its DeviceNet flavour and returns 1 whatever the binding did. OpenCard
// checks for the binding on its own account.
int LoadDriver() {
  canclient::BindCanAccess(canclient::Flavour::kDeviceNet);
  return 1;
}

// Tries every card number. A number that is not open makes CloseCard return 0, and that result is
// ignored, so the whole call always returns 1.
int UnloadDriver() {
  for (std::int32_t card = 0; card < dncn::kCardCount; ++card) CloseCard(card);
  return 1;
}

// *card is set to -1 before the settings are checked, so any failure with a non-null card pointer
// leaves -1 there.
int OpenCard(std::int32_t* card, std::int32_t interfaceType, const InterfaceSettings* settings) {
  if (card == nullptr) return 0;
  *card = -1;
  if (settings == nullptr) return 0;
  // A caller that skipped LoadDriver still reaches VRK_CAN.
  if (canclient::BoundEntryPointCount() == 0) LoadDriver();
  // The index is reserved before the CAN card opens, and every later failure gives it back, so a
  // failed open never holds on to an index.
  const int index = dncn::ReserveCardIndex();
  if (index < 0) return 0;
  std::int32_t canCard = -1;
  // If the CAN layer refuses, nothing else has been made yet, so only the index needs to be
  // released.
  if (canclient::OpenCard(&canCard, interfaceType, settings) == 0) {
    dncn::ReleaseCardIndex(index);
    return 0;
  }
  ArrangeCloseAtDetach();
  // The card keeps its own index, interface type and CAN card number, which CanCard() later hands
  // to each CAN call.
  auto opened = std::make_shared<Card>(index, interfaceType, canCard);
  if (!opened->Start()) {
    // Nothing of a half-opened card stays: its threads, slot and CAN card go.
    opened->Close();
    dncn::ReleaseCardIndex(index);
    return 0;
  }
  // The card is installed only after Start succeeds, so FindCard never returns a card whose start
  // failed.
  dncn::InstallCard(index, opened);
  *card = index;
  return 1;
}

int CloseCard(std::int32_t card) {
  // TakeCard removes the card from the table first, so calls that come in during Close no longer
  // find it. The index is released only after Close, so a new open cannot reuse the number while
  // the old card still runs.
  CardPtr closing = dncn::TakeCard(card);
  if (closing == nullptr) return 0;
  closing->Close();
  dncn::ReleaseCardIndex(card);
  return 1;
}

// Level 0 names this layer. A higher level n is asked of the CAN layer at level n-1, which needs
// an open card. The name buffer must hold at least 9 bytes for the level-0 answer.
int DLL_Name(std::int32_t card, std::int32_t level, char* name) {
  if (name == nullptr) return 0;
  if (level == 0) {
    std::strcpy(name, "VRK_DNCN");
    return 1;
  }
  CardPtr found = dncn::FindCard(card);
  return found != nullptr ? canclient::DLL_Name(found->CanCard(), level - 1, name) : 0;
}

// Versions follow the same level chain as DLL_Name: level 1 is the CAN layer's level 0.
int DLL_Version(std::int32_t card, std::int32_t level, std::int32_t* major, std::int32_t* minor) {
  if (major == nullptr || minor == nullptr) return 0;
  if (level == 0) {
    *major = kVersionMajor;
    *minor = kVersionMinor;
    return 1;
  }
  CardPtr found = dncn::FindCard(card);
  return found != nullptr ? canclient::DLL_Version(found->CanCard(), level - 1, major, minor) : 0;
}

int Hardware_Version(std::int32_t card, std::int32_t* major, std::int32_t* minor) {
  // Both versions come from the CAN card, and the CAN layer's nonzero result becomes 1.
  return WithCard(card, [&](Card& c) { return canclient::Hardware_Version(c.CanCard(), major, minor) != 0; });
}

int Firmware_Version(std::int32_t card, std::int32_t* major, std::int32_t* minor) {
  return WithCard(card, [&](Card& c) { return canclient::Firmware_Version(c.CanCard(), major, minor) != 0; });
}

int HardwareConfigurationWindow(InterfaceConfiguration* configuration) {
  // Needs no open card; the call goes straight to the CAN layer.
  return canclient::HardwareConfigurationWindow(configuration);
}

int SetBaud(std::int32_t card, std::int32_t bitRate) {
  return WithCard(card, [&](Card& c) {
    // The cached bitRate changes only after the CAN layer has accepted the new rate, so a refused
    // rate leaves the old value in place.
    if (canclient::CAN_SetBaud(c.CanCard(), static_cast<std::uint32_t>(bitRate)) == 0) return false;
    c.bitRate = bitRate;
    return true;
  });
}

int GetBaud(std::int32_t card, std::int32_t* bitRate) {
  if (bitRate == nullptr) return 0;
  return WithCard(card, [&](Card& c) {
    // A card that cannot tell its rate answers without writing one: the
    // caller's value stays as it was.
    auto rate = static_cast<std::uint32_t>(*bitRate);
    // rate starts as the caller's value, so a CAN layer that leaves it unwritten sends it back
    // unchanged.
    if (canclient::CAN_GetBaud(c.CanCard(), &rate) == 0) return false;
    *bitRate = static_cast<std::int32_t>(rate);
    return true;
  });
}

int SetMacID(std::int32_t card, std::int32_t mac) {
  if (!ValidMac(mac)) return 0;
  return WithCard(card, [&](Card& c) {
    // ownMac is stored before the CAN id is set, and CAN_SetId's result is ignored, so any valid
    // address on an open card returns 1.
    c.ownMac = static_cast<std::uint8_t>(mac);
    canclient::CAN_SetId(c.CanCard(), mac);
    return true;
  });
}

int GetMacID(std::int32_t card, std::uint8_t* mac) {
  if (mac == nullptr) return 0;
  return WithCard(card, [&](Card& c) {
    *mac = c.ownMac;
    return true;
  });
}

int SetOnline(std::int32_t card, std::int32_t on) {
  // Only exactly 1 means online; any other value, 2 included, takes the card offline.
  return WithCard(card, [&](Card& c) { return c.SetOnline(on == 1); });
}

int GetOnline(std::int32_t card, std::int32_t* online) {
  if (online == nullptr) return 0;
  return WithCard(card, [&](Card& c) {
    *online = c.IsOnline() ? 1 : 0;
    return true;
  });
}

int Dupicate_MacId_Check(std::int32_t card, std::int32_t mac, std::int32_t* found) {
  if (found == nullptr) return 0;
  return WithCard(card, [&](Card& c) {
    bool seen = false;
    // The address goes to ProbeDuplicate unchecked. *found is written even when the probe gets no
    // answer, as 0 in that case, and the return value tells whether it answered.
    const bool answered = c.ProbeDuplicate(mac, &seen);
    *found = seen ? 1 : 0;
    return answered;
  });
}

// Fails with kErrorDeviceNotConnected once the interface has vanished, which
// is how a caller that polls the nodes learns of it.
int NodeOnline(std::int32_t card, std::int32_t mac, std::int32_t* online) {
  if (online == nullptr || !ValidMac(mac)) return 0;
  return WithCard(card, [&](Card& c) {
    // The lost interface is checked before any node is read, so a vanished card never reports a
    // stale node state.
    if (c.InterfaceGone()) {
      platform::SetLastError(platform::kErrorDeviceNotConnected);
      return false;
    }
    dncn::Node* node = c.NodeAt(mac);
    *online = node != nullptr && node->connected ? 1 : 0;
    return true;
  });
}

int ReleaseAll(std::int32_t card) {
  return WithCard(card, [](Card& c) {
    // An offline card has nothing to release and still returns 1.
    if (c.IsOnline()) dncn::ReleaseAll(c);
    return true;
  });
}

// Each setter writes the card field and then calls SettingsChanged so that the card acts on it.
// Each getter returns the field as an int32.
#define DNCN_CARD_SETTING(setter, getter, field)                                         \
  int setter(std::int32_t card, std::int32_t value) {                                    \
    return WithCard(card, [&](Card& c) {                                                 \
      c.field = value;                                                                   \
      c.SettingsChanged();                                                               \
      return true;                                                                       \
    });                                                                                  \
  }                                                                                      \
  int getter(std::int32_t card, std::int32_t* value) {                                   \
    if (value == nullptr) return 0;                                                      \
    return WithCard(card, [&](Card& c) {                                                 \
      *value = static_cast<std::int32_t>(c.field);                                       \
      return true;                                                                       \
    });                                                                                  \
  }

// These four are the flags that StartScan and StopScan switch together.
DNCN_CARD_SETTING(SetExplicitActive, GetExplicitActive, explicitActive)
DNCN_CARD_SETTING(SetPollActive, GetPollActive, pollActive)
DNCN_CARD_SETTING(SetStrobeActive, GetStrobeActive, strobeActive)
DNCN_CARD_SETTING(SetCOSCyclicActive, GetCOSCyclicActive, cosActive)
#undef DNCN_CARD_SETTING

// The intervals answer for a slot whether or not a card is open in it.
#define DNCN_SLOT_INTERVAL(setter, getter, field)                                        \
  int setter(std::int32_t card, std::int32_t value) {                                    \
    dncn::SlotIntervals* intervals = dncn::IntervalsOf(card);                            \
    if (intervals == nullptr) return 0;                                                  \
    intervals->field = value;                                                            \
    if (CardPtr open = dncn::FindCard(card)) open->SettingsChanged();                    \
    return 1;                                                                            \
  }                                                                                      \
  int getter(std::int32_t card, std::int32_t* value) {                                   \
    dncn::SlotIntervals* intervals = dncn::IntervalsOf(card);                            \
    if (intervals == nullptr || value == nullptr) return 0;                              \
    *value = intervals->field;                                                           \
    return 1;                                                                            \
  }

DNCN_SLOT_INTERVAL(SetPollInterval, GetPollInterval, pollMs)
DNCN_SLOT_INTERVAL(SetStrobeInterval, GetStrobeInterval, strobeMs)
#undef DNCN_SLOT_INTERVAL

int StartScan(std::int32_t card) {
  return WithCard(card, [](Card& c) {
    // All four kinds are switched on with a single SettingsChanged, so the card never acts on a
    // partly changed set.
    c.explicitActive = c.pollActive = c.strobeActive = c.cosActive = true;
    c.SettingsChanged();
    return true;
  });
}

int StopScan(std::int32_t card) {
  return WithCard(card, [](Card& c) {
    // All four are switched off together, again with a single SettingsChanged.
    c.explicitActive = c.pollActive = c.strobeActive = c.cosActive = false;
    c.SettingsChanged();
    return true;
  });
}

int AddToScanlist(std::int32_t card, std::int32_t mac, std::uint8_t choice, const DnetScanlistEntry* entry) {
  if (entry == nullptr || !ValidMac(mac)) return 0;
  // The address is checked here; the scanlist engine gets the entry by reference.
  return WithCard(card, [&](Card& c) { return dncn::AddToScanlist(c, mac, choice, *entry); });
}

int RemoveFromScanlist(std::int32_t card, std::int32_t mac, std::uint8_t choice) {
  if (!ValidMac(mac)) return 0;
  return WithCard(card, [&](Card& c) { return dncn::RemoveFromScanlist(c, mac, choice); });
}

int GetConnectionSize(std::int32_t card, std::int32_t mac, std::uint16_t slot, std::uint16_t* produced,
                      std::uint16_t* consumed) {
  if (produced == nullptr || consumed == nullptr) return 0;
  *produced = *consumed = 0;
  return WithAnySlot(card, mac, slot, [&](dncn::Connection& c) {
    // The lock makes the produced and consumed sizes a pair read at one moment, even while the
    // engine changes them.
    std::lock_guard lock(c.mutex);
    *produced = c.producedSize;
    *consumed = c.consumedSize;
    return true;
  });
}

int Allocate(std::int32_t card, std::int32_t mac, std::uint8_t choice) {
  if (!ValidMac(mac)) return 0;
  // Waits for the allocation to finish rather than only queueing it.
  return WithCard(card, [&](Card& c) { return dncn::AllocateBlocking(c, mac, choice); });
}

int Release(std::int32_t card, std::int32_t mac, std::uint8_t choice) {
  if (!ValidMac(mac)) return 0;
  return WithCard(card, [&](Card& c) { return dncn::ReleaseSet(c, mac, choice); });
}

int Allocate_MS_Connection_Set(std::int32_t card, std::int32_t mac, std::uint8_t choice) {
  // GetMacID's result is ignored: for a card that is not open ownMac stays 0, and Explicit then
  // fails anyway at its card lookup.
  std::uint8_t ownMac = 0;
  GetMacID(card, &ownMac);
  // The Allocate body is class, instance 1, the choice byte and this card's own address; its reply
  // is dropped.
  const std::uint8_t body[4] = {dncn::kClassDeviceNet, 1, choice, ownMac};
  std::uint8_t reply[256];
  std::uint16_t length = sizeof reply;
  return Explicit(card, mac, dncn::kServiceAllocate, body, &length, reply);
}

int Release_MS_Connection_Set(std::int32_t card, std::int32_t mac, std::uint8_t choice) {
  // The Release body is the same as Allocate's without the own-address byte.
  const std::uint8_t body[3] = {dncn::kClassDeviceNet, 1, choice};
  std::uint8_t reply[256];
  std::uint16_t length = sizeof reply;
  return Explicit(card, mac, dncn::kServiceRelease, body, &length, reply);
}

int UCMM_CloseConnection(std::int32_t card, std::int32_t mac, std::uint16_t instance) {
  return WithNode(card, mac,
                  [&](Card& c, dncn::Node& node) { return dncn::CloseUcmmConnection(c, node, mac, instance); });
}

// The Reset service through the explicit request path: the data follow class
// and instance as any request's do.
int Reset(std::int32_t card, std::int32_t mac, std::int32_t cls, std::int32_t instance, std::uint16_t length,
          const std::uint8_t* data) {
  std::uint8_t reply[256];
  std::uint16_t replyLength = sizeof reply;
  // The class and instance are cut to one byte each, and the length check is left to
  // ExplicitService.
  return ExplicitService(card, mac, dncn::kServiceReset, static_cast<std::uint8_t>(cls),
                         static_cast<std::uint8_t>(instance), length, data, &replyLength, reply);
}

int ExplicitService(std::int32_t card, std::int32_t mac, std::uint8_t service, std::uint8_t objectClass,
                    std::uint8_t instance, std::uint16_t requestLength, const std::uint8_t* request,
                    std::uint16_t* replyLength, std::uint8_t* reply) {
  // 254 request bytes after class and instance fill exactly the 256-byte body below.
  constexpr std::uint16_t kLongestRequest = 254;
  if (requestLength > kLongestRequest || (request == nullptr && requestLength > 0)) return 0;
  // The reply rule is the same as GetSingle's: a null reply buffer is allowed only with zero room.
  if (replyLength == nullptr || (reply == nullptr && *replyLength > 0)) return 0;
  std::uint8_t body[2 + kLongestRequest] = {objectClass, instance};
  if (requestLength > 0) std::memcpy(body + 2, request, requestLength);
  // With requestLength 0 the body is just the 2 bytes of class and instance.
  return Explicit(card, mac, service, std::span(body, requestLength + 2u), replyLength, reply);
}

int GetAttribute(std::int32_t card, std::int32_t mac, std::int32_t objectClass, std::int32_t instance,
                 std::int32_t attribute, std::uint16_t* length, std::uint8_t* data) {
  return GetSingle(card, mac, objectClass, instance, attribute, length, data);
}

int SetAttribute(std::int32_t card, std::int32_t mac, std::int32_t objectClass, std::int32_t instance,
                 std::int32_t attribute, std::uint16_t length, const std::uint8_t* data) {
  return SetSingle(card, mac, objectClass, instance, attribute, length, data);
}

#define DNCN_TYPED_ATTRIBUTE(suffix, type)                                                                     \
  int GetAttribute_##suffix(std::int32_t card, std::int32_t mac, std::int32_t cls, std::int32_t instance,      \
                            std::int32_t attribute, type* value) {                                             \
    return GetTyped(card, mac, cls, instance, attribute, value);                                               \
  }                                                                                                            \
  int SetAttribute_##suffix(std::int32_t card, std::int32_t mac, std::int32_t cls, std::int32_t instance,      \
                            std::int32_t attribute, type value) {                                              \
    return SetTyped(card, mac, cls, instance, attribute, value);                                               \
  }

// The value sizes are 1, 1, 2, 2, 4, 4, then sizeof(float) and sizeof(double).
DNCN_TYPED_ATTRIBUTE(USINT, std::uint8_t)
DNCN_TYPED_ATTRIBUTE(SINT, std::int8_t)
DNCN_TYPED_ATTRIBUTE(UINT, std::uint16_t)
DNCN_TYPED_ATTRIBUTE(INT, std::int16_t)
DNCN_TYPED_ATTRIBUTE(UDINT, std::uint32_t)
DNCN_TYPED_ATTRIBUTE(DINT, std::int32_t)
DNCN_TYPED_ATTRIBUTE(REAL, float)
DNCN_TYPED_ATTRIBUTE(DOUBLE, double)
#undef DNCN_TYPED_ATTRIBUTE

int SetIOConsumeData(std::int32_t card, std::int32_t mac, std::uint16_t slot, std::uint16_t length,
                     const std::uint8_t* data) {
  // Only the poll and strobe slots take output.
  if (data == nullptr) return 0;
  return WithIoSlot(card, mac, slot, dncn::kSlotStrobe, [&](dncn::Connection& c) {
    std::lock_guard lock(c.mutex);
    // An empty output buffer, or any length but the connection's consumed size, fails: a
    // connection of 8 bytes refuses a write of 4.
    if (c.output.empty() || length != c.consumedSize) return false;
    std::memcpy(c.output.data(), data, length);
    return true;
  });
}

int GetIOConsumeData(std::int32_t card, std::int32_t mac, std::uint16_t slot, std::uint16_t length,
                     std::uint8_t* data) {
  if (data == nullptr) return 0;
  return WithIoSlot(card, mac, slot, dncn::kSlotStrobe, [&](dncn::Connection& c) {
    std::lock_guard lock(c.mutex);
    // Reads back the output buffer under the same size rule as SetIOConsumeData.
    if (c.output.empty() || length != c.consumedSize) return false;
    std::memcpy(data, c.output.data(), length);
    return true;
  });
}

int GetIOProduceData(std::int32_t card, std::int32_t mac, std::uint16_t slot, std::uint16_t length,
                     std::uint8_t* data) {
  if (data == nullptr) return 0;
  // Input may be read from any slot from poll through COS/cyclic.
  return WithIoSlot(card, mac, slot, dncn::kSlotCosCyclic, [&](dncn::Connection& c) {
    std::lock_guard lock(c.mutex);
    if (c.input.empty() || length != c.producedSize) return false;
    // The data are copied before the time-out test, so a timed-out connection still hands over its
    // last input while returning 0 with kDnetErrorIoTimedOut.
    std::memcpy(data, c.input.data(), length);
    if (c.timedOut) {
      platform::SetLastError(kDnetErrorIoTimedOut);
      return false;
    }
    return true;
  });
}

int CalculateResponseMaxMinAvg(std::int32_t card, std::int32_t mac, std::int32_t slot) {
  return WithAnySlot(card, mac, slot, [](dncn::Connection& c) {
    std::lock_guard lock(c.mutex);
    // Folds the latest response time into the maximum, minimum and average held in statistics.
    c.statistics.Fold(c.statistics.last);
    return true;
  });
}

int ResetConnectionCounters(std::int32_t card, std::int32_t mac, std::int32_t slot) {
  // Only the address and the card are checked for the result. The WithAnySlot result is dropped,
  // so a slot that is out of range or has no connection still returns 1.
  if (!ValidMac(mac) || dncn::FindCard(card) == nullptr) return 0;
  WithAnySlot(card, mac, slot, [](dncn::Connection& c) {
    std::lock_guard lock(c.mutex);
    // Only the counters are cleared here; the timing statistics are left to
    // Reset_NodeConnectionTimers.
    c.sentCount = c.receivedCount = 0;
    return true;
  });
  return 1;
}

int Reset_NodeConnectionTimers(std::int32_t card, std::int32_t mac, std::int32_t slot) {
  return WithAnySlot(card, mac, slot, [](dncn::Connection& c) {
    std::lock_guard lock(c.mutex);
    // Clears the timing statistics but leaves the sent and received counters as they are.
    c.statistics.Reset();
    return true;
  });
}

}  // extern "C"
