/*
 * Binds every QX24X driver entry point by name from the loaded library and turns each downloader
 * operation into a call of one of them, with the card handle first for calls on the module.
 * OnModule wraps those calls: it isolates the call's own last-error code and marks the interface
 * lost when the device has gone. The link state (handle_, linkOpen_) is guarded by linkMutex_,
 * because the window thread, the download thread and the node polling all open or close it.
 * Presence is published through atomic counters and per-entry words, which PollNodeChanges
 * compares against the values it last reported. Commands that restart the module go through
 * Reopen, which closes the link, waits and opens it again.
 */
#include "app/Class_qx24xs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/interfacecause.h"
#include "app/userprompt.h"
#include "platform/clock.h"
#include "platform/iochannel.h"
#include "platform/lasterror.h"

// The QX24X driver's entry points with their types, in lookup order. The
// library offers no "Get_Vendor_Id"; that pointer stays null. The module
// state, last, is what the node polling asks to notice a vanished module.
#define QX24X_ENTRY_POINTS(X)                                                                          \
  X(UnloadDriver, int())                                                                               \
  X(LoadDriver, int())                                                                                 \
  X(OpenInterface, int(std::int32_t*, const InterfaceConfiguration*))                                  \
  X(CloseInterface, int(std::int32_t))                                                                 \
  X(CloseCard, int(std::int32_t))                                                                      \
  X(Hardware_Version, int(std::int32_t, int*, int*))                                                   \
  X(Get_Serial_Number, int(std::int32_t, std::uint32_t*))                                              \
  X(Firmware_Version, int(std::int32_t, int*, int*))                                                   \
  X(DLL_Version, int(std::int32_t, int*, int*))                                                        \
  X(GetErrorString, int(std::int32_t, char*))                                                          \
  X(Download_Firmware, int(std::int32_t, std::int32_t, std::uint32_t, std::uint32_t, std::uint8_t*))   \
  X(Upload_Firmware, int(std::int32_t, std::int32_t, std::uint32_t, std::uint32_t, std::uint8_t*))     \
  X(Set_Active_Sector, int(std::int32_t, std::int32_t))                                                \
  X(Get_Active_Sector, int(std::int32_t, std::uint8_t*))                                               \
  X(Set_Boot_Sector, int(std::int32_t, std::int32_t))                                                  \
  X(Get_Boot_Sector, int(std::int32_t, std::uint8_t*))                                                 \
  X(Erase_Sector, int(std::int32_t, std::int32_t))                                                     \
  X(Execute_Firmware, int(std::int32_t, std::int32_t))                                                 \
  X(Get_Sector_Description, int(std::int32_t, std::int32_t, char*))                                    \
  X(FirmwareUpgradeMode, int(std::int32_t, std::uint32_t))                                             \
  X(Get_Mode, int(std::int32_t, std::uint8_t*))                                                        \
  X(OpenCard, int(std::int32_t*, std::int32_t, const InterfaceSettings*))                              \
  X(Get_Sector_Checksum, int(std::int32_t, std::int32_t, std::uint32_t*))                              \
  X(Set_Sector_Checksum, int(std::int32_t, std::int32_t, std::uint32_t))                               \
  X(Get_Sector_Size, int(std::int32_t, std::int32_t, std::uint32_t*))                                  \
  X(Get_Device_Type, int(std::int32_t, std::uint32_t*))                                                \
  X(Get_Product_Code, int(std::int32_t, std::uint32_t*))                                               \
  X(Get_Vendor_Id, int(std::int32_t, std::uint32_t*))                                                  \
  X(Get_Product_Name, int(std::int32_t, char*))                                                        \
  X(HardwareConfigurationWindow, int(InterfaceConfiguration*))                                         \
  X(Checksum_Ok, int(std::int32_t, std::int32_t, std::int32_t*))                                       \
  X(Reset, int(std::int32_t))                                                                          \
  X(SaveConfiguration, int(const char*, InterfaceConfiguration*))                                      \
  X(ReadConfiguration, int(const char*, InterfaceConfiguration*))                                      \
  X(Set_Serial_Number, int(std::int32_t, std::uint32_t))                                               \
  X(DLL_Name, int(std::int32_t, char*))                                                                \
  X(USB_DeviceState, int(std::int32_t, std::int32_t))

