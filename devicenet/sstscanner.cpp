#include "devicenet/sstscanner.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <tuple>
#include <utility>

#include "devicenet/dnscan.h"
#include "devicenet/scannermemory.h"
#include "platform/clock.h"
#include "platform/handles.h"
#include "platform/iochannel.h"
#include "platform/lasterror.h"
#include "platform/module.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/threadmessage.h"

namespace {

using std::int32_t;
using std::uint16_t;
using std::uint8_t;

constexpr int kCardCount = 10;
constexpr int kNodeCount = 64;
constexpr std::uint32_t kExchangeWaitMs = 1000;
constexpr std::uint32_t kReplacePauseMs = 100;
constexpr uint8_t kChoiceExplicit = 0x01, kChoicePoll = 0x02, kChoiceStrobe = 0x04, kChoiceCosCyclic = 0x30;
constexpr int kSlotExplicit = 1, kSlotPoll = 2, kSlotStrobe = 3, kSlotCosCyclic = 4;

// The scanner library's calls, looked up in the library's own order; the
// adapter stops at the first one missing.
#define DNS_NAMES(X)                                                                                              \
  X(AddDevice) X(DeleteDevice) X(CloseCard) X(Driver) X(FreeDriver) X(GetBusStatus) X(GetClientEvent)            \
  X(GetClientStatus) X(GetDevice) X(GetDeviceEvent) X(GetDevicePath) X(GetDeviceStatus) X(GetModuleHeader)      \
  X(GetServerEvent) X(GetServerPath) X(GetServerStatus) X(InitializePathBuffer) X(IoActive) X(IoIdle)           \
  X(LoadDriver) X(Log) X(Offline) X(Online) X(OpenCard) X(ReadDeviceIo) X(ReadServerIo) X(ReceiveDeviceExplicit) \
  X(ReceiveServerExplicit) X(RegisterBusStatusEvent) X(RegisterClientEvent) X(RegisterDeviceEvent)              \
  X(RegisterServerEvent) X(SendDeviceExplicit) X(SendServerExplicit) X(SetAccessTimeout)                        \
  X(SetEventNotificationInterval) X(StartScan) X(StopScan) X(UnRegisterBusStatusEvent) X(UnRegisterClientEvent) \
  X(UnRegisterDeviceEvent) X(UnRegisterServerEvent) X(Version) X(WriteDeviceIo) X(WriteServerIo)

struct ScannerApi {
  DnsAddDeviceFn AddDevice;
  DnsDeleteDeviceFn DeleteDevice;
  DnsCardFn CloseCard;
  DnsVersionFn Driver;
  DnsBusStatusFn GetBusStatus;
  DnsGetDeviceFn GetDevice;
  DnsDeviceStatusFn GetDeviceStatus;
  DnsLoadDriverFn LoadDriver;
  DnsCardFn Offline;
  DnsOnlineFn Online;
  DnsOpenCardFn OpenCard;
  DnsDeviceIoFn ReadDeviceIo;
  DnsReceiveExplicitFn ReceiveDeviceExplicit;
  DnsRegisterDeviceEventFn RegisterDeviceEvent;
  DnsSendExplicitFn SendDeviceExplicit;
  DnsIntervalFn SetEventNotificationInterval;
  DnsCardFn StartScan;
  DnsCardFn StopScan;
  DnsVersionFn Version;
  DnsDeviceIoFn WriteDeviceIo;
};

ScannerApi dns{};
std::mutex bindMutex;
bool bound = false;

template <typename Fn>
void Assign(Fn& slot, void* entry) {
  slot = reinterpret_cast<Fn>(entry);
}
bool BindScannerLibraries() {
  std::lock_guard lock(bindMutex);
  if (bound) return true;
  platform::ModuleHandle scanner = platform::LoadLibrary("dnscan32.dll");
  if (scanner == nullptr || platform::LoadLibrary("dnerr32.dll") == nullptr) return false;
  std::array<void*, 45> entries{};
  const char* names[] = {
#define DNS_NAME(name) "DNS_" #name,
      DNS_NAMES(DNS_NAME)
#undef DNS_NAME
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i] = platform::GetProcAddress(scanner, names[i]);
    if (entries[i] == nullptr) return false;
  }
  auto entry = [&](const char* name) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (std::strcmp(names[i] + 4, name) == 0) return entries[i];
    }
    return static_cast<void*>(nullptr);
  };
#define DNS_USE(name) Assign(dns.name, entry(#name));
  DNS_USE(AddDevice) DNS_USE(DeleteDevice) DNS_USE(CloseCard) DNS_USE(Driver) DNS_USE(GetBusStatus)
  DNS_USE(GetDevice) DNS_USE(GetDeviceStatus) DNS_USE(LoadDriver) DNS_USE(Offline) DNS_USE(Online)
  DNS_USE(OpenCard) DNS_USE(ReadDeviceIo) DNS_USE(ReceiveDeviceExplicit) DNS_USE(RegisterDeviceEvent)
  DNS_USE(SendDeviceExplicit) DNS_USE(SetEventNotificationInterval) DNS_USE(StartScan) DNS_USE(StopScan)
  DNS_USE(Version) DNS_USE(WriteDeviceIo)
#undef DNS_USE
  bound = dns.LoadDriver("ssdn32.dll") != 0;
  return bound;
}

