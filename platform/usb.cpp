/*
 * Finds devices as sockets in a trusted USB directory and talks to them through UsbFile, which
 * carries usbwire messages over an IoChannel. Every lookup and connect goes through a freshly
 * opened TrustedFolder. Open must succeed first: it connects to the device's socket, sends kOpen
 * with the pipe name and waits for kOpenReply. After that, DeviceIoControl works only on a device
 * and Read/Write only on a pipe, and RequireEndpoint enforces that split. Control requests are
 * serialised by requestMutex_ and matched to their replies by sequence number.
 */
#include "platform/usb.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/lasterror.h"
#include "platform/trustedfolder.h"
#include "platform/usb_transport.h"

namespace platform {

namespace {

// Socket names are lower-cased before the suffix test so they match GuidToString's lower-case hex.
// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Says once per directory why it is not used: the program's own messages
// only tell that no device was found.
void ReportUntrustedDirectory(const std::string& directory, const std::string& why) {
  // Only the last directory reported is remembered, so a directory that changes and then changes
  // back is reported again.
  static std::mutex mutex;
  static std::string reported;
  std::lock_guard lock(mutex);
  if (directory == reported) return;
  reported = directory;
  std::fprintf(stderr,
               "flashwright: USB device folder %s not used (%s): it must be a folder of this user's "
               "own that nobody else may write to, in folders that nobody else may change\n",
               directory.c_str(), why.c_str());
}

// Opens the USB directory when it may be trusted, telling why when not.
bool OpenUsbDirectory(TrustedFolder& folder) {
  const std::string directory = UsbDirectory();
  if (folder.Open(directory)) return true;
  // The error is saved before the report and set again after it, so the caller sees the error from
  // Open.
  const std::uint32_t error = GetLastError();
  if (error == kErrorAccessDenied) ReportUntrustedDirectory(directory, folder.Refusal());
  SetLastError(error);
  return false;
}

// Parent folders are made with create_directories' default permissions, and only the last folder
// is made 0700. An existing folder (EEXIST) is accepted here, because OpenUsbDirectory checks
// whether it may be trusted. The filesystem error_code's value is read as an errno value.
bool MakeUsbDirectory(const std::string& directory) {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::path(directory).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  if (error) {
    SetLastError(ErrorFromErrno(error.value()));
    return false;
  }
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastError(ErrorFromErrno(errno));
    return false;
  }
  return true;
}

// Measured on steady_clock from the moment the open request has been sent.
constexpr auto kOpenBound = std::chrono::seconds(10);

// Returns false so callers can write "return Fail(e)" or "ok || Fail(e)".
bool Fail(std::uint32_t error) {
  SetLastError(error);
  return false;
}

}  // namespace

std::string GuidToString(const Guid& guid) {
  // The text is 38 characters (32 hex digits, four hyphens, two braces), so 40 leaves room for the
  // terminator.
  char text[40];
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", guid.data1,
                guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
                guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
  return text;
}

std::string UsbDirectory() {
  // A variable that is set but empty counts as unset and falls through to the next choice.
  if (const char* dir = std::getenv("FLASHWRIGHT_USB_DIR"); dir && *dir) return dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    return std::string(runtime) + "/flashwright-usb";
  }
  return "/tmp/flashwright-usb-" + std::to_string(::getuid());
}

bool OpenTrustedUsbDirectory(TrustedFolder& folder, bool create) {
  // With create, the directory is made first and is then checked like any other, including one
  // that already existed.
  if (create && !MakeUsbDirectory(UsbDirectory())) return false;
  return OpenUsbDirectory(folder);
}

std::string TrustedUsbDirectory(bool create) {
  TrustedFolder folder;
  // The folder is closed on return, so only the path survives. A caller that needs the checked
  // descriptor uses OpenTrustedUsbDirectory.
  return OpenTrustedUsbDirectory(folder, create) ? UsbDirectory() : std::string();
}

std::string UsbDevicePath(const Guid& interfaceClass, std::uint16_t vendorId,
                          std::uint16_t productId, const std::string& instance) {
  char ids[32];
  std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", vendorId, productId);
  return "\\\\?\\usb#" + std::string(ids) + "#" + instance + "#" + GuidToString(interfaceClass);
}

