/*
 * Simulates a sectored flash in which each sector holds its bytes, first all 0xFF, plus a stored
 * checksum and a flag saying whether it is valid. Erase and Write change bytes and clear that flag
 * until StoreChecksum records a value equal to the caller's expected one. Restart picks the boot
 * loader when the password was offered since the last restart or the boot sector's checksum is
 * invalid. Sector information comes from the layout until Erase switches it to a record read from
 * the image.
 */
#include "sim/flash/firmwareflash.h"

#include <algorithm>
#include <stdexcept>

namespace sim {
namespace {

constexpr std::uint8_t kErased = 0xFF;
// Caps the sector count so every index fits the uint8_t that SetBootSector casts it to.
constexpr std::size_t kMaxSectors = 256;  // sector numbers travel in one byte
// The revision an empty sector reports.
constexpr std::uint32_t kEmptyRevision = 0xFFFFFFFF;

}  // namespace

std::vector<FlashSector> FirmwareFlash::StandardLayout() {
  return {
      {0x10000, {"Boot", "Boot loader", "", "", 0}},
      {0x30000, {"Application", "Application image", "", "", 0}},
      {0x30000, {"Update", "Application update", "", "", 0}},
      {0x10000, {"Data", "Parameter data", "", "", 0}},
  };
}

FirmwareFlash::FirmwareFlash(std::vector<FlashSector> sectors, std::uint32_t password, FlashMode mode)
    : password_(password), mode_(mode) {
  if (sectors.empty() || sectors.size() > kMaxSectors) {
    throw std::invalid_argument("a flash needs 1 to 256 sectors");
  }
  for (FlashSector& layout : sectors) {
    if (layout.size == 0) throw std::invalid_argument("a flash sector cannot be empty");
    Sector sector{std::move(layout), {}, 0, false};
    sector.bytes.assign(sector.layout.size, kErased);
    sectors_.push_back(std::move(sector));
  }
  // The factory stored a valid checksum for every sector its layout describes
  // as holding firmware. A node delivered in its boot loader stays there
  // because its boot sector's checksum is not valid.
  for (std::size_t sector = 0; sector < sectors_.size(); ++sector) {
    const bool stuck = mode == FlashMode::BootLoader && sector == bootSector_;
    // A layout revision of 0xFFFFFFFF marks a sector as holding no firmware, so no checksum is
    // stored for it; the checksums that are stored are sums over the freshly erased bytes.
    if (stuck || sectors_[sector].layout.info.revision == kEmptyRevision) continue;
    sectors_[sector].storedChecksum = DeviceNetSum(sector);
    sectors_[sector].checksumValid = true;
  }
}

FirmwareFlash::Sector* FirmwareFlash::Find(std::size_t sector) {
  return sector < sectors_.size() ? &sectors_[sector] : nullptr;
}

const FirmwareFlash::Sector* FirmwareFlash::Find(std::size_t sector) const {
  return sector < sectors_.size() ? &sectors_[sector] : nullptr;
}

std::uint32_t FirmwareFlash::SectorSize(std::size_t sector) const {
  const Sector* found = Find(sector);
  return found != nullptr ? found->layout.size : 0;
}

std::uint32_t FirmwareFlash::ReportedSize(std::size_t sector) const {
  const std::uint32_t size = SectorSize(sector);
  // Reports the highest address rather than the size: 0x10000 reports 0xFFFF, and an unknown
  // sector reports 0.
  return size != 0 ? size - 1 : 0;
}

SectorInfo FirmwareFlash::Info(std::size_t sector) const {
  const Sector& found = sectors_.at(sector);
  return found.describedByImage ? RecordInImage(found) : found.layout.info;
}

void FirmwareFlash::SetInfo(std::size_t sector, SectorInfo info) {
  Sector& found = sectors_.at(sector);
  found.layout.info = std::move(info);
  found.describedByImage = false;
}

SectorInfo FirmwareFlash::RecordInImage(const Sector& sector) const {
  std::size_t at = kDescriptionAddress;
  // A text ends at its first NUL, or at an erased byte, or fills its field.
  const auto text = [&](std::size_t field) {
    std::string value;
    for (std::size_t i = 0; i < field; ++i) {
      const std::uint8_t byte = ByteAt(sector, at + i);
      if (byte == 0 || byte == kErased) break;
      value += static_cast<char>(byte);
    }
    at += field;
    return value;
  };
  SectorInfo info;
  info.name = text(16);
  info.description = text(32);
  info.buildDate = text(12);
  info.buildTime = text(12);
  // The revision follows the four text fields, 72 bytes past kDescriptionAddress, least
  // significant byte first, so bytes 01 02 00 00 contribute 0x0201. Bytes past the sector end read
  // as erased, so an erased image reports 0xFFFFFFFF, the empty revision.
  for (std::size_t i = 0; i < 4; ++i) info.revision |= std::uint32_t{ByteAt(sector, at + i)} << (8 * i);
  return info;
}

FlashStatus FirmwareFlash::Erase(std::size_t sector) {
  Sector* found = Find(sector);
  if (found == nullptr) return FlashStatus::BadSector;
  std::ranges::fill(found->bytes, kErased);
  found->checksumValid = false;
  // From now on Info reads the record written into the image instead of the layout, until SetInfo
  // replaces it.
  found->describedByImage = true;
  return FlashStatus::Ok;
}

FlashStatus FirmwareFlash::Write(std::size_t sector, std::uint32_t address, std::span<const std::uint8_t> data) {
  Sector* found = Find(sector);
  if (found == nullptr) return FlashStatus::BadSector;
  // Checked in this order so size minus address cannot underflow. In a 0x10000-byte sector, 3
  // bytes at 0xFFFE fail because 3 exceeds the 2 bytes left.
  if (address > found->bytes.size() || data.size() > found->bytes.size() - address) return FlashStatus::OutOfRange;
  // Writing ANDs into each byte, so it can only clear bits: 0x0F written over 0xF0 leaves 0x00,
  // and only Erase sets bits again.
  for (std::size_t i = 0; i < data.size(); ++i) found->bytes[address + i] &= data[i];
  found->checksumValid = false;
  return FlashStatus::Ok;
}

std::span<const std::uint8_t> FirmwareFlash::Image(std::size_t sector) const {
  const Sector* found = Find(sector);
  if (found == nullptr) return {};
  return found->bytes;
}

std::uint8_t FirmwareFlash::ByteAt(const Sector& sector, std::size_t i) const {
  return i < sector.bytes.size() ? sector.bytes[i] : kErased;
}

std::uint32_t FirmwareFlash::WordSum(const Sector& sector, std::size_t bytes) const {
  std::uint32_t sum = 0;
  // Sums 16-bit words taken low byte first, so bytes 0x34 0x12 add 0x1234. An odd last byte is
  // left out, and the sum wraps modulo 2^32.
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    sum += static_cast<std::uint32_t>(ByteAt(sector, i) | (ByteAt(sector, i + 1) << 8));
  }
  return sum;
}