struct Node {
  DnsDevice record{};
  uint8_t wantedChoice = 0;
  uint16_t status = 0;
  int pollPlace = 0, strobePlace = 0, cosPlace = 0;  // 1 or 2; 0 = none
  // The buffers the record names: the explicit one, and per I/O place the
  // input and the output buffer.
  ScannerMemory::Buffer explicitBuffer;
  std::array<std::array<ScannerMemory::Buffer, 2>, 2> ioBuffers;
  platform::Handle event = platform::kNullHandle;
  // Held for one whole explicit exchange with the node. The event alone
  // cannot keep a second exchange out: the answer to the first sets it, and
  // wakes a waiting second caller, whose request could then take the first
  // caller's answer.
  platform::Handle exchangeLock = platform::kNullHandle;
  // When the scanner last let the device go (process milliseconds); it takes
  // the device again only after the replace pause has passed since.
  std::uint64_t deletedAtMs = 0;
  bool deleted = false;
};

// The status thread writes a node's status while the callers' threads read it.
void StoreStatus(Node& node, uint16_t status) { std::atomic_ref<uint16_t>(node.status).store(status); }
uint16_t LoadStatus(Node& node) { return std::atomic_ref<uint16_t>(node.status).load(); }

struct Card {
  int32_t inUse = 0;
  int32_t handle = -1;
  uint16_t mac = 0;
  uint16_t baudCode = 0;
  ScannerMemory memory;  // under nodesMutex
  platform::Handle threads[2] = {platform::kNullHandle, platform::kNullHandle};
  std::uint32_t threadIds[2] = {0, 0};
  std::array<Node, kNodeCount> nodes;
  // The status thread completes nodes while callers change the scanlist.
  std::mutex nodesMutex;
  // The caller put the scanner on its network and has not taken it off: a
  // bus status without the online bits then means the scanner has lost it.
  std::atomic<bool> wantedOnline{false};
  // A close ends the explicit exchanges under way and waits for them to
  // leave before it lets the node records go; none starts once it began.
  std::mutex exchangesMutex;
  std::condition_variable exchangesLeft;
  int exchanges = 0;  // under exchangesMutex
  std::atomic<bool> closing{false};
};

std::mutex cardsMutex;
// Made when a card is first looked for: making it writes all of its 70 KB,
// and a program that loads the library without using an SST card never does.
std::array<Card, kCardCount>& Cards() {
  static std::array<Card, kCardCount> cards;
  return cards;
}

Card* FindCard(int32_t handle) {
  std::lock_guard lock(cardsMutex);
  if (!bound) return nullptr;
  for (Card& card : Cards()) {
    if (card.inUse != 0 && card.handle == handle) return &card;
  }
  return nullptr;
}

Node* FindNode(int32_t handle, int32_t mac, Card** cardOut = nullptr) {
  Card* card = FindCard(handle);
  if (card == nullptr || mac < 0 || mac >= kNodeCount) return nullptr;
  if (cardOut != nullptr) *cardOut = card;
  return &card->nodes[static_cast<std::size_t>(mac)];
}

// ---------------------------------------------------------------- explicit

// Fails with kErrorDeviceNotConnected once the scanner, put on its network,
// no longer reports itself on it (or no longer answers at all), which is how
// callers tell a lost interface from a node dropped off.
bool BusLost(const Card& card) {
  if (!card.wantedOnline.load()) return false;
  uint16_t status = 0;
  if (dns.GetBusStatus(card.handle, &status) != 0 && (status & kDnsBusOnline) != 0) return false;
  platform::SetLastError(platform::kErrorDeviceNotConnected);
  return true;
}

// Holds a node's exchange lock for at most the wait of an exchange; a node
// without one (no explicit connection asked for) needs none.
class ExchangeLock {
 public:
  explicit ExchangeLock(platform::Handle lock) : lock_(lock) {
    if (lock_ == platform::kNullHandle) return;
    const std::uint32_t result = platform::WaitForSingleObject(lock_, kExchangeWaitMs);
    owned_ = result == platform::kWaitObject0 || result == platform::kWaitAbandoned0;
  }
  ~ExchangeLock() {
    if (owned_) platform::ReleaseMutex(lock_);
  }
  ExchangeLock(const ExchangeLock&) = delete;
  ExchangeLock& operator=(const ExchangeLock&) = delete;
  bool Held() const { return owned_ || lock_ == platform::kNullHandle; }

 private:
  platform::Handle lock_;
  bool owned_ = false;
};

// One explicit exchange under way on a card that is not closing; false, with
// kErrorOperationAborted, when the card is closing or another has its slot.
class ExchangeEntry {
 public:
  ExchangeEntry(Card& card, int32_t handle) : card_(card) {
    std::lock_guard lock(card.exchangesMutex);
    entered_ = !card.closing && FindCard(handle) == &card;
    if (entered_) ++card.exchanges;
  }
  ~ExchangeEntry() {
    if (!entered_) return;
    std::lock_guard lock(card_.exchangesMutex);
    if (--card_.exchanges == 0) card_.exchangesLeft.notify_all();
  }
  ExchangeEntry(const ExchangeEntry&) = delete;
  ExchangeEntry& operator=(const ExchangeEntry&) = delete;
  bool Entered() const { return entered_; }

 private:
  Card& card_;
  bool entered_ = false;
};

// The card closes: the exchange ends, whatever the node would answer.
bool Closing(const Card& card) {
  if (!card.closing.load()) return false;
  platform::SetLastError(platform::kErrorOperationAborted);
  return true;
}

