/*
 * Drives a CAN interface over USB. Open picks a device by its instance text and claims it in a
 * library-wide set. It then opens the device and its read and write pipes, registers a handle and
 * creates named read and write events. A time-critical thread reads packets from the read pipe,
 * decodes them for the current time stamp mode and queues them for Receive. Transmit writes one
 * packet per frame, one caller at a time; commands, queries and firmware transfers go as control
 * requests on the device itself. Close stops the thread, closes everything and frees the claim.
 */
#include "drivers/usblink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/clock.h"
#include "platform/handles.h"
#include "platform/iochannel.h"
#include "platform/lasterror.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace drivers {
namespace {

bool Fail(std::uint32_t code) {
  platform::SetLastError(code);
  return false;
}

// Little-endian: the bytes 01 02 03 04 give 0x04030201.
std::uint32_t ReadU32(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

// The devices this library drives: each has one link at a time, and the
// library drives no more than its limit.
class OpenDevices {
 public:
  // Both tests run under one lock, so two opens of the same path cannot both pass, and neither can
  // two opens racing for the last free place.
  bool Claim(const std::string& path, int limit) {
    std::lock_guard lock(mutex_);
    if (paths_.contains(path) || int(paths_.size()) >= limit) return false;
    paths_.insert(path);
    return true;
  }
  bool HasRoom(int limit) {
    std::lock_guard lock(mutex_);
    return int(paths_.size()) < limit;
  }
  // Erasing a path that is not held does nothing.
  void Release(const std::string& path) {
    std::lock_guard lock(mutex_);
    paths_.erase(path);
  }

 private:
  std::mutex mutex_;
  std::set<std::string> paths_;
};

OpenDevices& LibraryDevices() {
  // Never destroyed: the library's card table closes the cards still open
  // when the library is finalised, which may come after this table.
  static auto* devices = new OpenDevices;
  return *devices;
}

std::string ChooseDevice(const UsbLinkOptions& options) {
  const std::vector<std::string> paths = platform::EnumerateUsbDevices(options.deviceClass);
  // An access point of "1" takes the first device enumerated. Any other value must match a
  // device's instance text exactly. An empty result makes Open fail.
  if (options.accessPoint == "1") return paths.empty() ? "" : paths.front();
  const auto found = std::find_if(paths.begin(), paths.end(), [&](const std::string& path) {
    return UsbInstanceText(path) == options.accessPoint;
  });
  return found == paths.end() ? "" : *found;
}

// Arguments that travel as little-endian bytes after the command code.
std::vector<std::uint8_t> CommandBytes(std::uint8_t code, std::span<const std::uint8_t> arguments,
                                       std::size_t minimumSize) {
  // The code comes first, then the arguments, then zero bytes up to minimumSize. Example: a code
  // with two arguments and a minimum of 5 gives 5 bytes, the last two zero.
  std::vector<std::uint8_t> bytes = {code};
  bytes.insert(bytes.end(), arguments.begin(), arguments.end());
  if (bytes.size() < minimumSize) bytes.resize(minimumSize, 0);
  return bytes;
}

std::vector<std::uint8_t> SectorAddress(std::uint8_t code, std::uint8_t sector,
                                        std::uint32_t address) {
  // Only the low three bytes of the address travel. Example: 0x123456 goes as 56 34 12.
  return {code, sector, std::uint8_t(address), std::uint8_t(address >> 8),
          std::uint8_t(address >> 16)};
}

}  // namespace

std::size_t UsbReadPacketSize(int timeStampMode) {
  // Each time stamp word adds 4 bytes. Mode 2 reads kUsbPacketSize+8 bytes, and modes outside 0..2
  // are clamped.
  return kUsbPacketSize + 4 * std::size_t(std::clamp(timeStampMode, 0, 2));
}

bool DecodeUsbPacket(std::span<const std::uint8_t> packet, int timeStampMode, CanMessage* frame) {
  // A packet whose size does not match the mode is refused, so a short or oversized read is
  // dropped rather than misread.
  if (timeStampMode < 0 || timeStampMode > 2 || packet.size() != UsbReadPacketSize(timeStampMode))
    return false;
  *frame = CanMessage{};
  frame->Id = ReadU32(&packet[0]);
  frame->Flags = packet[4];
  // Length is capped at kMaxDataLength, yet all kMaxDataLength data bytes are copied whatever
  // Length says.
  frame->Length = std::min(packet[5], kMaxDataLength);
  std::copy_n(&packet[6], kMaxDataLength, frame->Data);
  // The time stamp words follow the fixed part of the packet: the low word first, then the high
  // word in mode 2.
  if (timeStampMode >= 1) frame->TimeStampLow = ReadU32(&packet[kUsbPacketSize]);
  if (timeStampMode == 2) frame->TimeStampHigh = ReadU32(&packet[kUsbPacketSize + 4]);
  return true;
}

bool TakeUsbAnswer(const CommandChannel::Query& query, std::span<const std::uint8_t> answer,
                   std::vector<std::uint8_t>* value) {
  // Only a value of the size the command answers counts.
  if (answer.size() < query.minValueSize || answer.size() > query.maxValueSize)
    return Fail(query.misfitError);
  // The whole answer becomes the value; nothing is stripped from it.
  value->assign(answer.begin(), answer.end());
  return true;
}

std::string UsbInstanceText(const std::string& devicePath) {
  // Takes the text after the first '#' that follows "pid", skipping leading underscores, up to the
  // next '#'. Example: "usb#vid_1&pid_2#__7#tail" gives "7". A path without these marks gives "".
  const std::size_t pid = devicePath.find("pid");
  if (pid == std::string::npos) return "";
  std::size_t start = devicePath.find('#', pid);
  if (start == std::string::npos) return "";
  start = devicePath.find_first_not_of('_', start + 1);
  if (start == std::string::npos) return "";
  const std::size_t end = devicePath.find('#', start);
  return devicePath.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool ListUsbDevices(const platform::Guid& deviceClass, std::uint32_t* count,
                    std::uint32_t capacity, char* buffer) {
  if (count == nullptr || (buffer == nullptr && capacity > 0))
    return Fail(platform::kErrorInvalidParameter);
  // On entry *count limits how many names are written; on return it holds how many were. Names go
  // into buffer one after another, each ending in a NUL.
  const std::uint32_t wanted = *count;
  *count = 0;
  std::vector<std::string> paths;
  if (!platform::FindUsbDevices(deviceClass, &paths)) return false;
  if (capacity > 0) buffer[0] = '\0';
  std::size_t used = 0;
  for (const std::string& path : paths) {
    if (*count == wanted) break;
    const std::string text = UsbInstanceText(path);
    // Each name needs its length plus one byte. Example: capacity 6 holds "7" (2 bytes) and "12"
    // (3 bytes); a third name "9" would need 7 bytes and fails with kErrorMoreData, with *count
    // left at 2.
    if (used + text.size() + 1 > capacity) return Fail(platform::kErrorMoreData);
    std::memcpy(buffer + used, text.c_str(), text.size() + 1);
    used += text.size() + 1;
    ++*count;
  }
  return true;
}

std::shared_ptr<UsbLink> UsbLink::Open(const UsbLinkOptions& options) {
  const std::string path = ChooseDevice(options);
  // The claim comes before anything is opened, so a device already linked, or a full library, is
  // refused at once.
  if (path.empty() || !LibraryDevices().Claim(path, options.maxOpenDevices)) {
    Fail(kErrorUsbDeviceOpen);
    return nullptr;
  }
  std::shared_ptr<UsbLink> link(new UsbLink);
  // Set before Start so that Close frees the claim even when Start fails partway.
  link->devicePath_ = path;
  if (!link->Start(options, path)) {
    // The code is saved first because Close may overwrite the last error.
    const std::uint32_t code = platform::GetLastError();
    link->Close();
    platform::SetLastError(code);
    return nullptr;
  }
  return link;
}

bool UsbLink::HasFreeRecord(int maxOpenDevices) { return LibraryDevices().HasRoom(maxOpenDevices); }

// Close returns at once if the link is already closed.
UsbLink::~UsbLink() { Close(); }

bool UsbLink::Start(const UsbLinkOptions& options, const std::string& devicePath) {
  device_ = std::make_shared<platform::UsbFile>();
  // Each stage has its own error code: device and descriptors, read pipe, then write pipe. A
  // failure returns to Open, which closes whatever did open.
  if (!device_->Open(devicePath) || !ReadDescriptors()) return Fail(kErrorUsbDeviceOpen);
  readPipe_ = std::make_shared<platform::UsbFile>();
  if (!readPipe_->Open(devicePath + "\\" + kUsbReadPipe)) return Fail(kErrorUsbReadPipeOpen);
  writePipe_ = std::make_shared<platform::UsbFile>();
  if (!writePipe_->Open(devicePath + "\\" + kUsbWritePipe)) return Fail(kErrorUsbWritePipeOpen);

  handle_ = platform::RegisterObject(device_);
  if (handle_ == platform::kNullHandle) return Fail(kErrorUsbDeviceOpen);
  char eventName[64];
  // The event names come from the per-library formats, filled in with the link's handle.
  std::snprintf(eventName, sizeof eventName, options.readEventFormat, unsigned(handle_));
  readEvent_ = platform::CreateEvent(false, false, eventName);
  if (readEvent_ == platform::kNullHandle) return Fail(kErrorAckEventCreate);
  std::snprintf(eventName, sizeof eventName, options.writeEventFormat, unsigned(handle_));
  // Auto-reset, so that one waiting transmit at a time takes the pipe.
  writeEvent_ = platform::CreateEvent(false, true, eventName);
  if (writeEvent_ == platform::kNullHandle) return Fail(kErrorWriteEventCreate);

  // The thread holds a shared pointer to the link, so the link outlives ReadLoop even if every
  // other owner lets it go.
  thread_ = platform::CreateThread(
      [self = shared_from_this()] {
        self->ReadLoop();
        return std::uint32_t(0);
      },
      false, nullptr, 4096);
  if (thread_ == platform::kNullHandle) return Fail(kErrorUsbDeviceOpen);
  platform::SetThreadPriority(thread_, platform::kThreadPriorityTimeCritical);

  // The version is asked and the controller reset; the open stands whatever
  // the device answers to them (the read thread already serves it).
  std::int32_t major = 0, minor = 0;
  // The version read here is discarded.
  AskVersion(*this, command::kFirmwareVersion, &major, &minor);
  Tell(command::kReset, {});
  return true;
}

bool UsbLink::ReadDescriptors() {
  // The device's descriptor block is asked for as the kernel driver expects
  // at an open, in a block of its size both ways; what it holds, in whatever
  // order, is not used.
  const std::vector<std::uint8_t> request(kDescriptorBlockSize, 0);
  std::vector<std::uint8_t> block;
  return Request(usbrequest::kDescriptor, request, &block, kDescriptorBlockSize);
}

void UsbLink::ReadLoop() {
  std::uint8_t buffer[64];
  int failedReads = 0;
  // stopping_ is checked before every read, so the loop ends once Close has begun.
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    std::uint32_t got = 0;
    // The read waits without limit; Close wakes it by closing the pipe.
    if (readPipe_->Read(buffer, sizeof buffer, &got, platform::kInfinite)) {
      failedReads = 0;
      // readEvent_ is set before the packet is stored, and on every successful read, even one that
      // StorePacket then drops.
      platform::SetEvent(readEvent_);
      StorePacket(std::span(buffer, got));
      continue;
    }
    // A packet larger than the buffer is lost, but it does not count as a failure, so the failure
    // count is not raised.
    if (platform::GetLastError() == platform::kErrorMoreData) continue;  // dropped
    // failedReads counts consecutive failures only; any good read resets it to zero.
    if (!ReadOnAfterFailure(++failedReads)) return;
  }
}

// A read that fails on a device still attached (a damaged transfer) loses
// that packet only.
bool UsbLink::ReadOnAfterFailure(int failedReads) {
  {
    std::lock_guard lock(mutex_);
    // A read that fails because Close closed the pipe ends the loop here instead of being retried.
    if (stopping_) return false;
  }
  return ReadAgainAfterFailure(failedReads);
}

void UsbLink::StorePacket(std::span<const std::uint8_t> packet) {
  platform::Handle event;
  {
    // Decoding under mutex_ pairs each packet with the time stamp mode that SetTimeStampMode last
    // stored.
    std::lock_guard lock(mutex_);
    CanMessage message{};
    if (!DecodeUsbPacket(packet, timeStampMode_, &message)) return;
    // In mode 0 the device sends no stamp, so the host performance counter is split into its high
    // and low 32 bits.
    if (timeStampMode_ == 0) {
      std::int64_t counter = 0;
      platform::QueryPerformanceCounter(&counter);
      message.TimeStampHigh = std::uint32_t(std::uint64_t(counter) >> 32);
      message.TimeStampLow = std::uint32_t(counter);
    }
    received_.Push(message);
    // The event is copied under the lock but set after the lock is released. Once Close has
    // cleared receiveEvent_, no later packet signals the old event.
    event = receiveEvent_;
  }
  if (event != platform::kNullHandle) platform::SetEvent(event);
}

bool UsbLink::Transmit(const CanMessage& frame) {
  if (frame.Length > kMaxDataLength) return Fail(kErrorFrameTooLong);
  if (!writePipe_ || !writePipe_->IsOpen()) return Fail(kErrorUsbDeviceOpen);
  // The auto-reset write event serves as a slot: taking it blocks other transmits for up to
  // kWriteSlotWaitMs.
  if (platform::WaitForSingleObject(writeEvent_, kWriteSlotWaitMs) != platform::kWaitObject0)
    return Fail(kErrorWriteIncomplete);
  // The next transmit may go whatever happens to this one.
  struct SlotRelease {
    // Runs on every return after the slot was taken, including failed writes.
    platform::Handle event;
    ~SlotRelease() { platform::SetEvent(event); }
  } release{writeEvent_};

  // Id goes little-endian, then Flags and Length, with the data at offset 6. Bytes not set here
  // are zero.
  std::uint8_t packet[kUsbPacketSize] = {std::uint8_t(frame.Id), std::uint8_t(frame.Id >> 8),
                                         std::uint8_t(frame.Id >> 16), std::uint8_t(frame.Id >> 24),
                                         frame.Flags, frame.Length};
  std::copy_n(frame.Data, frame.Length, packet + 6);
  std::uint32_t written = 0;
  if (!writePipe_->Write(packet, sizeof packet, &written, kWriteTimeoutMs))
    return Fail(platform::GetLastError() == platform::kErrorTimeout ? kErrorWriteIncomplete
                                                                     : kErrorWriteFailed);
  if (written != sizeof packet) return Fail(kErrorWriteIncomplete);
  return true;
}

bool UsbLink::Receive(CanMessage* frame) {
  {
    std::lock_guard lock(mutex_);
    if (received_.Pop(frame)) return true;
  }
  *frame = CanMessage{};
  // An empty ring yields a zeroed frame whose Id is 0xFFFFFFFF.
  frame->Id = 0xFFFFFFFF;
  // An empty ring leaves the last error as it was, unless the device has
  // gone: then no frame will ever come, which the caller must learn.
  if (DeviceGone()) platform::SetLastError(platform::kErrorDeviceNotConnected);
  return false;
}

void UsbLink::TellReceiversOfLoss() {
  std::lock_guard lock(mutex_);
  // Wakes the registered receiver so that its next Receive finds the device gone. Nothing is
  // signalled once Close has begun.
  if (!stopping_ && receiveEvent_ != platform::kNullHandle) platform::SetEvent(receiveEvent_);
}

void UsbLink::RegisterReceiveEvent(platform::Handle event) {
  std::lock_guard lock(mutex_);
  // A later registration replaces the earlier one; a null handle stops the signalling.
  receiveEvent_ = event;
}

bool UsbLink::Close() {
  {
    // closed_ makes Close idempotent, so the destructor and a failed Open can both call it.
    std::lock_guard lock(mutex_);
    if (closed_) return true;
    closed_ = stopping_ = true;
    receiveEvent_ = platform::kNullHandle;
  }
  // The close command goes only when the thread was started, which means the device, both pipes,
  // the handle and both events all opened. It must go before the device is closed.
  if (thread_ != platform::kNullHandle) Setting(command::kClose, {});
  if (readEvent_ != platform::kNullHandle) platform::SetEvent(readEvent_);
  // Closing the pipe wakes the read thread's pending read.
  if (readPipe_) readPipe_->Close();
  // The wait is bounded by kStopWaitMs, and closing goes on even if the thread has not ended by
  // then.
  if (thread_ != platform::kNullHandle) platform::WaitForSingleObject(thread_, kStopWaitMs);
  if (writePipe_) writePipe_->Close();
  if (device_) device_->Close();
  // Every handle is nulled after closing.
  for (platform::Handle* handle : {&thread_, &readEvent_, &writeEvent_, &handle_}) {
    if (*handle != platform::kNullHandle) platform::CloseHandle(*handle);
    *handle = platform::kNullHandle;
  }
  // The claim is freed last, and even after a failed Start.
  if (!devicePath_.empty()) LibraryDevices().Release(devicePath_);
  return true;
}

bool UsbLink::Request(std::uint32_t code, std::span<const std::uint8_t> input,
                      std::vector<std::uint8_t>* output, std::size_t outputCapacity) {
  if (!device_ || !device_->IsOpen()) return Fail(kErrorUsbDeviceOpen);
  // The output is sized to its capacity for the call, then trimmed to what the device returned. A
  // failed call returns false without setting a code of its own.
  output->resize(outputCapacity);
  std::uint32_t returned = 0;
  if (!device_->DeviceIoControl(code, input.data(), std::uint32_t(input.size()), output->data(),
                                std::uint32_t(outputCapacity), &returned))
    return false;
  output->resize(returned);
  return true;
}

bool UsbLink::Setting(std::uint8_t code, std::span<const std::uint8_t> arguments,
                      std::size_t minimumSize) {
  std::vector<std::uint8_t> ignored;
  // Whatever the device answers to a setting is thrown away; only the success of the request
  // counts.
  return Request(usbrequest::kSetting, CommandBytes(code, arguments, minimumSize), &ignored,
                 kAnswerBufferSize);
}

bool UsbLink::Ask(const Query& query, std::vector<std::uint8_t>* value) {
  // At most 4 argument bytes are accepted; with the code they are padded to 5 bytes.
  if (query.arguments.size() > 4) return Fail(kErrorBadArgument);
  std::vector<std::uint8_t> answer;
  return Request(usbrequest::kQuery, CommandBytes(query.code, query.arguments, 5), &answer,
                 kAnswerBufferSize) &&
         TakeUsbAnswer(query, answer, value);
}

bool UsbLink::Tell(std::uint8_t code, std::span<const std::uint8_t> arguments) {
  return Setting(code, arguments);
}

bool UsbLink::SetTimeStampMode(std::uint8_t mode) {
  if (mode > 2) return Fail(kErrorBadArgument);
  const std::uint8_t argument[] = {mode};
  if (!Setting(command::kSetTimeStampMode, argument)) return false;
  // The mode is stored only after the device accepts it. Storing it under mutex_ makes the next
  // stored packet use the new packet size.
  std::lock_guard lock(mutex_);
  timeStampMode_ = mode;
  return true;
}

bool UsbLink::GetParameterArray(std::uint16_t number, std::vector<std::uint8_t>* value) {
  const std::uint8_t query[] = {command::kParameterGet, 0, parameter::kArray, std::uint8_t(number),
                                std::uint8_t(number >> 8)};
  // The raw answer, up to kMaxArrayLength bytes, becomes the value without any size check.
  return Request(usbrequest::kQuery, query, value, parameter::kMaxArrayLength);
}

bool UsbLink::SetParameter(std::uint8_t kind, std::uint16_t number,
                           std::span<const std::uint8_t> value) {
  if (value.size() > parameter::kMaxArrayLength) return Fail(kErrorBadArgument);
  // The layout is a zero byte, the kind, the number little-endian, then the value bytes.
  std::vector<std::uint8_t> arguments = {0, kind, std::uint8_t(number), std::uint8_t(number >> 8)};
  arguments.insert(arguments.end(), value.begin(), value.end());
  return Setting(command::kParameterSet, arguments);
}

bool UsbLink::FirmwareUpgrade() {
  std::vector<std::uint8_t> ignored;
  const std::uint8_t code[] = {0, kFirmwareUpgradeCode[0], kFirmwareUpgradeCode[1],
                               kFirmwareUpgradeCode[2], kFirmwareUpgradeCode[3]};
  // The request to enter upgrade mode is sent only if the device took the upgrade code.
  return Request(usbrequest::kUpgradeCode, code, &ignored, kAnswerBufferSize) &&
         Request(usbrequest::kEnterUpgradeMode, {}, &ignored, kAnswerBufferSize);
}

// The echo counts, the reply length and the wait are all ignored here.
bool UsbLink::Confirm(std::uint8_t code, std::span<const std::uint8_t> arguments, std::size_t,
                      std::size_t, std::uint32_t) {
  // The request itself is the module's confirmation.
  return Setting(code, arguments);
}

bool UsbLink::WriteFirmware(std::uint8_t sector, std::uint32_t address,
                            std::span<std::uint8_t> data) {
  std::vector<std::uint8_t> request = SectorAddress(usbcommand::kWriteFirmware, sector, address);
  request.insert(request.end(), data.begin(), data.end());
  std::vector<std::uint8_t> ignored;
  return Request(usbrequest::kSetting, request, &ignored, kAnswerBufferSize);
}

bool UsbLink::ReadFirmware(std::uint8_t sector, std::uint32_t address,
                           std::span<std::uint8_t> data) {
  std::vector<std::uint8_t> answer;
  if (!Request(usbrequest::kQuery, SectorAddress(usbcommand::kReadFirmware, sector, address),
               &answer, data.size()))
    return false;
  // The answer must fill data exactly; a shorter answer gives kErrorBadReply and leaves data
  // untouched.
  if (answer.size() != data.size()) return Fail(kErrorBadReply);
  std::copy(answer.begin(), answer.end(), data.begin());
  return true;
}

bool UsbLink::EnterUpgradeMode(std::uint32_t code) {
  constexpr std::size_t kUpgradeRequestSize = 9;
  const std::uint8_t codeBytes[] = {std::uint8_t(code), std::uint8_t(code >> 8),
                                    std::uint8_t(code >> 16), std::uint8_t(code >> 24)};
  std::vector<std::uint8_t> ignored;
  // The code byte and the four code bytes are zero-padded to 9 bytes. The request to enter upgrade
  // mode follows only if that setting succeeds.
  return Setting(command::kFirmwareUpgrade, codeBytes, kUpgradeRequestSize) &&
         Request(usbrequest::kEnterUpgradeMode, {}, &ignored, kAnswerBufferSize);
}

}  // namespace drivers