bool FindUsbDevices(const Guid& interfaceClass, std::vector<std::string>* paths) {
  paths->clear();
  TrustedFolder folder;
  // Kept so that a directory that does not exist yet leaves the caller's last error unchanged and
  // counts as having no devices.
  const std::uint32_t before = GetLastError();
  if (!OpenUsbDirectory(folder)) {
    if (GetLastError() != kErrorFileNotFound) return false;
    // No folder yet: no device has ever been offered, so none is present.
    SetLastError(before);
    return true;
  }
  const std::string suffix = "#" + GuidToString(interfaceClass);
  for (const std::string& name : folder.Names()) {
    if (!Lower(name).ends_with(suffix)) continue;
    // Connecting is the presence test. A stale socket, another user's socket, or a peer run by
    // another user fails Connect and is skipped. The probe connection is closed at once.
    const int fd = folder.Connect(name);
    if (fd < 0) continue;
    ::close(fd);
    // The path keeps the name's own case; only the suffix comparison ignores case.
    paths->push_back("\\\\?\\" + name);
  }
  std::sort(paths->begin(), paths->end());
  return true;
}

std::vector<std::string> EnumerateUsbDevices(const Guid& interfaceClass) {
  std::vector<std::string> paths;
  // Failure is dropped here. FindUsbDevices cleared the vector first, so an unreadable directory
  // yields an empty list.
  FindUsbDevices(interfaceClass, &paths);
  return paths;
}

// --- UsbFile ----------------------------------------------------------------

UsbFile::~UsbFile() { Close(); }

bool UsbFile::Open(const std::string& path) {
  if (IsOpen()) return Fail(kErrorAlreadyExists);
  // The text before the first backslash names the device's socket, and the rest names the pipe.
  // For example, "usb#...#{...}\PIPE00" gives pipe "PIPE00". With no backslash, the pipe is empty
  // and the file is the device itself.
  const std::string name = usbwire::SocketName(path);
  const std::size_t separator = name.find('\\');
  const std::string device = name.substr(0, separator);
  const std::string pipe = separator == std::string::npos ? "" : name.substr(separator + 1);
  TrustedFolder folder;
  if (!OpenUsbDirectory(folder)) return false;
  const int fd = folder.Connect(device);
  if (fd < 0) return false;
  pipe_ = pipe;
  if (!channel_.Attach(fd)) {
    const std::uint32_t error = GetLastError();
    ::close(fd);
    return Fail(error);
  }
  // The device answers once it has taken the endpoint on, so that whatever
  // it sends after Open returns reaches this file. Opening stands for a
  // local system call, not for a transfer on the bus: its bound is real time,
  // however fast a test runs the process clock.
  const std::span<const std::uint8_t> endpoint(reinterpret_cast<const std::uint8_t*>(pipe.data()),
                                               pipe.size());
  std::vector<std::uint8_t> reply;
  // The request is sent without a deadline. Only the wait for the reply is bounded, by kOpenBound.
  bool opened =
      usbwire::SendMessage(
          channel_, usbwire::MessageWriter(usbwire::MessageType::kOpen).Bytes(endpoint).Message(),
          std::nullopt) &&
      usbwire::ReceiveMessage(channel_, reply, std::chrono::steady_clock::now() + kOpenBound);
  if (opened) {
    usbwire::MessageReader reader(reply);
    // The status is read before the type is checked. Good() then tells whether the reply was long
    // enough to hold it.
    const std::uint32_t status = reader.U32();
    if (reader.Type() != usbwire::MessageType::kOpenReply || !reader.Good()) {
      SetLastError(kErrorGenFailure);
      opened = false;
    } else if (status != 0) {
      SetLastError(status);
      opened = false;
    }
  }
  if (!opened) {
    // The error is saved before Close, which could otherwise change the last error that Fail
    // reports.
    const std::uint32_t error = GetLastError();
    channel_.Close();
    return Fail(error);
  }
  return true;
}

void UsbFile::Close() { channel_.Close(); }

bool UsbFile::RequireEndpoint(bool pipe) {
  // Read and Write pass true and DeviceIoControl passes false, so device and pipe calls cannot be
  // mixed.
  if (!IsOpen()) return Fail(kErrorInvalidHandle);
  if (IsPipe() != pipe) return Fail(kErrorInvalidFunction);
  return true;
}