int Exchange(Card& card, int32_t handle, int32_t mac, uint8_t service, uint16_t objectClass, uint16_t instance,
             uint16_t requestLength, const uint8_t* request, uint16_t* replyLength, uint8_t* reply) {
  const ExchangeEntry entry(card, handle);
  if (!entry.Entered()) {
    platform::SetLastError(platform::kErrorOperationAborted);
    return 0;
  }
  if (BusLost(card)) return 0;
  Node& node = card.nodes[static_cast<std::size_t>(mac)];
  const ExchangeLock exclusive(node.exchangeLock);
  if (Closing(card)) return 0;
  if (!exclusive.Held()) {
    platform::SetLastError(kDnetErrorPending);
    return 0;
  }
  const auto drain = [&] {
    uint8_t service_ = 0;
    uint8_t scratch[256];
    uint16_t length = sizeof scratch;
    dns.ReceiveDeviceExplicit(card.handle, static_cast<uint16_t>(mac), &service_, scratch, &length);
  };
  if (node.event != platform::kNullHandle) {
    if (platform::WaitForSingleObject(node.event, kExchangeWaitMs) != platform::kWaitObject0) {
      platform::SetLastError(kDnetErrorPending);
      return 0;
    }
    if (Closing(card)) return 0;
    platform::ResetEvent(node.event);
  }
  if (dns.SendDeviceExplicit(card.handle, static_cast<uint16_t>(mac), service, objectClass, instance, request,
                             requestLength) == 0) {
    if (node.event != platform::kNullHandle) platform::SetEvent(node.event);
    drain();
    BusLost(card);
    return 0;
  }
  if (node.event == platform::kNullHandle ||
      platform::WaitForSingleObject(node.event, kExchangeWaitMs) != platform::kWaitObject0) {
    if (node.event != platform::kNullHandle) platform::SetEvent(node.event);
    drain();
    if (!BusLost(card)) platform::SetLastError(kDnetErrorTimeout);
    return 0;
  }
  if (Closing(card)) return 0;
  uint8_t replyService = 0;
  uint8_t data[512];
  uint16_t length = sizeof data;
  if (dns.ReceiveDeviceExplicit(card.handle, static_cast<uint16_t>(mac), &replyService, data, &length) == 0) return 0;
  // The caller gets the answer's data, an error answer's status bytes too.
  const uint16_t capacity = *replyLength;
  const uint16_t copied = std::min(capacity, length);
  if (copied > 0) std::memcpy(reply, data, copied);
  *replyLength = length;
  if (length > capacity) {
    platform::SetLastError(DnetErrorTooMuchData(replyService));
    return 0;
  }
  if (replyService != (service | 0x80)) {
    platform::SetLastError(kDnetErrorResponse | (std::uint32_t{replyService} << 16) |
                           (std::uint32_t{length > 0 ? data[0] : uint8_t{0}} << 8) | (length > 1 ? data[1] : 0));
    return 0;
  }
  return 1;
}

// The longest request body a node is sent after its class and instance, and
// so the longest attribute value after its attribute number.
constexpr uint16_t kLongestRequest = 254;

int ExplicitOn(int32_t handle, int32_t mac, uint8_t service, uint16_t objectClass, uint16_t instance,
               uint16_t requestLength, const uint8_t* request, uint16_t* replyLength, uint8_t* reply) {
  Card* card = nullptr;
  if (FindNode(handle, mac, &card) == nullptr || replyLength == nullptr || requestLength > kLongestRequest) return 0;
  // The caller's buffers must be there for the bytes it says they hold.
  if ((request == nullptr && requestLength > 0) || (reply == nullptr && *replyLength > 0)) return 0;
  return Exchange(*card, handle, mac, service, objectClass, instance, requestLength, request, replyLength, reply);
}

int GetAttributeOf(int32_t handle, int32_t mac, int32_t cls, int32_t instance, int32_t attribute, uint16_t* length,
                   uint8_t* data) {
  const uint8_t request = static_cast<uint8_t>(attribute);
  return ExplicitOn(handle, mac, 0x0E, static_cast<uint16_t>(cls), static_cast<uint16_t>(instance), 1, &request,
                    length, data);
}

int SetAttributeOf(int32_t handle, int32_t mac, int32_t cls, int32_t instance, int32_t attribute, uint16_t length,
                   const uint8_t* data) {
  uint8_t request[kLongestRequest];
  if (length >= kLongestRequest || (length > 0 && data == nullptr)) return 0;
  request[0] = static_cast<uint8_t>(attribute);
  if (length > 0) std::memcpy(request + 1, data, length);
  uint8_t reply[64];
  uint16_t replyLength = sizeof reply;
  return ExplicitOn(handle, mac, 0x10, static_cast<uint16_t>(cls), static_cast<uint16_t>(instance),
                    static_cast<uint16_t>(length + 1), request, &replyLength, reply);
}

// A typed attribute travels in little-endian byte order and must come back at
// exactly its size.
template <typename T>
int GetTyped(int32_t handle, int32_t mac, int32_t cls, int32_t instance, int32_t attribute, T* value) {
  if (value == nullptr) return 0;
  uint8_t data[sizeof(T)];
  uint16_t length = sizeof data;
  if (GetAttributeOf(handle, mac, cls, instance, attribute, &length, data) == 0) return 0;
  if (length != sizeof(T)) return 0;
  std::memcpy(value, data, sizeof(T));
  return 1;
}

template <typename T>
int SetTyped(int32_t handle, int32_t mac, int32_t cls, int32_t instance, int32_t attribute, T value) {
  uint8_t data[sizeof(T)];
  std::memcpy(data, &value, sizeof(T));
  return SetAttributeOf(handle, mac, cls, instance, attribute, sizeof data, data);
}

// ------------------------------------------------------- threads and status

// The record's fields of an I/O place (1 or 2).
struct IoPlace {
  uint16_t& value;
  uint16_t& inputSize;
  uint16_t& inputOffset;
  uint16_t& outputSize;
  uint16_t& outputOffset;
};

