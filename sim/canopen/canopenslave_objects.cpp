// The object dictionary of the simulated CANopen slave: identity, heartbeat,
// the process image and the maker's firmware objects 0x3600 to 0x3611.
#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "platform/clock.h"
#include "sim/canopen/canopenslave.h"

namespace sim {
namespace {

using canopen_detail::Access;
using canopen_detail::Lookup;
using canopen_detail::ObjectShape;

// The command channel takes [02, sector, address x3, n, n data bytes] or
// [03, sector] with any padding.
constexpr std::size_t kWriteHeader = 6;
// An erase is two bytes, [03, sector], and every command needs at least an opcode and a sector
// byte, so FirmwareCommand rejects anything shorter with this length first.
constexpr std::size_t kEraseLength = 2;
// The data count n is one byte, so the longest write is 6 + 255 = 261 bytes. This is the command
// channel's maximum size, and CheckWrite refuses a longer download as too high.
constexpr std::size_t kMaxCommand = kWriteHeader + 255;
constexpr std::uint8_t kMemoryWrite = 0x02;
constexpr std::uint8_t kSectorErase = 0x03;

// The sector texts are cut to what the downloader's record fields hold.
constexpr std::size_t kNameLength = 15;
constexpr std::size_t kDescriptionLength = 31;
constexpr std::size_t kDateLength = 11;
constexpr std::size_t kTimeLength = 11;

// Sub-index 0 of 0x1018 reports this count; sub-indices 1 to 4 hold vendor, product code, revision
// and serial.
constexpr std::uint8_t kIdentityEntries = 4;
constexpr std::uint8_t kDigitalChannels = 8;
constexpr std::uint8_t kAnalogChannels = 4;

// For the fixed shapes, size is the exact length: CheckWrite refuses a shorter write as too low
// and a longer one as too high.
constexpr ObjectShape kU8Read{Access::ReadOnly, 1};
constexpr ObjectShape kU8Write{Access::WriteOnly, 1};
constexpr ObjectShape kU8ReadWrite{Access::ReadWrite, 1};
constexpr ObjectShape kU16Read{Access::ReadOnly, 2};
constexpr ObjectShape kU16ReadWrite{Access::ReadWrite, 2};
constexpr ObjectShape kU32Read{Access::ReadOnly, 4};
constexpr ObjectShape kU32Write{Access::WriteOnly, 4};
constexpr ObjectShape kTextRead{Access::ReadOnly, 0xFFFF, true};
// Variable, so CheckWrite accepts any length up to kMaxCommand; the command's inner structure is
// checked later in FirmwareCommand.
constexpr ObjectShape kCommandChannel{Access::WriteOnly, kMaxCommand, true};

// An object with sub-index 0 only; any other sub-index gets the no-sub-index abort with an empty
// shape.
Lookup Single(std::uint8_t subIndex, ObjectShape shape) {
  return subIndex == 0 ? Lookup{0, shape} : Lookup{sdo_abort::kNoSubIndex, {}};
}

// Sub-index 0 holds the entry count, sub-indices 1 to count the entries.
Lookup Array(std::uint8_t subIndex, std::uint8_t count, ObjectShape entry) {
  // Sub-index 0 is always a read-only U8 count, whatever the entries' shape. For example, Array(5,
  // 4, kU8Read) gives the no-sub-index abort.
  if (subIndex == 0) return {0, kU8Read};
  return subIndex <= count ? Lookup{0, entry} : Lookup{sdo_abort::kNoSubIndex, {}};
}

// Least significant byte first. For example, 0x1234 with size 2 gives {0x34, 0x12}; with size 1
// only the low byte 0x34 is kept.
std::vector<std::uint8_t> LittleEndian(std::uint32_t value, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return bytes;
}

// Reads at most four bytes and ignores the rest; an empty span gives 0. For example, {0x34, 0x12}
// gives 0x1234.
std::uint32_t FromLittleEndian(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 4); ++i) {
    value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  }
  return value;
}

// The default keeps the whole text. A limit cuts it, so a 20-character sector name with
// kNameLength keeps its first 15 characters. No terminator is added.
std::vector<std::uint8_t> Text(std::string_view text, std::size_t maxLength = std::string_view::npos) {
  const std::string_view shown = text.substr(0, maxLength);
  return {shown.begin(), shown.end()};
}