// Turns a function type from the entry-point list into the pointer type that holds it.
template <typename Fn>
using EntryPointer = Fn*;

// One pointer per listed entry point, each null until LoadDriverLibrary binds it; a null pointer
// makes Call and OnModule return 0 without calling.
struct TQX24XS_Downloader::EntryPoints {
#define QX24X_POINTER(name, type) EntryPointer<type> name = nullptr;
  QX24X_ENTRY_POINTS(QX24X_POINTER)
#undef QX24X_POINTER
};

namespace {

// Reported by GetSectorCount as a fixed value; the driver is not asked.
constexpr std::uint8_t kSectorCount = 4;
// Size of the presence table; only entry 0 is ever set, since the one module is node 0.
constexpr std::uint16_t kModuleNodeCount = 8;
constexpr std::uint32_t kBrowseTimeMs = 5000;
constexpr std::size_t kNameCapacity = 256;
// Put into the handle before OpenInterface, so that after a failed open any other value shows that
// the driver left a card open.
constexpr std::int32_t kNoHandle = -1;

// Calls the entry point when it is bound; 0 without calling when not.
template <typename Fn, typename... Args>
int Call(Fn* entry, Args... args) {
  // Arguments are taken by value and passed on unchanged; a 0 result is also what every caller
  // reads as failure.
  return entry != nullptr ? entry(args...) : 0;
}

// A text field of the record, NUL-terminated within itself whatever arrived.
template <std::size_t N>
void TerminateField(char (&field)[N]) {
  // Overwrites the last byte even when the driver already ended the text earlier, so a field the
  // driver filled to its end still reads as a bounded string.
  field[N - 1] = '\0';
}

}  // namespace

// entries_ is allocated in the initializer list, before LoadDriverLibrary writes into it;
// AccessPoint "1" is the default used until a configuration is read or copied in.
TQX24XS_Downloader::TQX24XS_Downloader(const char* libraryName) : entries_(std::make_unique<EntryPoints>()) {
  interface_.InterfaceType = INTERFACE_QX24X;
  std::strcpy(interface_.AccessPoint, "1");
  LoadDriverLibrary(libraryName);
}

// The card is closed while the driver is still loaded, because CloseLink calls through the
// driver's CloseCard.
TQX24XS_Downloader::~TQX24XS_Downloader() {
  CloseLink();
  UnloadDriver();
}

void TQX24XS_Downloader::LoadDriverLibrary(const char* libraryName) {
  library_ = platform::LoadLibrary(libraryName);
  // With no library every entry stays null, so all later driver calls return 0 and Loaded()
  // reports false.
  if (library_ == nullptr) return;
// Looks up each entry point by its name spelled as in the list; a name the library lacks leaves
// that pointer null.
#define QX24X_BIND(name, type) entries_->name = platform::BindEntryPoint<EntryPointer<type>>(library_, #name);
  QX24X_ENTRY_POINTS(QX24X_BIND)
#undef QX24X_BIND
}

void TQX24XS_Downloader::CloseLink() {
  std::lock_guard lock(linkMutex_);
  // The flag is cleared even when no card was open, so repeated calls are harmless.
  if (linkOpen_) Call(entries_->CloseCard, handle_);
  linkOpen_ = false;
}

void TQX24XS_Downloader::MarkModulePresent() {
  // Node 0 becomes present with node number word 1 and an online count of 1; PollNodeChanges
  // reports the difference on its next call.
  onlineCount_.store(1);
  present_[0].store(1);
  nodeNumberWord_[0].store(1);
}

