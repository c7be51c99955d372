#include "app/Class_fw_dnld_dnet.h"

#include <cstring>

#include "app/makerids.h"
#include "app/interfacecause.h"
#include "app/userprompt.h"
#include "devicenet/dnetapi.h"
#include "platform/clock.h"
#include "platform/iochannel.h"
#include "platform/lasterror.h"

namespace {

constexpr std::uint16_t kIdentityClass = 1;
constexpr std::uint16_t kFirmwareClass = 0xC7;
constexpr std::uint16_t kInstance = 1;
constexpr std::uint8_t kServiceReset = 0x05;
// The erase command travels as just its two bytes.
constexpr std::size_t kErasePayloadBytes = 2;

// Firmware object attributes.
constexpr std::uint16_t kAttrCommand = 3;
constexpr std::uint16_t kAttrSectorSelect = 7;
constexpr std::uint16_t kAttrName = 8;
constexpr std::uint16_t kAttrDescription = 9;
constexpr std::uint16_t kAttrBuildDate = 10;
constexpr std::uint16_t kAttrBuildTime = 11;
constexpr std::uint16_t kAttrRevision = 12;
constexpr std::uint16_t kAttrChecksum = 13;
constexpr std::uint16_t kAttrBootSector = 14;
constexpr std::uint16_t kAttrSectorCount = 16;
constexpr std::uint16_t kAttrSectorSize = 17;
constexpr std::uint16_t kAttrPassword = 18;
// Identity object attributes.
constexpr std::uint16_t kAttrProductCode = 3;
constexpr std::uint16_t kAttrRevisionPair = 4;

constexpr std::uint16_t kBootLoaderBit = 0x8000;
constexpr std::uint8_t kAllocateExplicit = 1;
constexpr std::uint16_t kBrowseExplicitSize = 48;
constexpr std::uint16_t kRestartExplicitSize = 32;
constexpr int kNodeStateChecks = 11;
constexpr std::uint32_t kNodeStateCheckMs = 1000;
constexpr std::uint32_t kAfterResetMs = 1000;

const char* const kGoOnlineWarning =
    "This step will add all nodes on the network\r\nto the explicit scanlist.\r\n"
    "This can cause serious network interruption!\r\n"
    "Make sure the network and all nodes are in a safe state!\r\n\r\n                         Continue?";

DnetScanlistEntry ExplicitEntry(std::uint16_t size) {
  DnetScanlistEntry entry{};
  entry.ExplicitProducedSize = size;
  entry.ExplicitConsumedSize = size;
  entry.ExplicitTimerReload = 1000;
  entry.ExplicitPacketRate = 2500;
  return entry;
}

// The fixed layout of a maker's node in its boot loader: sectors 0 to 3.
bool FixedSectorSize(std::uint8_t sector, std::uint32_t* size) {
  static constexpr std::uint32_t kSizes[] = {0xFFFF, 0x2FFFF, 0x2FFFF, 0xFFFF};
  if (sector >= std::size(kSizes)) return false;
  *size = kSizes[sector];
  return true;
}

}  // namespace

TDNet_Downloader::TDNet_Downloader(const char* libraryName)
    : TNetworkDownloader(libraryName, kErasePayloadBytes) {
  for (int mac = 0; mac < kMacCount; ++mac) present_[mac].store(0);
}

TDNet_Downloader::~TDNet_Downloader() = default;

int TDNet_Downloader::GetFirmwareVersion(int* major, int* minor) {
  std::uint16_t revision = 0;
  const int result =
      binding_.GetAttribute_UINT(SelectedNode(), kIdentityClass, kInstance, kAttrRevisionPair, &revision);
  if (result != 0) {
    // The attribute is two bytes, major then minor, read as a little-endian UINT.
    if (major != nullptr) *major = revision & 0xFF;
    if (minor != nullptr) *minor = revision >> 8;
  }
  return result;
}

