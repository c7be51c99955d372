#pragma once
// The DeviceNet back-end of the downloader: goes online as master through
// VRK_DNET, keeps every MAC on the explicit scanlist during a browse, watches
// which MACs are online and reads their identity, and carries out the sector
// operations on the selected node through its firmware object (class 0xC7,
// instance 1).
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "bindings/Vrk_dnet_interface.h"
#include "app/networkdownloader.h"

class TDNet_Downloader : public TNetworkDownloader<TVRK_DNET_Interface, TVRK_DNET_Interface::kMacCount> {
 public:
  static constexpr std::size_t kChecksumWords = 0x17FFF;
  static constexpr int kMacCount = TVRK_DNET_Interface::kMacCount;
  // Left when a command fails because the node's connection took no request.
  static constexpr std::uint32_t kConnectionBusy = 170;
  // Left when the master gives no code for a node state it could not read.
  static constexpr std::uint32_t kNodeStateUnread = 21;
  // Left when the node took the password but came back from its restart
  // still running its application (the restart never reached it).
  static constexpr std::uint32_t kNotInDownloadMode = 5023;

  explicit TDNet_Downloader(const char* libraryName = TVRK_DNET_Interface::kLibraryName);
  ~TDNet_Downloader() override;

  int GetFirmwareVersion(int* major, int* minor) override;
  int SetBootSector(std::uint8_t sector) override;
  int GetBootSector(std::uint8_t* sector) override;
  int ExecuteSector(std::uint8_t sector) override;
  int GetSectorDescription(std::uint8_t sector, SectorDescription* description) override;
  int GetSectorCount(std::uint8_t* count) override;
  int GetSectorSize(std::uint8_t sector, std::uint32_t* size) override;
  int GetDownloadMode(int* inDownloadMode) override;
  int SetDownloadMode(int on, std::uint32_t password) override;
  int WriteSectorChecksum(std::uint8_t sector) override;
  std::string GetNodeText(int node) override;
  std::string GetSerialNumberText(int node) override;
  std::string GetProductCodeText(int node) override;
  std::string GetDeviceTypeText(int node) override;
  std::string GetRevisionText(int node) override;
  std::string GetVendorText(int node) override;
  std::string GetProductNameText(int node) override;
  std::string GetInterfaceAddressText() override;
  int GoOnline() override;
  int GoOffline() override;
  int StartBrowse() override;
  int StopBrowse() override;
  int VersionInformationWindow() override;
  int ConfigurationWindow() override;
  int PollNodeChanges(int* changed) override;
  void ReportInterfaceLost() override;
  std::string InterfaceCheck() override;
  int ResetNode() override;

  // Bit 0: the browse put the MAC on the scanlist (the allocation choice
  // StopBrowse removes it with).
  std::uint8_t InScanlist(int mac) const { return mac >= 0 && mac < kMacCount ? inScanlist_[mac].load() : 0; }

 private:
  int SendCommand(const std::vector<std::uint8_t>& payload) override;
  int ResetSelectedNode();
  int AddSelectedToScanlist(std::uint16_t explicitSize);
  enum class NodeWait { Seen, NotSeen, InterfaceLost };
  // Checks NodeOnline up to 11 times, 1 s apart, until it reports `online`;
  // a failing call counts as the opposite. A call failing because the
  // interface vanished ends the wait, with the loss made known.
  NodeWait WaitForNodeState(bool online, int* lastResult);
  // 1 when the node, back on the network, runs its boot loader.
  int BackInDownloadMode();
  // Closes what a failed GoOnline had opened, so that the next attempt works.
  void UndoGoOnline();

  std::array<std::atomic<std::uint8_t>, kMacCount> inScanlist_{};
};