int TQX24XS_Downloader::OpenInterface(const InterfaceConfiguration* record) {
  if (record == nullptr) return 0;
  // Copying is skipped when the record is the object's own, which happens on the path through
  // OpenOwnInterface.
  if (record != &interface_) interface_ = *record;
  // A non-zero ComPort means RS-232 and gets 8-byte chunks; 0 means USB and gets 32-byte chunks.
  SetChunkSize(interface_.ComPort != 0 ? kSerialChunkSize : kUsbChunkSize);
  // Called before taking the lock, because CloseLink takes linkMutex_ itself and std::mutex cannot
  // be locked twice by one thread.
  CloseLink();
  std::lock_guard lock(linkMutex_);
  std::int32_t handle = kNoHandle;
  const int result = Call(entries_->OpenInterface, &handle, &interface_);
  if (result != 0) {
    // The handle and the open flag change only on success, under the lock, so the poller never
    // sees an open flag with a stale handle.
    handle_ = handle;
    linkOpen_ = true;
  } else if (handle != kNoHandle) {
    // A link the driver left behind on a failed open is closed here.
    Call(entries_->CloseCard, handle);
  }
  return result;
}

int TQX24XS_Downloader::OpenOwnInterface() { return OpenInterface(&interface_); }

int TQX24XS_Downloader::Reopen(int commandResult) {
  // A command that failed leaves the link as it is; no close and no delay.
  if (commandResult == 0) return 0;
  CloseLink();
  // The module needs time to restart before the open is tried, here 2000 ms.
  platform::Sleep(kReopenDelayMs);
  const int result = OpenOwnInterface();
  if (result != 0) {
    MarkModulePresent();
    // Zeroing the reported count guarantees that the next poll reports a change, even though the
    // online count is 1 again.
    reportedOnlineCount_.store(0);
  } else {
    // The module restarted, but nothing reaches it any more: left listed, it
    // would stay so over a closed link, and every later failure would be
    // laid to it.
    ForgetLostModule();
  }
  return result;
}

void TQX24XS_Downloader::ForgetLostModule() {
  onlineCount_.store(0);
  present_[0].store(0);
  NoteInterfaceLost();
}

template <typename Fn, typename... Args>
int TQX24XS_Downloader::OnModule(Fn* entry, Args... args) {
  // When the entry point is unbound, the last-error value is left untouched.
  if (entry == nullptr) return 0;
  // Only the call's own code counts: one an earlier call left must not pass
  // for a lost device. A call that leaves none keeps the earlier one.
  const std::uint32_t earlier = platform::GetLastError();
  platform::SetLastError(platform::kErrorSuccess);
  // handle_ is read without the lock; the calls run on the thread that opened the link.
  const int result = entry(handle_, args...);
  const std::uint32_t code = platform::GetLastError();
  // Laid to the interface before the node polling finds the device gone, so
  // that the failure of the step is not laid to the module. A serial link
  // fails a write to a vanished port with its own code: the driver is asked.
  if (result == 0 && linkOpen_ && (code == platform::kErrorDeviceNotConnected || DeviceGone())) NoteInterfaceLost();
  // The call's own code stays for its caller, whatever asking the driver left.
  platform::SetLastError(code == platform::kErrorSuccess ? earlier : code);
  return result;
}

bool TQX24XS_Downloader::DeviceGone() {
  // Device state 0 counts as gone; with no USB_DeviceState entry the device is never taken for
  // gone.
  return entries_->USB_DeviceState != nullptr && entries_->USB_DeviceState(handle_, 0) == 0;
}

int TQX24XS_Downloader::GetErrorString(std::int32_t a, std::int32_t) {
  char text[kNameCapacity] = {};
  // The text buffer is local and dropped; only the driver's result reaches the caller.
  return Call(entries_->GetErrorString, a, text);
}