bool IsProcessObject(std::uint16_t index) {
  return index == 0x6000 || index == 0x6200 || index == 0x6401 || index == 0x6411;
}

}  // namespace

// Tested first in Find, so a fault can hide any object, including identity and PDO parameters.
bool CanopenSlave::IsAbsent(std::uint16_t index) const {
  return std::ranges::find(faults_.absentObjects, index) != faults_.absentObjects.end();
}

// Follows the flash's current mode, so 0x1018 sub 2 changes when the node enters or leaves the
// boot loader.
std::uint32_t CanopenSlave::ProductCode() const {
  return flash_.Mode() == FlashMode::BootLoader ? 0 : config_.productCode;
}

// The order matters. The fault lists come first, then the PDO parameter range, then the fixed
// table. The returned shape's access and size drive ReadObject and CheckWrite.
CanopenSlave::Lookup CanopenSlave::Find(std::uint16_t index, std::uint8_t subIndex) const {
  if (IsAbsent(index)) return {sdo_abort::kNoObject, {}};
  if (std::ranges::find(faults_.absentSubIndices, std::pair{index, subIndex}) != faults_.absentSubIndices.end()) {
    return {sdo_abort::kNoSubIndex, {}};
  }
  if (std::optional<Lookup> pdo = FindPdoObject(index, subIndex)) return *pdo;
  switch (index) {
    case 0x1000: return Single(subIndex, kU32Read);
    case 0x1001: return Single(subIndex, kU8Read);
    case 0x1008:
    case 0x1009:
    case 0x100A: return Single(subIndex, kTextRead);
    case 0x1017: return Single(subIndex, kU16ReadWrite);
    case 0x1018: return Array(subIndex, kIdentityEntries, kU32Read);
    case 0x3600: return Single(subIndex, kCommandChannel);
    case 0x3604: return Single(subIndex, kU8Write);
    case 0x3605:
    case 0x3606:
    case 0x3607:
    case 0x3608: return Single(subIndex, kTextRead);
    case 0x3609: return Single(subIndex, kU32Read);
    case 0x360A: return Single(subIndex, kU32Write);
    case 0x360B: return Single(subIndex, kU8ReadWrite);
    case 0x360D: return Single(subIndex, kU8Read);
    case 0x360E: return Single(subIndex, kU32Read);
    case 0x360F: return Single(subIndex, kU32Write);
    case 0x3610:
    case 0x3611: return Single(subIndex, kU8Read);
    case 0x6000: return Array(subIndex, kDigitalChannels, kU8Read);
    case 0x6200: return Array(subIndex, kDigitalChannels, kU8ReadWrite);
    case 0x6401: return Array(subIndex, kAnalogChannels, kU16Read);
    case 0x6411: return Array(subIndex, kAnalogChannels, kU16ReadWrite);
    default: return {sdo_abort::kNoObject, {}};
  }
}

// Value is reached only after Find has accepted index and sub-index, because Value indexes arrays
// with the sub-index unchecked.
SdoRead CanopenSlave::ReadObject(std::uint16_t index, std::uint8_t subIndex) const {
  const Lookup found = Find(index, subIndex);
  if (found.abort != 0) return {found.abort, {}};
  if (found.shape.access == Access::WriteOnly) return {sdo_abort::kReadOfWriteOnly, {}};
  return {0, Value(index, subIndex)};
}

// An empty size means the length is not known yet, so only existence, access and device state are
// checked. Length is checked when a size is given.
std::uint32_t CanopenSlave::CheckWrite(std::uint16_t index, std::uint8_t subIndex,
                                       std::optional<std::size_t> size) const {
  const Lookup found = Find(index, subIndex);
  if (found.abort != 0) return found.abort;
  if (found.shape.access == Access::ReadOnly) return sdo_abort::kWriteOfReadOnly;
  // Flash is only written while the boot loader runs.
  if (index == 0x3600 && flash_.Mode() != FlashMode::BootLoader) return sdo_abort::kDeviceState;
  if (!size) return 0;
  if (*size > found.shape.size) return sdo_abort::kLengthTooHigh;
  if (*size < found.shape.size && !found.shape.variable) return sdo_abort::kLengthTooLow;
  return 0;
}