// The master fails a request without a code when the node's connection took
// none: still busy with another caller's exchange (the node polling's reads)
// past its reply time-out, or not open. kConnectionBusy is left then, so that
// the failure is not told with the code of an earlier call.
int TDNet_Downloader::SendCommand(const std::vector<std::uint8_t>& payload) {
  return WithFailureCode(
      [&] {
        return binding_.SetAttribute(SelectedNode(), kFirmwareClass, kInstance, kAttrCommand,
                                     static_cast<std::uint16_t>(payload.size()), payload.data());
      },
      kConnectionBusy);
}

int TDNet_Downloader::SetBootSector(std::uint8_t sector) {
  return binding_.SetAttribute_USINT(SelectedNode(), kFirmwareClass, kInstance, kAttrBootSector, sector);
}

int TDNet_Downloader::GetBootSector(std::uint8_t* sector) {
  std::uint8_t value = 0;
  const int result = binding_.GetAttribute_USINT(SelectedNode(), kFirmwareClass, kInstance, kAttrBootSector, &value);
  if (result != 0 && sector != nullptr) *sector = value;
  return result;
}

int TDNet_Downloader::ResetSelectedNode() {
  std::uint8_t reply[256];
  std::uint16_t replyLength = sizeof reply;
  return binding_.ExplicitService(SelectedNode(), kServiceReset, kIdentityClass, kInstance, 0, nullptr, &replyLength,
                                  reply);
}

int TDNet_Downloader::AddSelectedToScanlist(std::uint16_t explicitSize) {
  const DnetScanlistEntry entry = ExplicitEntry(explicitSize);
  return binding_.AddToScanlist(SelectedNode(), kAllocateExplicit, &entry);
}

int TDNet_Downloader::ExecuteSector(std::uint8_t) {
  if (ResetSelectedNode() == 0) return 0;
  platform::Sleep(kAfterResetMs);
  if (binding_.RemoveFromScanlist(SelectedNode(), kAllocateExplicit) == 0) return 0;
  ForgetNode(NodeNumber());
  platform::Sleep(kAfterResetMs);
  return AddSelectedToScanlist(kRestartExplicitSize);
}

int TDNet_Downloader::GetSectorDescription(std::uint8_t sector, SectorDescription* description) {
  if (description == nullptr) return 0;
  const std::uint8_t mac = SelectedNode();
  if (binding_.SetAttribute_USINT(mac, kFirmwareClass, kInstance, kAttrSectorSelect, sector) == 0) return 0;
  const auto readText = [&](std::uint16_t attribute, char* field, std::size_t capacity) {
    std::uint8_t reply[256];
    std::uint16_t length = sizeof reply;
    if (binding_.GetAttribute(mac, kFirmwareClass, kInstance, attribute, &length, reply) == 0) return false;
    // A SHORT_STRING: the length byte, then the characters, never more than arrived.
    const std::size_t received = std::min<std::size_t>(length, sizeof reply);
    const std::size_t characters = received == 0 ? 0 : std::min<std::size_t>(reply[0], received - 1);
    firmware::CopyText(std::span<const std::uint8_t>(reply + 1, characters), field, capacity);
    return true;
  };
  return readText(kAttrName, description->Name, sizeof description->Name) &&
                 readText(kAttrDescription, description->Description, sizeof description->Description) &&
                 readText(kAttrBuildDate, description->BuildDate, sizeof description->BuildDate) &&
                 readText(kAttrBuildTime, description->BuildTime, sizeof description->BuildTime) &&
                 binding_.GetAttribute_UDINT(mac, kFirmwareClass, kInstance, kAttrRevision, &description->Revision)
             ? 1
             : 0;
}

int TDNet_Downloader::GetSectorCount(std::uint8_t* count) {
  std::uint8_t value = 0;
  const int result = binding_.GetAttribute_USINT(SelectedNode(), kFirmwareClass, kInstance, kAttrSectorCount, &value);
  if (result != 0 && count != nullptr) *count = value;
  return result;
}