int TQX24XS_Downloader::UnloadDriver() { return Call(entries_->UnloadDriver); }
int TQX24XS_Downloader::LoadDriver() { return Call(entries_->LoadDriver); }

int TQX24XS_Downloader::GetHardwareVersion(int* major, int* minor) {
  return OnModule(entries_->Hardware_Version, major, minor);
}

int TQX24XS_Downloader::GetFirmwareVersion(int* major, int* minor) {
  return OnModule(entries_->Firmware_Version, major, minor);
}

bool TQX24XS_Downloader::CarriedByDriver(std::uint16_t length, const std::uint8_t* bytes) {
  // A read that fails without a code would pass for a module without read-back.
  if (length <= kMaxMemoryBytes && (length == 0 || bytes != nullptr)) return true;
  platform::SetLastError(platform::kErrorInvalidParameter);
  return false;
}

int TQX24XS_Downloader::GetOnline(int* online) {
  if (online == nullptr) return 0;
  *online = linkOpen_ ? 1 : 0;
  return 1;
}

int TQX24XS_Downloader::DLL_Name(int level, char* name) { return Call(entries_->DLL_Name, level, name); }

int TQX24XS_Downloader::DLL_Version(int level, int* major, int* minor) {
  return Call(entries_->DLL_Version, level, major, minor);
}

template <typename Transfer>
int TQX24XS_Downloader::InDriverPieces(std::uint32_t address, std::uint16_t length, Transfer transfer) {
  const std::uint32_t count = length;
  // A zero length still makes one driver call, with a zero-length piece, so the driver decides the
  // result.
  if (count == 0) return transfer(address, 0u, 0u);
  for (std::uint32_t offset = 0; offset < count; offset += kDriverTransferBytes) {
    // Example: length 20 gives pieces at offsets 0, 8 and 16 with sizes 8, 8 and 4; the first
    // failing piece ends the loop with 0.
    const std::uint32_t piece = std::min<std::uint32_t>(kDriverTransferBytes, count - offset);
    if (transfer(address + offset, offset, piece) == 0) return 0;
  }
  return 1;
}

int TQX24XS_Downloader::WriteMemory(std::uint8_t sector, std::uint32_t address, std::uint16_t length,
                                    const std::uint8_t* data) {
  if (!CarriedByDriver(length, data)) return 0;
  const std::size_t count = length;
  // The mirror takes the bytes before the driver is called, whatever the transfer's result is
  // later.
  mirror_.Write(address, std::span(data, count));
  // A writable copy is needed because the driver's entry takes a non-const pointer;
  // CarriedByDriver has already limited the count to 255, which fits the 256 bytes.
  std::array<std::uint8_t, 256> bytes{};
  std::copy_n(data, count, bytes.begin());
  return InDriverPieces(address, length, [&](std::uint32_t at, std::uint32_t offset, std::uint32_t piece) {
    return OnModule(entries_->Download_Firmware, std::int32_t{sector}, at, piece, bytes.data() + offset);
  });
}

int TQX24XS_Downloader::ReadMemory(std::uint8_t sector, std::uint32_t address, std::uint16_t length,
                                   std::uint8_t* buffer) {
  if (!CarriedByDriver(length, buffer)) return 0;
  if (entries_->Upload_Firmware == nullptr) {
    // Without this code, OnModule would return 0 and leave the last-error value untouched, and the
    // failed read would carry no code.
    platform::SetLastError(platform::kErrorProcNotFound);
    return 0;
  }
  return InDriverPieces(address, length, [&](std::uint32_t at, std::uint32_t offset, std::uint32_t piece) {
    return WithFailureCode(
        [&] { return OnModule(entries_->Upload_Firmware, std::int32_t{sector}, at, piece, buffer + offset); });
  });
}

int TQX24XS_Downloader::SetActiveSector(std::uint8_t sector) {
  return OnModule(entries_->Set_Active_Sector, std::int32_t{sector});
}