std::uint32_t CanopenSlave::WriteObject(std::uint16_t index, std::uint8_t subIndex,
                                        std::span<const std::uint8_t> data, bool sizeIndicated) {
  const Lookup found = Find(index, subIndex);
  // Without a size indication the data may carry padding. For a fixed-size object it is cut to
  // that size, so four bytes written to a U8 object become one. Variable and unknown objects are
  // left whole, and an unknown object fails in CheckWrite.
  if (!sizeIndicated && found.abort == 0 && !found.shape.variable) data = data.first(std::min(data.size(), found.shape.size));
  if (const std::uint32_t refused = CheckWrite(index, subIndex, data.size()); refused != 0) return refused;
  return Store(index, subIndex, data);
}

// Assumes Find accepted the pair. The sector objects below all describe selectedSector_, as chosen
// through 0x3604.
std::vector<std::uint8_t> CanopenSlave::Value(std::uint16_t index, std::uint8_t subIndex) const {
  if (FindPdo(index) != nullptr) return PdoValue(index, subIndex);
  const std::size_t sector = selectedSector_;
  switch (index) {
    case 0x1000: return LittleEndian(config_.deviceType, 4);
    case 0x1001: return {errorRegister_};
    case 0x1008: return Text(config_.deviceName);
    case 0x1009: return Text(config_.hardwareVersion);
    case 0x100A: return Text(config_.softwareVersion);
    case 0x1017: return LittleEndian(heartbeatMs_, 2);
    case 0x1018: {
      // identity[0] is the entry count and goes out as one byte; sub-indices 1 to 4 go out as four
      // bytes.
      const std::uint32_t identity[] = {kIdentityEntries, config_.vendor, ProductCode(), config_.revision,
                                        config_.serial};
      return LittleEndian(identity[subIndex], subIndex == 0 ? 1 : 4);
    }
    case 0x3605: return Text(flash_.Info(sector).name, kNameLength);
    case 0x3606: return Text(flash_.Info(sector).description, kDescriptionLength);
    case 0x3607: return Text(flash_.Info(sector).buildDate, kDateLength);
    case 0x3608: return Text(flash_.Info(sector).buildTime, kTimeLength);
    case 0x3609: return LittleEndian(flash_.Info(sector).revision, 4);
    case 0x360B: return {flash_.BootSector()};
    case 0x360D: return {static_cast<std::uint8_t>(flash_.SectorCount())};
    case 0x360E: return LittleEndian(flash_.ReportedSize(sector), 4);
    case 0x3610: return {static_cast<std::uint8_t>(flash_.ChecksumValid(sector) ? 1 : 0)};
    case 0x3611: return {static_cast<std::uint8_t>(config_.checksumWidth)};
    // Sub-index 0 answers the channel count; sub-index k reads element k - 1.
    case 0x6000: return {subIndex == 0 ? kDigitalChannels : process_.digitalInputs[subIndex - 1]};
    case 0x6200: return {subIndex == 0 ? kDigitalChannels : process_.digitalOutputs[subIndex - 1]};
    case 0x6401:
      return subIndex == 0 ? std::vector{kAnalogChannels} : LittleEndian(process_.analogInputs[subIndex - 1], 2);
    case 0x6411:
      return subIndex == 0 ? std::vector{kAnalogChannels} : LittleEndian(process_.analogOutputs[subIndex - 1], 2);
    default: return {};
  }
}

