/*
 * Adapts the SST CAN 2.0A library to the CanBackend interface. The library is bound on the first
 * Open; every export is required, and binding also makes the library load its card driver. Each
 * open card occupies one of a fixed set of records, found by handle under recordsMutex. A record
 * keeps the bit rate set through Apply until going online uses it, and it keeps the caller's
 * receive event. Receive notification runs through a per-card thread: the library posts a thread
 * message to it, and the thread sets the event. RegisterReceiveEvent starts that thread, and Close
 * stops it before freeing the record.
 */
#include "can/sstbackend.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "can/lazylibrary.h"
#include "can/sstcan2a.h"
#include "platform/iochannel.h"
#include "platform/lasterror.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/threadmessage.h"

namespace {

using std::int32_t;
using std::uint16_t;
using std::uint32_t;

// The library posts this thread message after received frames.
constexpr uint32_t kReceiveMessage = 1025;
// Passed to C2A_SetEventNotificationInterval on every enabling RegisterReceiveEvent.
constexpr int32_t kNotificationIntervalMs = 10;
constexpr std::size_t kMessageLoopStack = 4096;
// StopMessageLoop waits this long at most for the loop thread, then closes its handle either way.
constexpr uint32_t kMessageLoopStopWaitMs = 1000;
// At most this many cards are open at once; Open fails with 0 when every record is in use.
constexpr std::size_t kRecordCount = 10;

struct Can2aApi {
  sstcan2a::CloseCard C2A_CloseCard;
  sstcan2a::Driver C2A_Driver;
  sstcan2a::FreeDriver C2A_FreeDriver;
  sstcan2a::GetBusStatus C2A_GetBusStatus;
  sstcan2a::GetCANCounters C2A_GetCANCounters;
  sstcan2a::GetCardStatus C2A_GetCardStatus;
  sstcan2a::GetModuleHeader C2A_GetModuleHeader;
  sstcan2a::LoadDriver C2A_LoadDriver;
  sstcan2a::ModifyFilter C2A_ModifyFilter;
  sstcan2a::Offline C2A_Offline;
  sstcan2a::Online C2A_Online;
  sstcan2a::OpenCard C2A_OpenCard;
  sstcan2a::RegisterEvent C2A_RegisterBusStatusEvent;
  sstcan2a::RegisterEvent C2A_RegisterReceiveEvent;
  sstcan2a::Receive C2A_Receive;
  sstcan2a::SetEventNotificationInterval C2A_SetEventNotificationInterval;
  sstcan2a::Send C2A_Send;
  sstcan2a::UnRegisterEvent C2A_UnRegisterBusStatusEvent;
  sstcan2a::UnRegisterEvent C2A_UnRegisterReceiveEvent;
  sstcan2a::VerifyCardHandle C2A_VerifyCardHandle;
  sstcan2a::Version C2A_Version;
};

Can2aApi api{};
LazyLibrary library("ssc2a32.dll");

// Binds one required entry point; false when the library lacks it.
template <typename Fn>
bool Require(platform::ModuleHandle module, const char* name, Fn& entry) {
  BindEntry(module, name, entry);
  return entry != nullptr;
}

// Every entry point is required, and the library must take its driver.
bool BindAll(platform::ModuleHandle module) {
  // The && chain stops at the first missing export, leaving the later entries unbound and the
  // result false.
  const bool bound =
      Require(module, "C2A_CloseCard", api.C2A_CloseCard) &&
      Require(module, "C2A_Driver", api.C2A_Driver) &&
      Require(module, "C2A_FreeDriver", api.C2A_FreeDriver) &&
      Require(module, "C2A_GetBusStatus", api.C2A_GetBusStatus) &&
      Require(module, "C2A_GetCANCounters", api.C2A_GetCANCounters) &&
      Require(module, "C2A_GetCardStatus", api.C2A_GetCardStatus) &&
      Require(module, "C2A_GetModuleHeader", api.C2A_GetModuleHeader) &&
      Require(module, "C2A_LoadDriver", api.C2A_LoadDriver) &&
      Require(module, "C2A_ModifyFilter", api.C2A_ModifyFilter) &&
      Require(module, "C2A_Offline", api.C2A_Offline) &&
      Require(module, "C2A_Online", api.C2A_Online) &&
      Require(module, "C2A_OpenCard", api.C2A_OpenCard) &&
      Require(module, "C2A_RegisterBusStatusEvent", api.C2A_RegisterBusStatusEvent) &&
      Require(module, "C2A_RegisterReceiveEvent", api.C2A_RegisterReceiveEvent) &&
      Require(module, "C2A_Receive", api.C2A_Receive) &&
      Require(module, "C2A_SetEventNotificationInterval", api.C2A_SetEventNotificationInterval) &&
      Require(module, "C2A_Send", api.C2A_Send) &&
      Require(module, "C2A_UnRegisterBusStatusEvent", api.C2A_UnRegisterBusStatusEvent) &&
      Require(module, "C2A_UnRegisterReceiveEvent", api.C2A_UnRegisterReceiveEvent) &&
      Require(module, "C2A_VerifyCardHandle", api.C2A_VerifyCardHandle) &&
      Require(module, "C2A_Version", api.C2A_Version);
  // The library's own LoadDriver must also succeed (nonzero) before the binding counts as done.
  return bound && api.C2A_LoadDriver("SSDN32.dll") != 0;
}

bool EnsureLoaded() { return library.Ensure(BindAll); }

// One open SST card, in the field order the records have always had.
struct CardRecord {
  // Set by Apply's kBaud and read only when the card goes online; while it is still 0, RateCode
  // maps it to kSstRateOther.
  uint32_t bitRate = 0;
  bool online = false;
  // FindRecord skips records without this flag, so the handle left in a freed record matches
  // nothing.
  bool inUse = false;
  int32_t handle = 0;
  // Filled by C2A_GetModuleHeader at Open; an Open whose header read fails gives the record back.
  SstModuleHeader header{};
  // The receive notification.
  std::atomic<platform::Handle> event{platform::kNullHandle};
  // Written by StopMessageLoop and read by the loop thread, hence atomic.
  std::atomic<bool> stop{false};
  platform::Handle loopThread = platform::kNullHandle;
  // The library posts receive messages to this thread id, as registered in RegisterReceiveEvent.
  uint32_t loopThreadId = 0;
};

std::array<CardRecord, kRecordCount> records;
std::mutex recordsMutex;  // taking and freeing records

// The caller must hold recordsMutex. This is a linear scan that returns the in-use record with
// that handle, or null.
CardRecord* FindRecord(int32_t handle) {
  for (CardRecord& record : records) {
    if (record.inUse && record.handle == handle) return &record;
  }
  return nullptr;
}

// Only the three listed rates have codes; for example, 1'000'000 maps to kSstRateOther.
int32_t RateCode(uint32_t bitRate) {
  switch (bitRate) {
    case 125'000: return kSstRate125k;
    case 250'000: return kSstRate250k;
    case 500'000: return kSstRate500k;
    default: return kSstRateOther;
  }
}

// Version words carry the major number in bits 8-15, the minor in bits 0-7.
int SplitVersion(sstcan2a::Version query, int32_t* major, int32_t* minor) {
  uint32_t version = 0;
  char text[kSstVersionTextSize] = {};
  // A failed query zeroes both outputs and returns 0; the text is read but not used.
  if (query(&version, text, kSstVersionTextSize) == 0) {
    *major = 0;
    *minor = 0;
    return 0;
  }
  *major = static_cast<int32_t>((version >> 8) & 0xFF);
  *minor = static_cast<int32_t>(version & 0xFF);
  // For example, a version word of 0x0203 gives major 2 and minor 3.
  return 1;
}

// Takes the thread's messages until the loop ends or the card stops it; each
// receive message sets the card's event.
uint32_t MessageLoop(CardRecord& record, platform::Handle ready) {
  platform::ThreadMessage message;
  platform::PeekMessage(&message, false);  // the queue exists from here on
  // Signalled only after the queue exists, so StartMessageLoop does not return before messages can
  // be posted to this thread.
  platform::SetEvent(ready);
  // The loop ends on a stop, or when GetMessage returns 0 or less. Stop is checked again after
  // waking so that StopMessageLoop's wake-up message ends the loop without setting the event.
  while (!record.stop.load() && platform::GetMessage(&message) > 0) {
    if (record.stop.load()) break;
    if (message.message != kReceiveMessage) continue;
    // The event is loaded for each message, so a new or cleared event from RegisterReceiveEvent
    // takes effect on the next message.
    if (platform::Handle event = record.event.load(); event != platform::kNullHandle) platform::SetEvent(event);
  }
  return 0;
}

bool StartMessageLoop(CardRecord& record) {
  // Manual reset and initially unset; the loop thread sets it once its queue exists.
  platform::Handle ready = platform::CreateEvent(true, false, nullptr);
  if (ready == platform::kNullHandle) return false;
  record.stop = false;
  // Captures the record by reference; records live in a static array, so the record outlives the
  // thread.
  record.loopThread = platform::CreateThread([&record, ready] { return MessageLoop(record, ready); },
                                             false, &record.loopThreadId, kMessageLoopStack);
  if (record.loopThread != platform::kNullHandle) {
    platform::SetThreadPriority(record.loopThread, platform::kThreadPriorityTimeCritical);
    // Waiting here keeps RegisterReceiveEvent from handing the library a thread id whose queue
    // does not exist yet.
    platform::WaitForSingleObject(ready, platform::kInfinite);
  }
  // The ready event is closed whether or not the thread started.
  platform::CloseHandle(ready);
  return record.loopThread != platform::kNullHandle;
}

void StopMessageLoop(CardRecord& record) {
  record.stop = true;
  // Stop is set and the library unregistered before the wake-up, so no further receive messages
  // reach a loop that is ending.
  api.C2A_UnRegisterReceiveEvent(record.handle);
  // Message 0 only wakes GetMessage, so that the loop sees the stop flag.
  platform::PostThreadMessage(record.loopThreadId, 0, 0, 0);
  platform::WaitForSingleObject(record.loopThread, kMessageLoopStopWaitMs);
  platform::CloseHandle(record.loopThread);
  record.loopThread = platform::kNullHandle;
  record.loopThreadId = 0;
}

// Leaves handle, header and thread fields as they are; clearing inUse is what frees the slot.
// Close stops the loop thread before calling this.
void FreeRecord(CardRecord& record) {
  record.bitRate = 0;
  record.online = false;
  record.inUse = false;
  record.event = platform::kNullHandle;
}

class SstBackend final : public CanBackend {
 public:
  int Open(int32_t, const InterfaceSettings& settings, int32_t* handle) override {
    if (!EnsureLoaded()) return 0;
    // Held through the whole open, so two concurrent Opens cannot take the same free record.
    std::lock_guard lock(recordsMutex);
    auto free = std::find_if(records.begin(), records.end(), [](auto& r) { return !r.inUse; });
    if (free == records.end()) return 0;
    char accessPoint[kAccessPointCapacity];
    // Copied into a local and terminated at its last byte, so the library always gets a terminated
    // string, even from a full settings field.
    std::memcpy(accessPoint, settings.AccessPoint, sizeof accessPoint);
    accessPoint[sizeof accessPoint - 1] = '\0';
    int32_t opened = 0;
    // On failure, nothing has been marked yet and the record stays free.
    if (api.C2A_OpenCard(&opened, accessPoint, 0, 15, 1) == 0) return 0;
    free->handle = opened;
    // Marked in use before the header read, so a failed read must free it again below.
    free->inUse = true;
    // A card whose header cannot be read is not kept open.
    if (api.C2A_GetModuleHeader(opened, &free->header) == 0) {
      api.C2A_CloseCard(opened);
      FreeRecord(*free);
      return 0;
    }
    *handle = opened;
    return 1;
  }