int TDNet_Downloader::GetSectorSize(std::uint8_t sector, std::uint32_t* size) {
  if (size == nullptr) return 0;
  const DnetNodeIdentity identity = binding_.Identity(SelectedNode());
  if (binding_.Loaded() && identity.VendorId == kMakerDeviceNetVendorId &&
      identity.ProductCode == kMakerBootLoaderProductCode) {
    return FixedSectorSize(sector, size) ? 1 : 0;
  }
  // The node reports the size of the sector it has selected, which is the
  // one last asked about, not necessarily this one.
  const int selected = binding_.SetAttribute_USINT(SelectedNode(), kFirmwareClass, kInstance, kAttrSectorSelect, sector);
  std::uint32_t value = 0;
  const int result = selected != 0 ? binding_.GetAttribute_UDINT(SelectedNode(), kFirmwareClass, kInstance,
                                                                 kAttrSectorSize, &value)
                                   : 0;
  *size = result != 0 ? value : 0;
  return result;
}

int TDNet_Downloader::GetDownloadMode(int* inDownloadMode) {
  std::uint16_t productCode = 0;
  const int result =
      binding_.GetAttribute_UINT(SelectedNode(), kIdentityClass, kInstance, kAttrProductCode, &productCode);
  if (inDownloadMode != nullptr) *inDownloadMode = result != 0 && (productCode & kBootLoaderBit) != 0 ? 1 : 0;
  return result;
}

TDNet_Downloader::NodeWait TDNet_Downloader::WaitForNodeState(bool online, int* lastResult) {
  for (int check = 0; check < kNodeStateChecks; ++check) {
    int state = 0;
    // Only the call's own code tells a vanished interface.
    *lastResult =
        WithFailureCode([&] { return binding_.NodeOnline(SelectedNode(), &state); }, kNodeStateUnread);
    if (*lastResult == 0 && platform::GetLastError() == platform::kErrorDeviceNotConnected) {
      // No node is seen through it again: waiting on would only hold the
      // user under the hourglass before the loss is told.
      NoteInterfaceLost();
      return NodeWait::InterfaceLost;
    }
    const bool seenOnline = *lastResult != 0 ? state != 0 : !online;
    if (seenOnline == online) return NodeWait::Seen;
    platform::Sleep(kNodeStateCheckMs);
  }
  return NodeWait::NotSeen;
}

int TDNet_Downloader::SetDownloadMode(int, std::uint32_t password) {
  const std::uint8_t mac = SelectedNode();
  if (binding_.SetAttribute_UDINT(mac, kFirmwareClass, kInstance, kAttrPassword, password) == 0) return 0;
  ResetSelectedNode();
  platform::Sleep(kAfterResetMs);
  if (binding_.RemoveFromScanlist(mac, kAllocateExplicit) == 0) return 0;
  int lastResult = 0;
  if (WaitForNodeState(false, &lastResult) == NodeWait::InterfaceLost) return 0;
  ForgetNode(NodeNumber());
  if (AddSelectedToScanlist(kBrowseExplicitSize) == 0) return 0;
  switch (WaitForNodeState(true, &lastResult)) {
    case NodeWait::Seen:
      return BackInDownloadMode();
    case NodeWait::InterfaceLost:
      return 0;
    case NodeWait::NotSeen:
      break;
  }
  // A node that never comes back is not in download mode. Its failure says
  // that the node did not answer; the calls before it left no code of a failure.
  platform::SetLastError(platform::kErrorTimeout);
  return 0;
}

// A node seen back on the network is in its boot loader only when its
// restart reached it: one that never restarted, or restarted into its
// application, would be taken for one ready for a download.
int TDNet_Downloader::BackInDownloadMode() {
  int inDownloadMode = 0;
  if (GetDownloadMode(&inDownloadMode) == 0) return 0;
  if (inDownloadMode != 0) return 1;
  platform::SetLastError(kNotInDownloadMode);
  return 0;
}