int TQX24XS_Downloader::GetActiveSector(std::uint8_t* sector) {
  return OnModule(entries_->Get_Active_Sector, sector);
}

int TQX24XS_Downloader::SetBootSector(std::uint8_t sector) {
  return OnModule(entries_->Set_Boot_Sector, std::int32_t{sector});
}

int TQX24XS_Downloader::GetBootSector(std::uint8_t* sector) { return OnModule(entries_->Get_Boot_Sector, sector); }

int TQX24XS_Downloader::EraseSector(std::uint8_t sector) {
  const int result = OnModule(entries_->Erase_Sector, std::int32_t{sector});
  // Fill runs whatever the erase returned.
  mirror_.Fill();
  return result;
}

int TQX24XS_Downloader::ExecuteSector(std::uint8_t sector) {
  // Reopen runs only when the execute call succeeded; its open result becomes the result.
  return Reopen(OnModule(entries_->Execute_Firmware, std::int32_t{sector}));
}

int TQX24XS_Downloader::GetSectorDescription(std::uint8_t sector, SectorDescription* description) {
  if (description == nullptr) return 0;
  // The whole record is handed to the driver as one character buffer, so its layout must match
  // what the driver writes.
  const int result =
      OnModule(entries_->Get_Sector_Description, std::int32_t{sector}, reinterpret_cast<char*>(description));
  // The four text fields are terminated even after a failed call, so reading them never runs past
  // a field.
  TerminateField(description->Name);
  TerminateField(description->Description);
  TerminateField(description->BuildDate);
  TerminateField(description->BuildTime);
  return result;
}

int TQX24XS_Downloader::GetModuleMode(int* mode) {
  if (mode == nullptr) return 0;
  std::uint8_t value = 0;
  const int result = OnModule(entries_->Get_Mode, &value);
  // The caller's value is written only on success; a failure leaves it as it was.
  if (result != 0) *mode = value;
  return result;
}

int TQX24XS_Downloader::GetSectorCount(std::uint8_t* count) {
  if (count == nullptr) return 0;
  *count = kSectorCount;
  return 1;
}

int TQX24XS_Downloader::GetSectorSize(std::uint8_t sector, std::uint32_t* size) {
  return OnModule(entries_->Get_Sector_Size, std::int32_t{sector}, size);
}

int TQX24XS_Downloader::GetDownloadMode(int* inDownloadMode) {
  if (inDownloadMode == nullptr) return 0;
  *inDownloadMode = 0;
  int mode = 0;
  const int result = GetModuleMode(&mode);
  // Module mode 0 is what counts as the download mode here; any other mode leaves 0.
  if (result != 0 && mode == 0) *inDownloadMode = 1;
  return result;
}

int TQX24XS_Downloader::SetDownloadMode(int, std::uint32_t password) {
  return Reopen(OnModule(entries_->FirmwareUpgradeMode, password));
}

int TQX24XS_Downloader::WriteSectorChecksum(std::uint8_t sector) {
  std::uint32_t size = 0;
  if (GetSectorSize(sector, &size) == 0) return 0;
  // These defaults stay if the version query fails, which gives a start of 0.
  int hardwareMajor = 1;
  int hardwareMinor = 0;
  GetHardwareVersion(&hardwareMajor, &hardwareMinor);
  const std::size_t start = hardwareMajor == 2 ? kVersion2MirrorStart : 0;
  // Example: a sector size of 0x40000 on hardware version 2 sums 0x20000 words from offset
  // 0x28000; any size above 0x80000 is capped at the mirror's size.
  const std::size_t bytes = std::min<std::size_t>(size, kMirrorBytes);
  const std::uint32_t sum = mirror_.WordSum(start, bytes / 2);
  const int result = OnModule(entries_->Set_Sector_Checksum, std::int32_t{sector}, sum);
  // Fill runs whatever Set_Sector_Checksum returned.
  mirror_.Fill();
  return result;
}