  int Close(int32_t handle) override {
    // Find takes and releases the mutex itself, so the loop thread is stopped without holding the
    // lock; the lock is taken only to free the record.
    CardRecord* record = Find(handle);
    if (record == nullptr) return 0;
    if (record->loopThread != platform::kNullHandle) StopMessageLoop(*record);
    std::lock_guard lock(recordsMutex);
    FreeRecord(*record);
    // The result of closing the card is the result of Close; the record is already freed either
    // way.
    return api.C2A_CloseCard(handle);
  }

  // The card's messages have no room for flags, and it is a CAN 2.0A card:
  // it sends data frames with standard identifiers only, and never one cut
  // down to another identifier.
  bool Carries(const CanMessage& frame) const override {
    return frame.Flags == 0 && frame.Id <= kCanMaxStandardId && CanBackend::Carries(frame);
  }

  int Transmit(int32_t handle, const CanMessage& frame) override {
    // Carries is checked here too, so an unsupported frame is refused even when the caller skipped
    // that check.
    if (Find(handle) == nullptr || !Carries(frame)) return 0;
    SstCanMessage message{};
    // Carries has already bounded the identifier by kCanMaxStandardId before it is narrowed to the
    // card's 16-bit field.
    message.Id = static_cast<uint16_t>(frame.Id);
    message.Length = frame.Length;
    std::copy_n(frame.Data, frame.Length, message.Data);
    // A failed send reports 0 through Refused, which may also set the last error.
    return api.C2A_Send(handle, &message) != 0 ? 1 : Refused(handle);
  }