std::uint32_t FirmwareFlash::DeviceNetSum(std::size_t sector) const {
  const Sector* found = Find(sector);
  return found != nullptr ? WordSum(*found, kChecksumWindow) : 0;
}

std::uint32_t FirmwareFlash::CanopenSum(std::size_t sector, unsigned width) const {
  const Sector* found = Find(sector);
  if (found == nullptr) return 0;
  // Unlike DeviceNetSum, the window stops at the reported size, one byte short of the sector.
  // Width 16 gives a word sum, width 8 a byte sum, and any other width gives 0.
  const std::size_t bytes = std::min<std::size_t>(ReportedSize(sector), kChecksumWindow);
  if (width == 16) return WordSum(*found, bytes);
  if (width != 8) return 0;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes; ++i) sum += found->bytes[i];
  return sum;
}

FlashStatus FirmwareFlash::StoreChecksum(std::size_t sector, std::uint32_t value, std::uint32_t expected) {
  Sector* found = Find(sector);
  if (found == nullptr) return FlashStatus::BadSector;
  found->storedChecksum = value;
  // The caller supplies the expected value. Storing any other value leaves the sector invalid,
  // which keeps Restart in the boot loader when that sector is the boot sector.
  found->checksumValid = value == expected;
  return FlashStatus::Ok;
}

std::uint32_t FirmwareFlash::StoredChecksum(std::size_t sector) const {
  const Sector* found = Find(sector);
  return found != nullptr ? found->storedChecksum : 0;
}

bool FirmwareFlash::ChecksumValid(std::size_t sector) const {
  const Sector* found = Find(sector);
  return found != nullptr && found->checksumValid;
}

FlashStatus FirmwareFlash::SetBootSector(std::size_t sector) {
  if (Find(sector) == nullptr) return FlashStatus::BadSector;
  bootSector_ = static_cast<std::uint8_t>(sector);
  return FlashStatus::Ok;
}

bool FirmwareFlash::OfferPassword(std::uint32_t password) {
  if (password != password_) return false;
  armed_ = true;
  return true;
}

FlashMode FirmwareFlash::Restart() {
  if (armed_ || !ChecksumValid(bootSector_)) {
    mode_ = FlashMode::BootLoader;
  } else {
    mode_ = FlashMode::Application;
  }
  // The password arms only the next restart; after it, the password must be offered again.
  armed_ = false;
  return mode_;
}

}  // namespace sim
