#pragma once
// What the DeviceNet and CANopen back-ends of the downloader share: the
// binding of their network library, the image mirror of the selected node,
// the writes and erases through the node's firmware command channel, and the
// operations that only pass the interface settings on to the library.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/Class_flashwright.h"
#include "app/firmwareobject.h"
#include "app/interfacecause.h"
#include "app/userprompt.h"
#include "platform/clock.h"
#include "platform/iochannel.h"
#include "platform/lasterror.h"

// BindingType: the library binding class; kNodes: how many node addresses the
// network has (the node table's entries past it stay unused).
template <typename BindingType, int kNodes>
class TNetworkDownloader : public TFlashwright {
 public:
  static constexpr std::size_t kMirrorBytes = 0x2FFFE;

  int WriteMemory(std::uint8_t sector, std::uint32_t address, std::uint16_t length, const std::uint8_t* data) override {
    const std::vector<std::uint8_t> payload = firmware::WritePayload(sector, address, length, data);
    if (payload.empty()) {
      platform::SetLastError(platform::kErrorInvalidParameter);
      return 0;
    }
    // The node takes 1 to 32 data bytes; an empty write has nothing to carry.
    if (payload.size() == firmware::kWriteHeaderBytes) return 1;
    mirror_.Write(address, std::span(payload).subspan(firmware::kWriteHeaderBytes));
    return NotingLoss(firmware::SendWithRetries([&] { return SendCommand(payload); }));
  }

  // The write command carries a 24-bit address.
  std::uint64_t AddressableBytes() const override { return std::uint64_t{firmware::kMaxAddress} + 1; }

  int EraseSector(std::uint8_t sector) override {
    const int result = NotingLoss(SendCommand(firmware::ErasePayload(sector, erasePayloadBytes_)));
    if (result == 0) return 0;
    // The mirror follows the flash: what the erased sector held is gone.
    mirror_.Fill();
    platform::Sleep(firmware::kEraseSettleMs);
    return result;
  }

  std::string GetBaudRateText() override {
    // An unconfigured network has no bit rate to show.
    if (!binding_.Loaded() || binding_.Network().BaudRate == 0) return {};
    return Format("%luk", static_cast<unsigned long>(binding_.Network().BaudRate) / 1000);
  }

  int HardwareConfigurationWindow(InterfaceConfiguration* record) override {
    return binding_.HardwareConfigurationWindow(record);
  }
  int ReadConfiguration(const char* baseKey) override { return binding_.ReadConfiguration(baseKey); }
  int SaveConfiguration(const char* baseKey) override { return binding_.SaveConfiguration(baseKey); }

  int GetNodeCount(std::uint16_t* count) override {
    if (!binding_.Loaded() || count == nullptr) return 0;
    *count = kNodeEntries;
    return 1;
  }

  int GetInterfaceConfiguration(InterfaceConfiguration* record) override {
    if (!binding_.Loaded() || record == nullptr) return 0;
    *record = binding_.Interface();
    return 1;
  }

  int GetInterfaceName(char* name) override {
    return binding_.GetInterfaceName(binding_.Interface().InterfaceType, name);
  }

  BindingType& Binding() { return binding_; }

  std::string MissingLibrary() const override {
    return binding_.Loaded() ? std::string() : LibraryCause(BindingType::kLibraryName);
  }

 protected:
  // erasePayloadBytes: how long the node wants the erase command's payload.
  TNetworkDownloader(const char* libraryName, std::size_t erasePayloadBytes)
      : binding_(libraryName), erasePayloadBytes_(erasePayloadBytes) {}

  // Writes one payload to the selected node's firmware command channel.
  virtual int SendCommand(const std::vector<std::uint8_t>& payload) = 0;
  // Whether the library already knows its interface vanished, for a library
  // whose failed requests leave their own code rather than the loss's.
  virtual bool LibraryLostInterface() { return false; }

  // With no interface configured nothing can be opened: that is said at
  // once, before any warning of what going online would do. True then.
  bool RefusedUnconfigured(const char* caption) {
    if (!binding_.Loaded() || InterfaceConfigured(binding_.Interface())) return false;
    prompt::Tell(OpenFailureText(binding_), caption);
    return true;
  }

  std::uint8_t SelectedNode() const { return static_cast<std::uint8_t>(NodeNumber()); }
  static bool IsNode(int node) { return node >= 0 && node < kNodes; }

  // The text that describe(identity) makes of the node's last identity; empty
  // without a library or for a node outside the network.
  template <typename Describe>
  std::string IdentityText(int node, Describe describe) const {
    if (!binding_.Loaded() || !IsNode(node)) return {};
    return describe(binding_.Identity(node));
  }

  BindingType binding_;
  firmware::ImageMirror mirror_{kMirrorBytes};

 private:
  // A command that failed because the interface vanished makes the loss
  // known at once, so that the failure is laid to the interface even before
  // the node polling has found it.
  int NotingLoss(int result) {
    if (result == 0 &&
        (platform::GetLastError() == platform::kErrorDeviceNotConnected || LibraryLostInterface()))
      NoteInterfaceLost();
    return result;
  }

  std::size_t erasePayloadBytes_;
};