  int Receive(int32_t handle, CanMessage* frame) override {
    if (Find(handle) == nullptr) return 0;
    SstCanMessage message{};
    // A length the data field cannot hold is not a frame: it is dropped, and
    // the frames behind it still come.
    do {
      // Only exactly 1 counts as a received message; any other result ends the call through
      // Refused.
      if (api.C2A_Receive(handle, &message) != 1) return Refused(handle);
    } while (message.Length > kCanMaxDataLength);
    *frame = CanMessage{};
    frame->Id = message.Id;
    frame->Flags = 0;
    frame->Length = message.Length;
    std::copy_n(message.Data, message.Length, frame->Data);
    frame->TimeStampLow = message.TimeStampLow;
    frame->TimeStampHigh = message.TimeStampHigh;
    return 1;
  }

  int RegisterReceiveEvent(int32_t handle, platform::Handle event, int32_t enable) override {
    CardRecord* record = Find(handle);
    if (record == nullptr) return 0;
    if (enable == 0) {
      // Cleared before unregistering, so the loop thread stops setting the old event. The thread
      // itself keeps running until Close.
      record->event = platform::kNullHandle;
      return api.C2A_UnRegisterReceiveEvent(handle);
    }
    // Stored before the thread starts, so the first receive message finds it. The thread is
    // started once and reused on later registrations.
    record->event = event;
    if (record->loopThread == platform::kNullHandle && !StartMessageLoop(*record)) return 0;
    api.C2A_RegisterReceiveEvent(handle, record->loopThreadId, kReceiveMessage, 0);
    // The registration's own result is ignored; the call reports the notification interval's
    // result.
    return api.C2A_SetEventNotificationInterval(handle, kNotificationIntervalMs);
  }