IoPlace FieldsOf(DnsDevice& r, int place) {
  if (place == 1) return {r.Io1Value, r.Io1InputSize, r.Io1InputOffset, r.Io1OutputSize, r.Io1OutputOffset};
  return {r.Io2Value, r.Io2InputSize, r.Io2InputOffset, r.Io2OutputSize, r.Io2OutputOffset};
}

// The first I/O place none of the node's connections occupies.
int FreePlace(const Node& node) {
  for (int place : {1, 2}) {
    if (node.pollPlace != place && node.strobePlace != place && node.cosPlace != place) return place;
  }
  return 0;
}

// The two I/O places trade their connections, with their fields and buffers.
void SwapPlaces(Node& node) {
  const IoPlace first = FieldsOf(node.record, 1);
  const IoPlace second = FieldsOf(node.record, 2);
  std::swap(first.value, second.value);
  std::swap(first.inputSize, second.inputSize);
  std::swap(first.inputOffset, second.inputOffset);
  std::swap(first.outputSize, second.outputSize);
  std::swap(first.outputOffset, second.outputOffset);
  std::swap(node.ioBuffers[0], node.ioBuffers[1]);
  for (int* place : {&node.pollPlace, &node.strobePlace, &node.cosPlace}) {
    if (*place != 0) *place = 3 - *place;
  }
}

// Puts the connections where the scanner reads them from: the poll one in the
// first place, a bit-strobe one after it, a change-of-state/cyclic one last;
// the first place is never empty while the second is held.
void ArrangePlaces(Node& node) {
  for (const int place : {node.pollPlace, node.strobePlace, node.cosPlace}) {
    if (place == 0) continue;
    if (place == 2) SwapPlaces(node);
    return;
  }
}

// Lays the sizes into the I/O place with buffers for them; false when the
// scanner's memory has no room.
bool SizePlace(Card& card, Node& node, int place, uint16_t input, uint16_t output) {
  auto& buffers = node.ioBuffers[static_cast<std::size_t>(place - 1)];
  if (!card.memory.Reserve(buffers[0], input, ScannerMemory::Kind::kIo) ||
      !card.memory.Reserve(buffers[1], output, ScannerMemory::Kind::kIo)) {
    return false;
  }
  const IoPlace fields = FieldsOf(node.record, place);
  fields.inputSize = input;
  fields.inputOffset = buffers[0].offset;
  fields.outputSize = output;
  fields.outputOffset = buffers[1].offset;
  return true;
}

// The connection leaves its I/O place, and its buffers go back.
void ClearPlace(Card& card, Node& node, int& place) {
  if (place == 0) return;
  for (ScannerMemory::Buffer& buffer : node.ioBuffers[static_cast<std::size_t>(place - 1)]) card.memory.Release(buffer);
  const IoPlace fields = FieldsOf(node.record, place);
  fields.value = fields.inputSize = fields.inputOffset = fields.outputSize = fields.outputOffset = 0;
  place = 0;
}

uint16_t ReadSize(Card& card, int32_t mac, int32_t instance, int32_t attribute) {
  uint16_t size = 0;
  return GetTyped(card.handle, mac, 5, instance, attribute, &size) != 0 ? size : 0;
}

std::uint64_t NowMs() { return static_cast<std::uint64_t>(platform::ProcessTime() / std::chrono::milliseconds(1)); }

// Deletes the scanner's device; a device the scanner does not hold counts as
// deleted. The pause the scanner needs before it takes the device again is
// kept by AddDevice, so a removal that adds nothing back costs no wait.
bool DeleteDevice(Card& card, int32_t mac) {
  if (dns.DeleteDevice(card.handle, static_cast<uint16_t>(mac)) == 0 && platform::GetLastError() != kDnsErrorNoDevice) {
    return false;
  }
  Node& node = card.nodes[static_cast<std::size_t>(mac)];
  node.deletedAtMs = NowMs();
  node.deleted = true;
  return true;
}

// Hands the node's record to the scanner, once the replace pause since its
// last deletion has passed.
int AddDevice(Card& card, Node& node) {
  const std::uint64_t dueMs = node.deletedAtMs + kReplacePauseMs;
  if (const std::uint64_t nowMs = NowMs(); node.deleted && nowMs < dueMs) {
    platform::Sleep(static_cast<std::uint32_t>(dueMs - nowMs));
  }
  return dns.AddDevice(card.handle, &node.record);
}

// A node that came up with only its explicit connection gets the I/O sizes
// it reports, its buffers and the wanted connection set.
void CompleteNode(Card& card, int32_t mac) {
  Node& node = card.nodes[static_cast<std::size_t>(mac)];
  DnsDevice record{};
  if (dns.GetDevice(card.handle, static_cast<uint16_t>(mac), &record) == 0) return;
  if ((record.AllocationChoice & 0xFF) != kChoiceExplicit || node.wantedChoice == kChoiceExplicit) return;
  const uint8_t request[2] = {static_cast<uint8_t>(node.wantedChoice & ~kChoiceExplicit),
                              static_cast<uint8_t>(card.mac)};
  uint8_t reply[16];
  uint16_t replyLength = sizeof reply;
  Exchange(card, card.handle, mac, 0x4B, 3, 1, 2, request, &replyLength, reply);
  // Without room for its buffers the node stays as it is; the others are
  // still served.
  if (node.pollPlace != 0 &&
      !SizePlace(card, node, node.pollPlace, ReadSize(card, mac, 2, 7), ReadSize(card, mac, 2, 8))) {
    return;
  }
  for (auto [place, instance, strobe] : {std::tuple{node.strobePlace, 3, true}, std::tuple{node.cosPlace, 4, false}}) {
    if (place == 0) continue;
    const uint16_t output = strobe ? uint16_t{1} : FieldsOf(node.record, place).outputSize;
    if (!SizePlace(card, node, place, ReadSize(card, mac, instance, 7), output)) return;
  }
  node.record.AllocationChoice = node.wantedChoice;
  if (!DeleteDevice(card, mac)) return;  // this node stays as it is; the others are still served
  AddDevice(card, node);
}