std::string TQX24XS_Downloader::GetNodeText(int) { return "1"; }

std::string TQX24XS_Downloader::GetSerialNumberText(int) {
  std::uint32_t value = 0;
  if (OnModule(entries_->Get_Serial_Number, &value) == 0) return {};
  // Any failure of the query gives an empty string rather than a number.
  return Format("%lu", static_cast<unsigned long>(value));
}

std::string TQX24XS_Downloader::GetProductCodeText(int) {
  std::uint32_t value = 0;
  if (OnModule(entries_->Get_Product_Code, &value) == 0) return {};
  return Format("%lu", static_cast<unsigned long>(value));
}

std::string TQX24XS_Downloader::GetDeviceTypeText(int) {
  std::uint32_t value = 0;
  if (OnModule(entries_->Get_Device_Type, &value) == 0) return {};
  return Format("%lu", static_cast<unsigned long>(value));
}

std::string TQX24XS_Downloader::GetRevisionText(int) {
  int major = 0;
  int minor = 0;
  // A failed query shows as "0.0"; the values are cast to unsigned for the format.
  if (GetFirmwareVersion(&major, &minor) == 0) major = minor = 0;
  return Format("%u.%u", static_cast<unsigned>(major), static_cast<unsigned>(minor));
}

std::string TQX24XS_Downloader::GetVendorText(int) { return "VRK, LLC."; }

std::string TQX24XS_Downloader::GetProductNameText(int) {
  char name[kNameCapacity] = {};
  if (OnModule(entries_->Get_Product_Name, name) == 0) return {};
  // The length is bounded to 255, so a name the driver left unterminated still ends inside the
  // buffer.
  return std::string(name, strnlen(name, sizeof name - 1));
}

int TQX24XS_Downloader::GoOnline() {
  int result = 0;
  {
    // A serial module that does not answer holds the open through every
    // synchronisation try: the windows stay painted meanwhile.
    prompt::BusyCursor busy;
    // The open runs through RunLong while the busy cursor is shown; the cursor's scope ends before
    // any message box appears.
    result = prompt::RunLong([this] { return OpenOwnInterface(); });
  }
  if (result == 0) {
    // The main window leaves the message to the downloader: unsaid, a start
    // without the module would only leave Start Network Access as it was.
    const std::string cause = Loaded() ? InterfaceCheck() : MissingLibrary();
    prompt::Tell(CannotOpenInterface(cause), "Error");
    return 0;
  }
  MarkModulePresent();
  return result;
}

int TQX24XS_Downloader::GoOffline() {
  std::unique_lock lock(linkMutex_);
  const int result = linkOpen_ ? Call(entries_->CloseCard, handle_) : 0;
  linkOpen_ = false;
  // The lock is released before the counters change, since they are atomic and need no lock.
  lock.unlock();
  onlineCount_.store(0);
  reportedOnlineCount_.store(0);
  present_[0].store(0);
  return result;
}

int TQX24XS_Downloader::StartBrowse() {
  // The link stays as it is while it is open: a browse finds the same module.
  if (linkOpen_) return 1;
  return GoOnline();
}

int TQX24XS_Downloader::ConfigurationWindow() {
  // Only a result of exactly 1 counts as accepted; any other non-zero result is reported as 0.
  return Call(entries_->HardwareConfigurationWindow, &interface_) == 1 ? 1 : 0;
}

int TQX24XS_Downloader::ReadConfiguration(const char* baseKey) {
  return Call(entries_->ReadConfiguration, baseKey, &interface_);
}

int TQX24XS_Downloader::SaveConfiguration(const char* baseKey) {
  return Call(entries_->SaveConfiguration, baseKey, &interface_);
}

int TQX24XS_Downloader::GetNodeCount(std::uint16_t* count) {
  if (count == nullptr) return 0;
  *count = kModuleNodeCount;
  return 1;
}