  // Writes nothing to the value; it only reports whether the handle is known.
  int Query(int32_t handle, CanQuery, uint32_t*) override { return Known(handle); }

  // kBaud is only stored and takes effect at the next kOnline with a nonzero value. kId always
  // fails. Every other setting is accepted and has no effect.
  int Apply(int32_t handle, CanSetting setting, uint32_t value) override {
    CardRecord* record = Find(handle);
    if (record == nullptr) return 0;
    switch (setting) {
      case CanSetting::kBaud:
        record->bitRate = value;
        return 1;
      case CanSetting::kOnline: return SetOnline(*record, value != 0);
      case CanSetting::kAddFilter: return api.C2A_ModifyFilter(handle, value, 1);
      case CanSetting::kRemoveFilter: return api.C2A_ModifyFilter(handle, value, 0);
      case CanSetting::kId: return 0;
      default: return 1;
    }
  }

  int GetMessageArbitration(int32_t handle, int32_t, uint32_t*) override { return Known(handle); }
  int SetMessageArbitration(int32_t handle, int32_t, uint32_t) override { return Known(handle); }
  int Reset(int32_t handle) override { return Known(handle); }
  // Both always fail, whatever the handle.
  int FirmwareUpgrade(int32_t) override { return 0; }
  int HardwareVersion(int32_t, int32_t*, int32_t*) override { return 0; }
  int FirmwareVersion(int32_t handle, int32_t* major, int32_t* minor) override {
    if (Find(handle) == nullptr) return 0;
    // The firmware version reported is the card driver's version, split by SplitVersion.
    return SplitVersion(api.C2A_Driver, major, minor);
  }
  int ErrorText(int32_t handle, char*) override { return Known(handle); }

