/*
 * Keeps the card table that driver libraries use to open, find and close links, plus shared
 * exports for names, versions and the configuration library. Open picks a free slot under
 * slotsMutex_, releases it while the profile chooses a transport and the link is opened and
 * confirmed, then locks again to fill the slot. openClose_ is held for each whole Open, Close and
 * CloseAll, so the slot found free cannot be taken in between. The profile decides whether a card
 * handle is the slot's index or the link's own handle, and whether Find serves the first open slot
 * for any handle. The configuration calls bind entry points of a library loaded once and kept.
 */
#include "drivers/drivercore.h"

#include <cstdint>
#include <cstring>

#include "drivers/kfdlink.h"
#include "drivers/seriallink.h"
#include "drivers/usblink.h"
#include "platform/lasterror.h"
#include "platform/module.h"

namespace drivers {

int CardTable::Open(std::int32_t* handle, std::int32_t interfaceType,
                    const InterfaceSettings* settings) {
  // A null handle or settings fails with kErrorInvalidParameter before any slot is looked at.
  if (handle == nullptr || settings == nullptr) {
    platform::SetLastError(platform::kErrorInvalidParameter);
    return 0;
  }
  std::lock_guard serial(openClose_);
  Slot* free = nullptr;
  {
    std::lock_guard lock(slotsMutex_);
    for (Slot& slot : slots_) {
      if (!slot.inUse) {
        free = &slot;
        break;
      }
    }
  }
  // With every slot in use the open fails without setting an error or touching *handle.
  if (free == nullptr) return 0;
  Transport transport;
  // A transport the profile refuses leaves *handle at -1.
  if (!profile_.chooseTransport(interfaceType, *settings, &transport)) {
    *handle = -1;
    return 0;
  }
  // A USB open that has a device record to use names no card until the
  // device answers.
  if (transport == Transport::kUsb && UsbLink::HasFreeRecord(profile_.maxUsbDevices)) *handle = -1;
  // OpenLink gives null for a transport it has no case for, with kErrorNotSupported.
  std::shared_ptr<Link> link = OpenLink(transport, *settings);
  if (!link) return 0;
  // A module that does not answer is closed again: no link stays open
  // behind a failed open, and the slot stays free.
  if (profile_.confirmOpen != nullptr && !profile_.confirmOpen(*link)) {
    // Close may overwrite the last error, so the confirm's code is saved and set again.
    const std::uint32_t code = platform::GetLastError();
    link->Close();
    platform::SetLastError(code);
    return 0;
  }

  std::lock_guard lock(slotsMutex_);
  // With handleIsSlotNumber the handle is the slot's index, so the third slot gives 2; otherwise
  // it is the link's own handle.
  const std::int32_t cardHandle =
      profile_.handleIsSlotNumber ? std::int32_t(free - slots_.data()) : link->handle();
  *free = Slot{true, cardHandle, transport, *settings, link};
  *handle = cardHandle;
  return 1;
}

std::shared_ptr<Link> CardTable::OpenLink(Transport transport,
                                          const InterfaceSettings& settings) const {
  switch (transport) {
    case Transport::kSerial:
      return SerialLink::Open({.comPort = settings.ComPort,
                               .comBaud = settings.ComBaud,
                               .writeMutexFormat = profile_.serialWriteMutexFormat,
                               .acceptAnyMode = profile_.acceptAnyMode,
                               .microsecondStamps = profile_.microsecondStamps,
                               .canFrameEventName = profile_.serialCanFrameEventName});
    case Transport::kUsb: {
      // The access point is a NUL-terminated text in a fixed field.
      const char* accessPoint = settings.AccessPoint;
      return UsbLink::Open({.deviceClass = profile_.usbDeviceClass,
                            .accessPoint = std::string(accessPoint,
                                                       strnlen(accessPoint, sizeof settings.AccessPoint)),
                            .writeEventFormat = profile_.usbWriteEventFormat,
                            .readEventFormat = profile_.usbReadEventFormat,
                            .maxOpenDevices = profile_.maxUsbDevices});
    }
    case Transport::kKfd:
      return KfdLink::Open({.comPort = settings.ComPort, .comBaud = settings.ComBaud});
  }
  platform::SetLastError(kErrorNotSupported);
  return nullptr;
}

int CardTable::Close(std::int32_t handle) {
  std::lock_guard serial(openClose_);
  // A handle that names no slot fails here with kErrorInvalidHandle.
  std::shared_ptr<Link> link = Find(handle);
  if (!link) return 0;
  const bool closed = link->Close();
  std::lock_guard lock(slotsMutex_);
  // The slot whose link was closed is freed, whatever handle named it.
  for (Slot& slot : slots_) {
    if (slot.inUse && slot.link == link) slot = Slot{};
  }
  return closed ? 1 : 0;
}

void CardTable::CloseAll() {
  std::lock_guard serial(openClose_);
  for (Slot& slot : slots_) {
    std::shared_ptr<Link> link;
    {
      std::lock_guard lock(slotsMutex_);
      // Each link is taken out under slotsMutex_ and closed after the lock is released, so Close
      // never runs with slotsMutex_ held.
      link = std::move(slot.link);
      slot = Slot{};
    }
    if (link) link->Close();
  }
}

std::shared_ptr<Link> CardTable::Find(std::int32_t handle) const {
  std::lock_guard lock(slotsMutex_);
  for (const Slot& slot : slots_) {
    // With firstOpenSlotServes any handle finds the first slot in use.
    if (slot.inUse && (profile_.firstOpenSlotServes || slot.cardHandle == handle)) return slot.link;
  }
  platform::SetLastError(platform::kErrorInvalidHandle);
  return nullptr;
}

int DriverName(const DriverProfile& profile, std::int32_t level, char* name) {
  if (name == nullptr) return 0;
  // Level 0 copies the profile's name and succeeds; any other level copies "NULL" and returns 0,
  // so `name` needs room for either.
  std::strcpy(name, level == 0 ? profile.name : "NULL");
  return level == 0 ? 1 : 0;
}

int DriverVersion(const DriverProfile& profile, std::int32_t level, std::int32_t* major,
                  std::int32_t* minor) {
  // Any non-zero level gets 0.0 and a result of 0.
  if (major == nullptr || minor == nullptr) return 0;
  *major = level == 0 ? profile.versionMajor : 0;
  *minor = level == 0 ? profile.versionMinor : 0;
  return level == 0 ? 1 : 0;
}

InterfaceSettings SettingsFromRecord(const InterfaceConfiguration& record) {
  InterfaceSettings settings = *SettingsOf(&record);
  // The reserved fields are zeroed, so nothing the record holds there reaches a link.
  settings.Reserved0 = settings.Reserved1 = settings.Reserved2 = settings.Reserved3 = 0;
  return settings;
}

namespace {

// Without a window the record's address comes back as the result, as the
// library's callers have always been given: its low 32 bits, and non-zero
// for any record, so that it is not taken for a failure.
int ArgumentAsResult(const InterfaceConfiguration* record) {
  if (record == nullptr) return 0;
  const auto low = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(record));
  // A record whose low 32 bits are zero gives -1 instead.
  return low != 0 ? low : -1;
}

// Loaded once and kept: the dialogs may call back into this library.
platform::ModuleHandle ConfigurationLibrary() {
  static const platform::ModuleHandle library = platform::LoadLibrary("VRK_QX24X_CFG.dll");
  return library;
}

}  // namespace