std::uint32_t ExplicitAnswerLoop(Card* card) {
  platform::ThreadMessage message;
  while (platform::GetMessage(&message) > 0) {
    const auto mac = static_cast<std::size_t>(message.lParam & 0xFF);
    if (message.message != kDnsMessageExplicit || mac >= kNodeCount) continue;
    if (card->nodes[mac].event != platform::kNullHandle) platform::SetEvent(card->nodes[mac].event);
  }
  return 0;
}

std::uint32_t StatusLoop(Card* card) {
  platform::ThreadMessage message;
  while (platform::GetMessage(&message) > 0) {
    const auto mac = static_cast<int32_t>(message.lParam & 0xFF);
    if (message.message != kDnsMessageStatus || mac >= kNodeCount) continue;
    std::lock_guard lock(card->nodesMutex);
    StoreStatus(card->nodes[static_cast<std::size_t>(mac)], static_cast<uint16_t>(message.wParam));
    if ((message.wParam & 0xFF) == kDnsDeviceActive) CompleteNode(*card, mac);
  }
  return 0;
}

bool StartThreads(Card& card) {
  const platform::ThreadFunction loops[2] = {[c = &card] { return ExplicitAnswerLoop(c); },
                                              [c = &card] { return StatusLoop(c); }};
  for (int i = 0; i < 2; ++i) {
    // Each loop makes its queue before its id is handed out.
    platform::Handle started = platform::CreateEvent(true, false, nullptr);
    card.threads[i] = platform::CreateThread(
        [loop = loops[i], started] {
          platform::ThreadMessage peek;
          platform::PeekMessage(&peek, false);
          platform::SetEvent(started);
          return loop();
        },
        false, &card.threadIds[i], 4096);
    if (card.threads[i] == platform::kNullHandle) {
      platform::CloseHandle(started);
      return false;
    }
    if (i == 0) platform::SetThreadPriority(card.threads[i], platform::kThreadPriorityTimeCritical);
    platform::WaitForSingleObject(started, platform::kInfinite);
    platform::CloseHandle(started);
  }
  return true;
}

void StopThreads(Card& card) {
  for (int i = 0; i < 2; ++i) {
    if (card.threads[i] == platform::kNullHandle) continue;
    platform::PostThreadMessage(card.threadIds[i], platform::kQuitMessage, 0, 0);
    platform::WaitForSingleObject(card.threads[i], platform::kInfinite);
    platform::CloseHandle(card.threads[i]);
    card.threads[i] = platform::kNullHandle;
    card.threadIds[i] = 0;
  }
}

void ResetNodes(Card& card) {
  card.memory.Clear();
  for (int mac = 0; mac < kNodeCount; ++mac) {
    Node& node = card.nodes[static_cast<std::size_t>(mac)];
    for (platform::Handle handle : {node.event, node.exchangeLock}) {
      if (handle != platform::kNullHandle) platform::CloseHandle(handle);
    }
    node = Node{};
    node.record.MacId = static_cast<uint16_t>(mac);
  }
}

// ------------------------------------------------------------ served calls

int ScannerOpen(int32_t* handle, int32_t, const InterfaceSettings* settings) {
  if (handle == nullptr || settings == nullptr) return 0;
  // The caller's field may fill all of its bytes; the scanner is handed a
  // name that ends inside it.
  char accessPoint[kAccessPointCapacity];
  std::memcpy(accessPoint, settings->AccessPoint, sizeof accessPoint);
  accessPoint[sizeof accessPoint - 1] = '\0';
  int32_t scannerCard = -1;
  if (dns.OpenCard(&scannerCard, accessPoint) == 0) return 0;
  Card* card = nullptr;
  {
    std::lock_guard lock(cardsMutex);
    for (Card& candidate : Cards()) {
      if (candidate.inUse == 0) {
        card = &candidate;
        break;
      }
    }
    if (card == nullptr) {
      dns.CloseCard(scannerCard);
      return 0;
    }
    card->inUse = 1;
    card->handle = scannerCard;
  }
  ResetNodes(*card);
  card->wantedOnline = false;
  card->closing = false;
  // An open that fails gives the scanner card and the adapter card back: the
  // front-end keeps no slot for it, so nothing would ever close them.
  const auto abandon = [&] {
    StopThreads(*card);
    dns.CloseCard(scannerCard);
    std::lock_guard lock(cardsMutex);
    card->inUse = 0;
    card->handle = -1;
    return 0;
  };
  if (!StartThreads(*card)) return abandon();
  const int result = dns.SetEventNotificationInterval(scannerCard, 10);
  if (result == 0) return abandon();
  *handle = scannerCard;
  return result;
}

// Wakes the exchanges under way, which find the card closing, and waits for
// them to leave. Each of their own waits is bounded, so this one is too.
void EndExchanges(Card& card) {
  {
    std::lock_guard lock(card.exchangesMutex);
    card.closing = true;
  }
  {
    std::lock_guard lock(card.nodesMutex);
    for (const Node& node : card.nodes) {
      if (node.event != platform::kNullHandle) platform::SetEvent(node.event);
    }
  }
  std::unique_lock lock(card.exchangesMutex);
  card.exchangesLeft.wait(lock, [&] { return card.exchanges == 0; });
}