int TDNet_Downloader::WriteSectorChecksum(std::uint8_t sector) {
  const std::uint8_t mac = SelectedNode();
  if (binding_.SetAttribute_USINT(mac, kFirmwareClass, kInstance, kAttrSectorSelect, sector) == 0) return 0;
  const std::uint32_t sum = mirror_.WordSum(0, kChecksumWords);
  // What the node reports before the write. A node may report the sum over
  // its flash rather than the checksum it stored: that equals the program's
  // sum already, and proves nothing about a write that went unconfirmed.
  std::uint32_t before = 0;
  const bool unlikeBefore =
      binding_.GetAttribute_UDINT(mac, kFirmwareClass, kInstance, kAttrChecksum, &before) != 0 && before != sum;
  if (firmware::SendWithRetries(
          [&] { return binding_.SetAttribute_UDINT(mac, kFirmwareClass, kInstance, kAttrChecksum, sum); }) != 0) {
    return 1;
  }
  // Every write went unconfirmed; it may have landed all the same. Only a
  // value that the write turned into the program's sum shows the node holds it.
  std::uint32_t after = 0;
  if (!unlikeBefore || binding_.GetAttribute_UDINT(mac, kFirmwareClass, kInstance, kAttrChecksum, &after) == 0) {
    return 0;
  }
  return after == sum ? 1 : 0;
}

// Every entry of the node table has its number, though only MAC IDs 0 to 63
// can ever be present; the identity texts exist for those only.
std::string TDNet_Downloader::GetNodeText(int node) {
  const bool inTable = node >= 0 && static_cast<std::size_t>(node) < kNodeEntries;
  return binding_.Loaded() && inTable ? Format("%lu", static_cast<unsigned long>(node)) : std::string();
}

std::string TDNet_Downloader::GetSerialNumberText(int node) {
  return IdentityText(node, [](const DnetNodeIdentity& identity) {
    return Format("%lu", static_cast<unsigned long>(identity.SerialNumber));
  });
}

std::string TDNet_Downloader::GetProductCodeText(int node) {
  return IdentityText(node, [](const DnetNodeIdentity& identity) { return Format("%hu", identity.ProductCode); });
}

std::string TDNet_Downloader::GetDeviceTypeText(int node) {
  return IdentityText(node, [](const DnetNodeIdentity& identity) { return Format("%hu", identity.DeviceType); });
}

std::string TDNet_Downloader::GetRevisionText(int node) {
  return IdentityText(node, [](const DnetNodeIdentity& identity) {
    return Format("%i.%i", identity.Revision >> 8, identity.Revision & 0xFF);
  });
}

std::string TDNet_Downloader::GetVendorText(int node) {
  return IdentityText(node, [](const DnetNodeIdentity& identity) { return Format("%hu", identity.VendorId); });
}

std::string TDNet_Downloader::GetProductNameText(int node) {
  return IdentityText(node, [](const DnetNodeIdentity& identity) { return identity.ProductNameText(); });
}

std::string TDNet_Downloader::GetInterfaceAddressText() {
  if (!binding_.Loaded()) return {};
  return Format("%lu", static_cast<unsigned long>(binding_.Network().MacId));
}

void TDNet_Downloader::UndoGoOnline() {
  binding_.StopScan();
  binding_.SetOnline(0);
  binding_.CloseCard();
}

int TDNet_Downloader::GoOnline() {
  if (RefusedUnconfigured("ERROR")) return 0;
  if (!prompt::AskYes(kGoOnlineWarning, "Warning", prompt::kIconWarning, prompt::Owner::None)) return 0;
  // Each step may take seconds (an adapter's synchronisation, the duplicate
  // MAC ID check): it runs while the windows stay painted.
  {
    prompt::BusyCursor busy;
    if (prompt::RunLong([this] { return binding_.OpenInterface(); }) == 0) {
      prompt::Tell(OpenFailureText(binding_), "ERROR");
      return 0;
    }
  }
  const char* failure = nullptr;
  int scanning = 0;
  {
    prompt::BusyCursor busy;
    prompt::RunLong([this, &failure, &scanning] {
      if (binding_.SetMacID() == 0) {
        failure = "Cannot Set MacID";
      } else if (binding_.SetBaud() == 0) {
        failure = "Cannot Set Baud";
      } else if (binding_.SetOnline(1) == 0) {
        failure = "Cannot Go Online";
      } else if ((scanning = binding_.StartScan()) == 0) {
        // Online without a scan no node is ever found: said like the steps
        // before it, not left to an empty node table.
        failure = "Cannot Start Scan";
      }
      if (failure != nullptr) {
        UndoGoOnline();
        return 0;
      }
      StartBrowse();
      return 1;
    });
  }
  if (failure != nullptr) {
    prompt::Tell(failure, "ERROR");
    return 0;
  }
  return scanning;
}