// Assumes CheckWrite passed. Every object except the command channel is decoded from up to four
// little-endian bytes.
std::uint32_t CanopenSlave::Store(std::uint16_t index, std::uint8_t subIndex, std::span<const std::uint8_t> data) {
  if (index == 0x3600) return FirmwareCommand(data);
  const std::uint32_t value = FromLittleEndian(data);
  if (FindPdo(index) != nullptr) return StorePdo(index, subIndex, value);
  switch (index) {
    case 0x1017:
      heartbeatMs_ = static_cast<std::uint16_t>(value);
      if (value == 0) {
        heartbeatDueUs_.reset();
      } else {
        // The heartbeat restarts from the moment of the write; 1000 written gives the next
        // heartbeat 1,000,000 µs from now.
        heartbeatDueUs_ = platform::NowMicroseconds() + value * std::uint64_t{1000};
      }
      return 0;
    case 0x3604:
      // Sector numbers run from 0, so with three sectors a value of 3 is refused.
      if (value >= flash_.SectorCount()) return sdo_abort::kValueRange;
      selectedSector_ = static_cast<std::uint8_t>(value);
      return 0;
    case 0x360A:
      // The checksum value written is stored along with the sum computed over the selected sector
      // at the configured width.
      flash_.StoreChecksum(selectedSector_, value, flash_.CanopenSum(selectedSector_, config_.checksumWidth));
      return 0;
    case 0x360B:
      return flash_.SetBootSector(value) == FlashStatus::Ok ? 0 : sdo_abort::kValueRange;
    case 0x360F:
      // A refused password aborts with cannot-store; whether download mode follows is up to the
      // flash model.
      return flash_.OfferPassword(value) ? 0 : sdo_abort::kCannotStore;
    // Stored values are truncated to the entry width, so 0x1FF becomes 0xFF in a U8 entry.
    case 0x6000: process_.digitalInputs[subIndex - 1] = static_cast<std::uint8_t>(value); return 0;
    case 0x6200: process_.digitalOutputs[subIndex - 1] = static_cast<std::uint8_t>(value); return 0;
    case 0x6401: process_.analogInputs[subIndex - 1] = static_cast<std::uint16_t>(value); return 0;
    case 0x6411: process_.analogOutputs[subIndex - 1] = static_cast<std::uint16_t>(value); return 0;
    default: return sdo_abort::kWriteOfReadOnly;
  }
}

// An erase accepts trailing bytes. A write must be exactly the six header bytes plus n data bytes,
// where n is payload[5].
std::uint32_t CanopenSlave::FirmwareCommand(std::span<const std::uint8_t> payload) {
  if (payload.size() < kEraseLength) return sdo_abort::kLengthTooLow;
  const std::uint8_t sector = payload[1];
  FlashStatus status = FlashStatus::Ok;
  if (payload[0] == kSectorErase) {
    status = flash_.Erase(sector);
  } else if (payload[0] == kMemoryWrite) {
    if (payload.size() < kWriteHeader) return sdo_abort::kLengthTooLow;
    // For example, n = 4 needs exactly 10 bytes; 9 or 11 are refused.
    if (payload.size() != kWriteHeader + payload[5]) return sdo_abort::kLength;
    // The address is 24 bits, least significant byte first, so bytes 00 10 02 give 0x021000.
    const std::uint32_t address = payload[2] | (payload[3] << 8) | (payload[4] << 16);
    status = flash_.Write(sector, address, payload.subspan(kWriteHeader));
  } else {
    return sdo_abort::kValueRange;
  }
  // Any status other than Ok from the flash, for either command, is reported with the value-range
  // abort.
  return status == FlashStatus::Ok ? 0 : sdo_abort::kValueRange;
}

// Takes the mutex because the slave's own thread reads the image. Find supplies the entry width,
// so the value is encoded at one or two bytes and truncated. A sub-index hidden by the absent
// faults also throws here.
void CanopenSlave::SetProcessValue(std::uint16_t index, std::uint8_t subIndex, std::uint32_t value) {
  std::lock_guard lock(mutex_);
  const Lookup found = Find(index, subIndex);
  if (!IsProcessObject(index) || subIndex == 0 || found.abort != 0) {
    throw std::invalid_argument("not an entry of the process image");
  }
  Store(index, subIndex, LittleEndian(value, found.shape.size));
}

// Reads back through Value and decodes it, so a U16 entry comes back as 0 to 0xFFFF. It throws
// under the same conditions as SetProcessValue.
std::uint32_t CanopenSlave::ProcessValue(std::uint16_t index, std::uint8_t subIndex) const {
  std::lock_guard lock(mutex_);
  if (!IsProcessObject(index) || subIndex == 0 || Find(index, subIndex).abort != 0) {
    throw std::invalid_argument("not an entry of the process image");
  }
  return FromLittleEndian(Value(index, subIndex));
}

}  // namespace sim