int ShowHardwareConfigurationWindow(const DriverProfile& profile, InterfaceConfiguration* record) {
  using Window = int (*)(const char* caption, const char* driverFileName, std::int32_t* result,
                         InterfaceConfiguration* record);
  // Bound once on the first call; a null binding falls back to ArgumentAsResult.
  static const Window window =
      platform::BindEntryPoint<Window>(ConfigurationLibrary(), "VRK_QX24X_HardwareConfigurationWindow");
  // The profile's own interface type is written into the record before either path, so the
  // fallback also returns a record that carries it.
  if (record != nullptr && profile.ownInterfaceType != 0) record->InterfaceType = profile.ownInterfaceType;
  if (window == nullptr) return ArgumentAsResult(record);
  std::int32_t result = 0;
  // The window's own return is the result; the value it leaves in `result` is not used.
  return window(profile.configurationCaption, profile.driverFileName, &result, record);
}

int ForwardConfiguration(ConfigurationStore store, const char* baseKey,
                         InterfaceConfiguration* record) {
  using Entry = int (*)(const char* baseKey, InterfaceConfiguration* record);
  // Both entry points are bound once on the first call, whichever store is asked for.
  static const Entry read = platform::BindEntryPoint<Entry>(ConfigurationLibrary(), "ReadConfiguration");
  static const Entry save = platform::BindEntryPoint<Entry>(ConfigurationLibrary(), "SaveConfiguration");
  const Entry entry = store == ConfigurationStore::kRead ? read : save;
  // A store with no bound entry fails with kErrorProcNotFound.
  if (entry == nullptr) {
    platform::SetLastError(platform::kErrorProcNotFound);
    return 0;
  }
  return entry(baseKey, record);
}

}  // namespace drivers
