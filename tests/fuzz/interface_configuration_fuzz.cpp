// The interface configuration record as the four configuration libraries
// read it back from the registry file. Whatever the file holds, a read
// writes only the fields its library keeps, within the caller's records; the
// access point ends with a NUL inside its 256 bytes; a read that finds no
// interface key leaves the interface fields as they were; and a record saved
// reads back as it was saved.
//
// Input: one byte choosing the interface type the caller gives (low four
// bits) and the library whose record is saved and read back (the next two),
// then the registry file's text.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "config/configurationstore.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/memoryfile.h"

namespace {

using config::ConfigurationLibrary;

constexpr const char* kBaseKey = "\\Software\\Vorkelt, LLC.\\Flashwright\\";

constexpr std::int32_t kCallerTypes[] = {
    CAN_INTERFACE_QX240,  CAN_INTERFACE_SST_CAN2A,  CAN_INTERFACE_AB_KFD, CAN_INTERFACE_IXXAT_VCI,
    DNET_INTERFACE_QX241, DNET_INTERFACE_SST_DNSCAN, COPN_INTERFACE_QX242, INTERFACE_QX262,
    INTERFACE_QX24X,      -1};

constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::size_t kNetworkRecordSize = 52;
// The leading fields of a network record that the store reads and writes.
constexpr std::size_t kNetworkFieldsSize = 12;
// The board fields (SubType to Reserved3), kept by the CAN and DeviceNet stores only.
constexpr std::size_t kBoardFieldsBegin = offsetof(InterfaceConfiguration, SubType);
constexpr std::size_t kBoardFieldsEnd = offsetof(InterfaceConfiguration, AccessPoint);

using NetworkRecord = std::array<std::uint8_t, kNetworkRecordSize>;

bool KeepsBoardFields(ConfigurationLibrary library) {
  return library == ConfigurationLibrary::kCan || library == ConfigurationLibrary::kDeviceNet;
}

// Records in blocks of their own size, so that a write past them is caught.
struct Records {
  explicit Records(ConfigurationLibrary library, std::int32_t type)
      : cfg(std::make_unique<InterfaceConfiguration>()),
        network(library == ConfigurationLibrary::kQx24x ? nullptr : std::make_unique<NetworkRecord>()) {
    std::memset(cfg.get(), kUntouched, sizeof *cfg);
    cfg->InterfaceType = type;
    if (network) network->fill(kUntouched);
  }
  const std::uint8_t* Bytes(std::size_t offset) const { return reinterpret_cast<const std::uint8_t*>(cfg.get()) + offset; }
  bool Untouched(std::size_t begin, std::size_t end) const {
    for (std::size_t i = begin; i < end; ++i)
      if (*Bytes(i) != kUntouched) return false;
    return true;
  }

  std::unique_ptr<InterfaceConfiguration> cfg;
  std::unique_ptr<NetworkRecord> network;
};

std::int32_t NetworkField(const NetworkRecord& record, std::size_t index) {
  std::int32_t value;
  std::memcpy(&value, record.data() + 4 * index, sizeof value);
  return value;
}

// The CAN store keeps its two flags as 1 or 0.
bool SameNetworkFields(ConfigurationLibrary library, const NetworkRecord& saved, const NetworkRecord& read) {
  for (std::size_t i = 0; i < kNetworkFieldsSize / 4; ++i) {
    const std::int32_t was = NetworkField(saved, i), is = NetworkField(read, i);
    const bool flag = library == ConfigurationLibrary::kCan && i > 0;
    if (flag ? (was != 0) != (is != 0) : was != is) return false;
  }
  return true;
}

void CheckRead(ConfigurationLibrary library, const Records& records, int result, std::int32_t callerType) {
  FUZZ_CHECK(result == 0 || result == 1);
  if (library == ConfigurationLibrary::kQx24x) FUZZ_CHECK(records.cfg->InterfaceType == callerType);
  if (records.network) {
    for (std::size_t i = kNetworkFieldsSize; i < kNetworkRecordSize; ++i) FUZZ_CHECK((*records.network)[i] == kUntouched);
  }
  if (result == 0) {
    FUZZ_CHECK(records.Untouched(offsetof(InterfaceConfiguration, Port), sizeof(InterfaceConfiguration)));
    return;
  }
  FUZZ_CHECK(std::memchr(records.cfg->AccessPoint, '\0', kAccessPointCapacity) != nullptr);
  if (!KeepsBoardFields(library)) FUZZ_CHECK(records.Untouched(kBoardFieldsBegin, kBoardFieldsEnd));
}

// What was read is saved and read back into fresh records.
void CheckRoundTrip(ConfigurationLibrary library, const Records& read) {
  if (config::SaveConfiguration(library, kBaseKey, read.cfg.get(), read.network.get()) != 1) return;
  Records reread(library, read.cfg->InterfaceType);
  FUZZ_CHECK(config::ReadConfiguration(library, kBaseKey, reread.cfg.get(), reread.network.get()) == 1);
  const std::size_t keptEnd = KeepsBoardFields(library) ? kBoardFieldsEnd : kBoardFieldsBegin;
  FUZZ_CHECK(std::memcmp(reread.cfg.get(), read.cfg.get(), keptEnd) == 0);
  FUZZ_CHECK(std::strncmp(reread.cfg->AccessPoint, read.cfg->AccessPoint, kAccessPointCapacity) == 0);
  if (read.network) FUZZ_CHECK(SameNetworkFields(library, *read.network, *reread.network));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int32_t callerType = kCallerTypes[(data[0] & 0x0F) % std::size(kCallerTypes)];
  const auto savedLibrary = static_cast<ConfigurationLibrary>((data[0] >> 4) & 3);
  const MemoryFile registry(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  FUZZ_CHECK(::setenv("FLASHWRIGHT_REGISTRY", registry.Path().c_str(), 1) == 0);

  for (const ConfigurationLibrary library : {ConfigurationLibrary::kCan, ConfigurationLibrary::kDeviceNet,
                                             ConfigurationLibrary::kCANopen, ConfigurationLibrary::kQx24x}) {
    Records records(library, callerType);
    const int result = config::ReadConfiguration(library, kBaseKey, records.cfg.get(), records.network.get());
    CheckRead(library, records, result, callerType);
    // Saving writes the file once per value: one library's round trip keeps
    // the runs quick.
    if (result == 1 && library == savedLibrary) CheckRoundTrip(library, records);
  }
  return 0;
}