int ScannerClose(int32_t handle) {
  Card* card = FindCard(handle);
  if (card == nullptr) return 0;
  EndExchanges(*card);
  dns.StopScan(handle);
  dns.Offline(handle);
  if (dns.CloseCard(handle) == 0) {
    card->closing = false;  // the card stays open, and serves exchanges again
    return 0;
  }
  StopThreads(*card);
  ResetNodes(*card);
  std::lock_guard lock(cardsMutex);
  card->inUse = 0;
  card->handle = -1;
  return 1;
}

int VersionParts(DnsVersionFn fn, int32_t* major, int32_t* minor) {
  std::uint32_t version = 0;
  if (fn(&version) == 0) return 0;
  *major = static_cast<int32_t>((version >> 8) & 0xFF);
  *minor = static_cast<int32_t>(version & 0xFF);
  return 1;
}

int ScannerDllName(int32_t handle, int32_t level, char* name) {
  if (FindCard(handle) == nullptr || level != 0) return 0;
  std::strcpy(name, "DNSCAN32");
  return 1;
}

int ScannerDllVersion(int32_t handle, int32_t level, int32_t* major, int32_t* minor) {
  if (FindCard(handle) == nullptr || level != 0) return 0;
  return VersionParts(dns.Version, major, minor);
}

int ScannerFirmwareVersion(int32_t handle, int32_t* major, int32_t* minor) {
  if (FindCard(handle) == nullptr || major == nullptr || minor == nullptr) return 0;
  return VersionParts(dns.Driver, major, minor);
}

constexpr int32_t kBitRates[] = {125000, 250000, 500000};

int ScannerSetBaud(int32_t handle, int32_t bitRate) {
  Card* card = FindCard(handle);
  if (card == nullptr) return 0;
  for (uint16_t code = 0; code < 3; ++code) {
    if (kBitRates[code] == bitRate) {
      card->baudCode = code;
      return 1;
    }
  }
  return 0;
}

int ScannerGetBaud(int32_t handle, int32_t* bitRate) {
  Card* card = FindCard(handle);
  if (card == nullptr || bitRate == nullptr) return 0;
  *bitRate = card->baudCode < 3 ? kBitRates[card->baudCode] : 0;
  return *bitRate != 0 ? 1 : 0;
}

int ScannerSetMacID(int32_t handle, int32_t mac) {
  Card* card = FindCard(handle);
  if (card == nullptr || mac < 0 || mac >= kNodeCount) return 0;
  card->mac = static_cast<uint16_t>(mac);
  return 1;
}

int ScannerGetMacID(int32_t handle, uint8_t* mac) {
  Card* card = FindCard(handle);
  if (card == nullptr || mac == nullptr) return 0;
  *mac = static_cast<uint8_t>(card->mac);
  return 1;
}

int ScannerSetOnline(int32_t handle, int32_t on) {
  Card* card = FindCard(handle);
  if (card == nullptr) return 0;
  if (on == 0) {
    card->wantedOnline = false;
    return dns.Offline(handle);
  }
  const int result = dns.Online(handle, card->mac, card->baudCode);
  card->wantedOnline = result != 0;
  return result;
}

int ScannerGetOnline(int32_t handle, int32_t* online) {
  uint16_t status = 0;
  if (FindCard(handle) == nullptr || online == nullptr || dns.GetBusStatus(handle, &status) == 0) return 0;
  *online = (status & kDnsBusOnline) != 0 ? 1 : 0;
  return 1;
}

int ScannerNodeOnline(int32_t handle, int32_t mac, int32_t* online) {
  Card* card = nullptr;
  Node* node = FindNode(handle, mac, &card);
  if (node == nullptr || online == nullptr || BusLost(*card)) return 0;
  *online = (LoadStatus(*node) & 0xFF) == kDnsDeviceActive ? 1 : 0;
  return 1;
}

// The node no longer wants the connections of the choice, which give their
// buffers back.
void ForgetConnections(Card& card, Node& node, uint8_t choice) {
  node.wantedChoice = static_cast<uint8_t>(node.wantedChoice & ~choice);
  StoreStatus(node, 0);
  if ((choice & kChoiceExplicit) != 0) {
    card.memory.Release(node.explicitBuffer);
    node.record.ExplicitSize = node.record.ExplicitOffset = 0;
  }
  if ((choice & kChoicePoll) != 0) ClearPlace(card, node, node.pollPlace);
  if ((choice & kChoiceStrobe) != 0) ClearPlace(card, node, node.strobePlace);
  if ((choice & kChoiceCosCyclic) != 0) ClearPlace(card, node, node.cosPlace);
  ArrangePlaces(node);
}

// Every device the scanner lets go loses its connections here as well, so
// that no connection size, and no count of a node's I/O connections, answers
// for a device the scanner no longer holds.
int ScannerReleaseAll(int32_t handle) {
  Card* card = FindCard(handle);
  if (card == nullptr) return 0;
  std::lock_guard lock(card->nodesMutex);
  for (int32_t mac = 0; mac < kNodeCount; ++mac) {
    if (DeleteDevice(*card, mac)) ForgetConnections(*card, card->nodes[static_cast<std::size_t>(mac)], 0xFF);
  }
  return 1;
}

int ScannerStartScan(int32_t handle) { return FindCard(handle) != nullptr ? dns.StartScan(handle) : 0; }
int ScannerStopScan(int32_t handle) { return FindCard(handle) != nullptr ? dns.StopScan(handle) : 0; }