  int DllName(int32_t level, char* name) override {
    // Writes into the caller's buffer, which must hold at least eight bytes. Any level but 0
    // writes "NULL" and returns 0.
    std::strcpy(name, level == 0 ? "SSC2A32" : "NULL");
    return level == 0 ? 1 : 0;
  }
  int DllVersion(int32_t level, int32_t* major, int32_t* minor) override {
    // Checks whether the library is loaded but does not load it, so this fails before the first
    // successful Open.
    if (level != 0 || !library.Loaded()) return 0;
    return SplitVersion(api.C2A_Version, major, minor);
  }

  // The card has no parameters; all four parameter calls always fail.
  int GetParameter(int32_t, uint16_t, ParameterWidth, uint32_t*) override { return 0; }
  int SetParameter(int32_t, uint16_t, ParameterWidth, uint32_t) override { return 0; }
  int GetParameterArray(int32_t, uint16_t, std::uint8_t*, std::uint8_t*) override { return 0; }
  int SetParameterArray(int32_t, uint16_t, uint32_t, const std::uint8_t*) override { return 0; }

 private:
  // Calls on a back-end whose library is not bound, or on a handle it did
  // not hand out, fail.
  static CardRecord* Find(int32_t handle) {
    // Until the library is loaded no handle is known, so every per-handle call fails.
    if (!library.Loaded()) return nullptr;
    std::lock_guard lock(recordsMutex);
    return FindRecord(handle);
  }
  static int Known(int32_t handle) { return Find(handle) != nullptr ? 1 : 0; }

  // No frame came or went. A card off its bus will pass none any more: its
  // interface is lost (the last error says so), which is no node dropping off.
  static int Refused(int32_t handle) {
    // Always returns 0; the last error is set only when the bus status can be read and shows
    // bus-off, and is left as it was otherwise.
    uint32_t status = 0;
    if (api.C2A_GetBusStatus(handle, &status) != 0 && (status & kSstBusOff) != 0) {
      platform::SetLastError(platform::kErrorDeviceNotConnected);
    }
    return 0;
  }

  static int SetOnline(CardRecord& record, bool on) {
    // Going online turns the stored rate into the card's code; for example, 250'000 becomes
    // kSstRate250k.
    const int result = on ? api.C2A_Online(record.handle, RateCode(record.bitRate), 0, 0)
                          : api.C2A_Offline(record.handle);
    // On failure the recorded online state stays unchanged.
    if (result == 0) return 0;
    record.online = on;
    return 1;
  }
};

}  // namespace

// Never destroyed: cards still open at unload are closed through it.
CanBackend& SstCan2aBackend() {
  // Created on the first call and shared by every later caller.
  static auto* backend = new SstBackend;
  return *backend;
}