int TQX24XS_Downloader::GetInterfaceConfiguration(InterfaceConfiguration* record) {
  if (record == nullptr) return 0;
  *record = interface_;
  return 1;
}

// A module that vanished (unplugged, its port gone) leaves the table, and
// its link is closed, as if it had not been found: a later start or browse
// opens the link afresh. A link being opened or closed is left to that.
void TQX24XS_Downloader::DropVanishedModule() {
  // try_to_lock keeps the poll from waiting on an open or close in progress; such a poll simply
  // does nothing.
  std::unique_lock lock(linkMutex_, std::try_to_lock);
  if (!lock.owns_lock() || !linkOpen_ || present_[0].load() == 0) return;
  // The driver is asked only while the link is open and the module is listed, and the lock is
  // held, so handle_ cannot change during the question.
  if (!DeviceGone()) return;
  Call(entries_->CloseCard, handle_);
  linkOpen_ = false;
  ForgetLostModule();
}

int TQX24XS_Downloader::PollNodeChanges(int* changed) {
  if (changed == nullptr) return 0;
  *changed = 0;
  DropVanishedModule();
  if (onlineCount_.load() != reportedOnlineCount_.load()) {
    // The reported count follows the current count, so each change is reported once.
    reportedOnlineCount_.store(onlineCount_.load());
    *changed = 1;
  }
  for (std::size_t entry = 0; entry < kModuleNodeCount; ++entry) {
    if (present_[entry].load() == reportedPresent_[entry].load() &&
        nodeNumberWord_[entry].load() == reportedNodeNumberWord_[entry].load()) {
      continue;
    }
    reportedPresent_[entry].store(present_[entry].load());
    reportedNodeNumberWord_[entry].store(nodeNumberWord_[entry].load());
    *changed = 1;
    // The loop stops at the first changed entry; any further changed entries are taken up by later
    // polls.
    break;
  }
  return 1;
}

int TQX24XS_Downloader::GetBrowseTime(std::uint32_t* milliseconds) {
  if (milliseconds == nullptr) return 0;
  *milliseconds = kBrowseTimeMs;
  return 1;
}

int TQX24XS_Downloader::ChecksumOk(std::uint8_t sector, std::uint32_t* ok) {
  if (ok == nullptr) return 0;
  // An unbound entry gives 0 before WithFailureCode and OnModule run.
  if (entries_->Checksum_Ok == nullptr) return 0;
  std::int32_t value = 0;
  const int result = WithFailureCode([&] { return OnModule(entries_->Checksum_Ok, std::int32_t{sector}, &value); });
  // The driver's signed value is handed over bit for bit; it is written only on success.
  if (result != 0) *ok = static_cast<std::uint32_t>(value);
  return result;
}

// Reset restarts the module, so a successful reset is followed by a reopen whose result is
// returned.
int TQX24XS_Downloader::ResetNode() { return Reopen(OnModule(entries_->Reset)); }

int TQX24XS_Downloader::GetInterfaceName(char* name) {
  if (name == nullptr) return 0;
  // The caller's buffer must hold at least 7 bytes, the length of "RS-232" with its terminator.
  std::strcpy(name, interface_.ComPort != 0 ? "RS-232" : "USB");
  return 1;
}

std::string TQX24XS_Downloader::InterfaceCheck() { return InterfaceCause(interface_); }

std::string TQX24XS_Downloader::MissingLibrary() const {
  // Empty while the library is loaded; otherwise the cause names kLibraryName, not the name the
  // constructor was given.
  return Loaded() ? std::string() : LibraryCause(kLibraryName);
}

// The message is built from the configured interface, the same way GoOnline builds it when an open
// fails.
void TQX24XS_Downloader::ReportInterfaceLost() { prompt::Tell(CannotOpenInterface(InterfaceCheck()), "Error"); }
