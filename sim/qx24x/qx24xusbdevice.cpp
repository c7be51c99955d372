/*
 * Serves a Qx24xModule as a USB device. OnControl dispatches each control request by code to
 * descriptor, query, setting or upgrade-mode handling, and returns 0 or an error code, filling out
 * only on success. Firmware reads and writes go to the module's firmware calls, and every other
 * query or setting goes to its Query or Apply.
 */
#include "sim/qx24x/qx24xusbdevice.h"

#include "drivers/usbdeviceclass.h"
#include "drivers/usblink.h"
#include "platform/lasterror.h"
#include "sim/qx240/qx240usbadapter.h"

namespace sim {
namespace {

constexpr std::uint16_t kMakerVendorId = 0x1d50;
constexpr std::uint16_t kQx24xProductId = 0x024F;
constexpr std::uint32_t kErrorInvalidFunction = 1;
constexpr std::uint32_t kErrorGenFailure = 31;
// Code, sector and a 24-bit address lead every firmware request.
constexpr std::size_t kFirmwareHeader = 5;
constexpr std::size_t kMaxFirmwareBytes = 8;

// Bytes 2 to 4 hold the address low byte first: 34 12 00 gives 0x001234.
std::uint32_t AddressOf(std::span<const std::uint8_t> in) {
  return std::uint32_t(in[2]) | std::uint32_t(in[3]) << 8 | std::uint32_t(in[4]) << 16;
}

}  // namespace

Qx24xUsbDevice::Qx24xUsbDevice(Qx24xModule& module, const std::string& instance)
    : module_(module),
      server_(*this, {drivers::kQx24xUsbClass, kMakerVendorId, kQx24xProductId, instance}) {}

Qx24xUsbDevice::~Qx24xUsbDevice() { Stop(); }

std::uint32_t Qx24xUsbDevice::OnControl(std::uint32_t code, std::span<const std::uint8_t> in,
                                        std::size_t outCapacity, std::vector<std::uint8_t>& out) {
  namespace request = drivers::usbrequest;
  switch (code) {
    case request::kDescriptor:
      // A descriptor request must carry exactly one descriptor block; any other size is refused
      // before out is touched.
      if (in.size() != drivers::UsbLink::kDescriptorBlockSize) return platform::kErrorInvalidParameter;
      out = MakerDeviceDescriptors(kMakerVendorId, kQx24xProductId);
      return 0;
    case request::kQuery: return Query(in, outCapacity, out);
    case request::kSetting: return Setting(in);
    case request::kEnterUpgradeMode:
      module_.RestartIntoBootLoader();
      return 0;
    default: return kErrorInvalidFunction;
  }
}

std::uint32_t Qx24xUsbDevice::Query(std::span<const std::uint8_t> in, std::size_t outCapacity,
                                    std::vector<std::uint8_t>& out) {
  // Every query, firmware read or value query, carries exactly the five header bytes.
  if (in.size() != kFirmwareHeader) return platform::kErrorInvalidParameter;
  // Code 2 is both the firmware read and the active-sector query: a read
  // asks for exactly the bytes it transfers (at most 8), a value query for a
  // whole answer buffer.
  if (in[0] == drivers::usbcommand::kReadFirmware && outCapacity <= kMaxFirmwareBytes) {
    // outCapacity is the byte count read: a capacity of 8 reads 8 bytes, and a capacity of 9 falls
    // through to the value query.
    auto bytes = module_.ReadFirmware(in[1], AddressOf(in), outCapacity);
    if (!bytes) return kErrorGenFailure;
    out = std::move(*bytes);
    return 0;
  }
  auto value = module_.Query(in);
  // A query the module does not know is an invalid function, not a failure.
  if (!value) return kErrorInvalidFunction;
  out = std::move(*value);
  return 0;
}

std::uint32_t Qx24xUsbDevice::Setting(std::span<const std::uint8_t> in) {
  if (in.empty()) return platform::kErrorInvalidParameter;
  if (in[0] == drivers::usbcommand::kWriteFirmware) {
    // A write carries 0 to 8 data bytes after the header, so 5 to 13 bytes in all.
    if (in.size() < kFirmwareHeader || in.size() > kFirmwareHeader + kMaxFirmwareBytes)
      return platform::kErrorInvalidParameter;
    std::vector<std::uint8_t> stored;
    // The module's stored answer is dropped here: the USB status only reports success or failure.
    return module_.WriteFirmware(in[1], AddressOf(in), in.subspan(kFirmwareHeader), &stored)
               ? 0
               : kErrorGenFailure;
  }
  return module_.Apply(in) ? 0 : kErrorGenFailure;
}

}  // namespace sim