// Lays the wanted connections into the node's device record, with buffers
// for them; sizesKnown turns false when some I/O size must still be read from
// the node once it is up. A connection the node has keeps its place, and a
// buffer it holds stays when large enough. False when the scanner's memory
// has no room.
bool PlaceConnections(Card& card, Node& node, uint8_t choice, const DnetScanlistEntry& entry, bool* sizesKnown) {
  *sizesKnown = true;
  if ((choice & kChoiceExplicit) != 0) {
    uint16_t size = std::max(entry.ExplicitProducedSize, entry.ExplicitConsumedSize);
    if (size == 0) size = 32;
    if (!card.memory.Reserve(node.explicitBuffer, size, ScannerMemory::Kind::kExplicit)) return false;
    node.record.ExplicitSize = size;
    node.record.ExplicitOffset = node.explicitBuffer.offset;
  }
  // An I/O connection of the choice takes its place with its value, and its
  // sizes when the entry gives them.
  const auto place = [&](int& placeOf, uint16_t value, uint16_t input, uint16_t output, bool sized) {
    if (placeOf == 0) placeOf = FreePlace(node);
    FieldsOf(node.record, placeOf).value = value;
    if (!sized || input == 0) *sizesKnown = false;
    return !sized || SizePlace(card, node, placeOf, input, output);
  };
  if ((choice & kChoicePoll) != 0 &&
      !place(node.pollPlace, entry.PollTimerReload, entry.SstPollSize1, entry.SstPollSize2,
             entry.SstPollSize1 != 0 || entry.SstPollSize2 != 0)) {
    return false;
  }
  if ((choice & kChoiceStrobe) != 0 && !place(node.strobePlace, 0, entry.SstStrobeInputSize, 1, true)) return false;
  if ((choice & kChoiceCosCyclic) != 0) {
    if (!place(node.cosPlace, entry.CosCyclicPacketRate, entry.SstCosCyclicInputSize, 0, true)) return false;
    node.record.CosCyclicValue = entry.SstCosCyclicValue;
  }
  ArrangePlaces(node);
  return true;
}

bool Registered(int result) { return result != 0 || platform::GetLastError() == kDnsErrorAlreadyRegistered; }

int ScannerAddToScanlist(int32_t handle, int32_t mac, uint8_t choice, const DnetScanlistEntry* entry) {
  Card* card = nullptr;
  Node* node = FindNode(handle, mac, &card);
  if (node == nullptr || entry == nullptr) return 0;
  std::lock_guard lock(card->nodesMutex);
  const uint8_t wanted = static_cast<uint8_t>(node->wantedChoice | choice);
  const int ioCount = ((wanted & kChoicePoll) != 0) + ((wanted & kChoiceStrobe) != 0) + ((wanted & kChoiceCosCyclic) != 0);
  if (ioCount > 2 || (wanted & kChoiceCosCyclic) == kChoiceCosCyclic) return 0;
  DnsDevice current{};
  if (dns.GetDevice(handle, static_cast<uint16_t>(mac), &current) != 0 && (current.AllocationChoice & 0xFF) != wanted) {
    if (!DeleteDevice(*card, mac)) return 0;
  }
  bool sizesKnown = true;
  if (!PlaceConnections(*card, *node, choice, *entry, &sizesKnown)) {
    platform::SetLastError(platform::kErrorNotEnoughMemory);
    return 0;
  }
  node->wantedChoice = wanted;
  node->record.AllocationChoice = sizesKnown ? wanted : kChoiceExplicit;
  if (AddDevice(*card, *node) == 0) return 0;
  const auto macId = static_cast<uint16_t>(mac);
  if (!Registered(dns.RegisterDeviceEvent(handle, macId, kDnsEventStatus, card->threadIds[1], kDnsMessageStatus))) {
    return 0;
  }
  if ((choice & kChoiceExplicit) != 0) {
    if (node->event == platform::kNullHandle) {
      char name[80];
      std::snprintf(name, sizeof name, "SST_DNSCAN_EventExplicitCard%ldNode%hdConn%d", static_cast<long>(handle),
                    static_cast<short>(mac), 0);
      // Signalled while no exchange with the node is running.
      node->event = platform::CreateEvent(true, true, name);
      node->exchangeLock = platform::CreateMutex(false, nullptr);
    }
    if (!Registered(
            dns.RegisterDeviceEvent(handle, macId, kDnsEventExplicit, card->threadIds[0], kDnsMessageExplicit))) {
      return 0;
    }
  }
  return 1;
}

int ScannerRemoveFromScanlist(int32_t handle, int32_t mac, uint8_t choice) {
  Card* card = nullptr;
  Node* node = FindNode(handle, mac, &card);
  if (node == nullptr) return 0;
  std::lock_guard lock(card->nodesMutex);
  DnsDevice current{};
  if (dns.GetDevice(handle, static_cast<uint16_t>(mac), &current) != 0) {
    if (!DeleteDevice(*card, mac)) return 0;
  }
  ForgetConnections(*card, *node, choice);
  if (node->wantedChoice == 0) return 1;
  node->record.AllocationChoice = node->wantedChoice;
  return AddDevice(*card, *node);
}