void TDNet_Downloader::ReportInterfaceLost() { prompt::Tell(OpenFailureText(binding_), "ERROR"); }

std::string TDNet_Downloader::InterfaceCheck() { return InterfaceCheckText(binding_); }

int TDNet_Downloader::GoOffline() {
  binding_.StopScan();
  binding_.SetOnline(0);
  const int result = binding_.CloseCard();
  ClearNodeTable(kMacCount);
  return result;
}

int TDNet_Downloader::StartBrowse() {
  if (!binding_.Loaded()) return 0;
  const DnetScanlistEntry entry = ExplicitEntry(kBrowseExplicitSize);
  for (int mac = 0; mac < kMacCount; ++mac) {
    binding_.AddToScanlist(static_cast<std::uint8_t>(mac), kAllocateExplicit, &entry);
    inScanlist_[mac].fetch_or(1);
  }
  return 1;
}

int TDNet_Downloader::StopBrowse() {
  if (!binding_.Loaded()) return 0;
  for (int mac = 0; mac < kMacCount; ++mac) {
    if (present_[mac].load() != 0) continue;
    binding_.RemoveFromScanlist(static_cast<std::uint8_t>(mac), inScanlist_[mac].load());
    inScanlist_[mac].store(0);
  }
  return 1;
}

int TDNet_Downloader::VersionInformationWindow() { return binding_.VersionInformationWindow(); }

int TDNet_Downloader::ConfigurationWindow() { return binding_.DeviceNetConfigurationWindow() == 1 ? 1 : 0; }

int TDNet_Downloader::PollNodeChanges(int* changed) {
  if (changed == nullptr) return 0;
  *changed = 0;
  if (!binding_.Loaded()) return 0;
  std::uint32_t count = 0;
  for (int mac = 0; mac < kMacCount; ++mac) {
    int online = 0;
    // A failure without a code must not be read by the code an earlier call
    // left: a loss seen before (or another call's) would clear the table.
    const int answered = WithFailureCode(
        [&] { return binding_.NodeOnline(static_cast<std::uint8_t>(mac), &online); }, kNodeStateUnread);
    if (answered == 0) {
      if (platform::GetLastError() != platform::kErrorDeviceNotConnected) continue;
      // The interface vanished: no node can be reached through it.
      ClearNodeTable(kMacCount);
      NoteInterfaceLost();
      *changed = 1;
      return 1;
    }
    if (online != 0) ++count;
    const std::uint32_t state = online != 0 ? 1 : 0;
    if (state != reportedPresent_[mac].load()) {
      // The identity is read before the node counts as present, so the table
      // never shows a node without its data.
      if (state != 0) binding_.ReadIdentity(static_cast<std::uint8_t>(mac));
      present_[mac].store(state);
      *changed = 1;
    }
    reportedPresent_[mac].store(present_[mac].load());
    reportedNodeNumberWord_[mac].store(nodeNumberWord_[mac].load());
  }
  onlineCount_.store(count);
  if (count != reportedOnlineCount_.load()) {
    reportedOnlineCount_.store(count);
    *changed = 1;
  }
  return 1;
}

int TDNet_Downloader::ResetNode() {
  const int result = ResetSelectedNode();
  ForgetNode(NodeNumber());
  return result;
}