bool UsbFile::DeviceIoControl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                              std::uint32_t outSize, std::uint32_t* returned,
                              std::uint32_t timeoutMs) {
  // Zeroed first so every failure path reports 0 bytes.
  if (returned) *returned = 0;
  if (!RequireEndpoint(false)) return false;
  if (inSize > usbwire::kMaxPayload || (inSize && !in) || (outSize && !out)) {
    return Fail(kErrorInvalidParameter);
  }
  // One request at a time per file, each with its own sequence number: an
  // answer that comes after its request timed out is never taken for the
  // answer to the next one.
  std::lock_guard lock(requestMutex_);
  // Incremented under the lock, so concurrent requests never share a number. The unsigned counter
  // wraps after 2^32 requests.
  const std::uint32_t sequence = nextSequence_++;
  const std::span<const std::uint8_t> input(static_cast<const std::uint8_t*>(in), inSize);
  const auto request = usbwire::MessageWriter(usbwire::MessageType::kControlRequest)
                           .U32(sequence)
                           .U32(code)
                           .U32(std::min<std::uint32_t>(outSize, usbwire::kMaxPayload))
                           .Bytes(input)
                           .Message();
  // One deadline covers the send and every receive, so skipped messages do not extend the wait.
  const Deadline deadline = DeadlineAfter(timeoutMs);
  if (!usbwire::SendMessage(channel_, request, deadline)) return false;
  std::vector<std::uint8_t> reply;
  for (;;) {
    if (!usbwire::ReceiveMessage(channel_, reply, deadline)) return false;
    usbwire::MessageReader reader(reply);
    // Skips other message types and replies whose sequence does not match, such as a late reply to
    // an earlier request that timed out.
    if (reader.Type() != usbwire::MessageType::kControlReply || reader.U32() != sequence) continue;
    const std::uint32_t status = reader.U32();
    if (!reader.Good()) return Fail(kErrorGenFailure);
    if (status != 0) return Fail(status);
    const auto answer = reader.Rest();
    const std::size_t n = std::min<std::size_t>(answer.size(), outSize);
    if (n) std::memcpy(out, answer.data(), n);
    if (returned) *returned = static_cast<std::uint32_t>(n);
    // Example: a 12-byte answer with outSize 8 copies 8 bytes, sets *returned to 8, and fails with
    // kErrorMoreData.
    return answer.size() <= outSize || Fail(kErrorMoreData);
  }
}

bool UsbFile::Read(void* buffer, std::uint32_t size, std::uint32_t* got, std::uint32_t timeoutMs) {
  *got = 0;
  if (!RequireEndpoint(true)) return false;
  if (size && !buffer) return Fail(kErrorInvalidParameter);
  const Deadline deadline = DeadlineAfter(timeoutMs);
  std::vector<std::uint8_t> message;
  for (;;) {
    if (!usbwire::ReceiveMessage(channel_, message, deadline)) return false;
    usbwire::MessageReader reader(message);
    if (reader.Type() == usbwire::MessageType::kTransferError) {
      const std::uint32_t status = reader.U32();
      // A transfer error ends the read with the device's status. A malformed error message, or one
      // with status 0, becomes kErrorGenFailure.
      return Fail(reader.Good() && status != 0 ? status : kErrorGenFailure);
    }
    // Any message that is neither data nor a transfer error is skipped, and the read waits for the
    // next one under the same deadline.
    if (reader.Type() != usbwire::MessageType::kData) continue;
    const auto packet = reader.Rest();
    const std::size_t n = std::min<std::size_t>(packet.size(), size);
    if (n) std::memcpy(buffer, packet.data(), n);
    *got = static_cast<std::uint32_t>(n);
    return packet.size() <= size || Fail(kErrorMoreData);
  }
}

bool UsbFile::Write(const void* buffer, std::uint32_t size, std::uint32_t* written,
                    std::uint32_t timeoutMs) {
  *written = 0;
  if (!RequireEndpoint(true)) return false;
  // A packet larger than kMaxPayload is refused rather than split.
  if (size > usbwire::kMaxPayload || (size && !buffer)) return Fail(kErrorInvalidParameter);
  const std::span<const std::uint8_t> packet(static_cast<const std::uint8_t*>(buffer), size);
  if (!usbwire::SendMessage(
          channel_, usbwire::MessageWriter(usbwire::MessageType::kData).Bytes(packet).Message(),
          DeadlineAfter(timeoutMs))) {
    return false;
  }
  *written = size;
  return true;
}

}  // namespace platform