int ScannerGetConnectionSize(int32_t handle, int32_t mac, uint16_t slot, uint16_t* produced, uint16_t* consumed) {
  Card* card = nullptr;
  Node* node = FindNode(handle, mac, &card);
  if (node == nullptr || produced == nullptr || consumed == nullptr) return 0;
  std::lock_guard lock(card->nodesMutex);
  const DnsDevice& r = node->record;
  int place = 0;
  switch (slot) {
    case kSlotExplicit:
      if ((node->wantedChoice & kChoiceExplicit) == 0) return 0;
      *produced = *consumed = r.ExplicitSize;
      return 1;
    case kSlotPoll: place = node->pollPlace; break;
    case kSlotStrobe: place = node->strobePlace; break;
    case kSlotCosCyclic: place = node->cosPlace; break;
    default: return 0;
  }
  if (place == 0) return 0;
  *produced = place == 1 ? r.Io1InputSize : r.Io2InputSize;
  *consumed = place == 1 ? r.Io1OutputSize : r.Io2OutputSize;
  return 1;
}

bool DeviceActive(int32_t handle, int32_t mac) {
  uint16_t status = 0;
  return dns.GetDeviceStatus(handle, static_cast<uint16_t>(mac), &status) != 0 && (status & 0xFF) == kDnsDeviceActive;
}

int ScannerSetIOConsumeData(int32_t handle, int32_t mac, uint16_t slot, uint16_t length, const uint8_t* data) {
  if (FindNode(handle, mac) == nullptr || slot < kSlotPoll || slot > kSlotCosCyclic || !DeviceActive(handle, mac)) {
    return 0;
  }
  return dns.WriteDeviceIo(handle, static_cast<uint16_t>(mac), slot, const_cast<uint8_t*>(data), length);
}

int ScannerGetIOConsumeData(int32_t handle, int32_t mac, uint16_t slot, uint16_t length, uint8_t* data) {
  if (FindNode(handle, mac) == nullptr || slot < kSlotPoll || slot > kSlotCosCyclic) return 0;
  return dns.ReadDeviceIo(handle, static_cast<uint16_t>(mac), slot, data, length);
}

int ScannerGetIOProduceData(int32_t handle, int32_t mac, uint16_t slot, uint16_t length, uint8_t* data) {
  if (!DeviceActive(handle, mac)) return 0;
  return ScannerGetIOConsumeData(handle, mac, slot, length, data);
}

int ScannerExplicitService(int32_t handle, int32_t mac, uint8_t service, uint8_t cls, uint8_t instance,
                           uint16_t requestLength, const uint8_t* request, uint16_t* replyLength, uint8_t* reply) {
  return ExplicitOn(handle, mac, service, cls, instance, requestLength, request, replyLength, reply);
}

int ConnectionSetService(int32_t handle, int32_t mac, uint8_t service, uint8_t choice) {
  Card* card = FindCard(handle);
  if (card == nullptr) return 0;
  const uint8_t request[2] = {choice, static_cast<uint8_t>(card->mac)};
  uint8_t reply[16];
  uint16_t replyLength = sizeof reply;
  return ExplicitOn(handle, mac, service, 3, 1, service == 0x4B ? 2 : 1, request, &replyLength, reply);
}

int ScannerAllocateSet(int32_t handle, int32_t mac, uint8_t choice) { return ConnectionSetService(handle, mac, 0x4B, choice); }
int ScannerReleaseSet(int32_t handle, int32_t mac, uint8_t choice) { return ConnectionSetService(handle, mac, 0x4C, choice); }

DnetBackendApi MakeTable() {
  DnetBackendApi api;
  api.OpenCard = ScannerOpen;
  api.CloseCard = ScannerClose;
  api.DLL_Name = ScannerDllName;
  api.DLL_Version = ScannerDllVersion;
  api.Firmware_Version = ScannerFirmwareVersion;
  api.SetBaud = ScannerSetBaud;
  api.GetBaud = ScannerGetBaud;
  api.SetMacID = ScannerSetMacID;
  api.GetMacID = ScannerGetMacID;
  api.SetOnline = ScannerSetOnline;
  api.GetOnline = ScannerGetOnline;
  api.NodeOnline = ScannerNodeOnline;
  api.ReleaseAll = ScannerReleaseAll;
  api.StartScan = ScannerStartScan;
  api.StopScan = ScannerStopScan;
  api.AddToScanlist = ScannerAddToScanlist;
  api.RemoveFromScanlist = ScannerRemoveFromScanlist;
  api.GetConnectionSize = ScannerGetConnectionSize;
  api.SetIOConsumeData = ScannerSetIOConsumeData;
  api.GetIOConsumeData = ScannerGetIOConsumeData;
  api.GetIOProduceData = ScannerGetIOProduceData;
  api.ExplicitService = ScannerExplicitService;
  api.Allocate_MS_Connection_Set = ScannerAllocateSet;
  api.Release_MS_Connection_Set = ScannerReleaseSet;
  api.GetAttribute = GetAttributeOf;
  api.SetAttribute = SetAttributeOf;
#define DNS_TYPED(suffix, type)              \
  api.GetAttribute_##suffix = GetTyped<type>; \
  api.SetAttribute_##suffix = SetTyped<type>;
  DNS_TYPED(USINT, uint8_t) DNS_TYPED(SINT, std::int8_t) DNS_TYPED(UINT, uint16_t) DNS_TYPED(INT, std::int16_t)
  DNS_TYPED(UDINT, std::uint32_t) DNS_TYPED(DINT, int32_t) DNS_TYPED(REAL, float) DNS_TYPED(DOUBLE, double)
#undef DNS_TYPED
  return api;
}

}  // namespace

const DnetBackendApi* BindSstScanner() {
  static const DnetBackendApi table = MakeTable();
  if (!BindScannerLibraries()) {
    platform::SetLastError(platform::kErrorModNotFound);
    return nullptr;
  }
  return &table;
}
