/*
 * Turns CommandLink's controller operations and the shared query helpers into commands on a
 * CommandChannel. Values go out as little-endian argument bytes through TellValue, and replies
 * come back through Ask and are folded into a 32-bit value by AskValue. AskVersion and
 * AskParameter build on AskValue, while AskProductName keeps a reply of any length. The receive
 * side's failure path sets deviceGone_ before it tells the receivers, so FailEmptyReceive can then
 * report the device as not connected.
 */
#include "drivers/commandlink.h"

#include <algorithm>
#include <cstdint>

#include "platform/iochannel.h"
#include "platform/lasterror.h"

namespace drivers {
namespace {

// Byte i holds bits 8i to 8i+7, so 0x12345678 with size 2 gives {0x78, 0x56}; bits above `size`
// bytes are dropped.
std::vector<std::uint8_t> LittleEndian(std::uint32_t value, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t(value >> (8 * i));
  return bytes;
}

// Only the first four bytes count and the first is the lowest, so {0x34, 0x12} gives 0x1234 and an
// empty span gives 0.
std::uint32_t FromLittleEndian(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) value |= std::uint32_t(bytes[i]) << (8 * i);
  return value;
}

}  // namespace

// The argument is a single byte, 1 for online and 0 for offline.
bool CommandLink::SetOnline(bool on) { return TellValue(*this, command::kSetOnline, on ? 1 : 0, 1); }

bool CommandLink::GetOnline(std::int32_t* on) {
  std::uint32_t value = 0;
  if (!AskValue(*this, command::kGetOnline, ReplyForm::kPlain, 1, &value)) return false;
  *on = std::int32_t(value);
  return true;
}

bool CommandLink::SetBaud(std::uint32_t bitRate) { return TellValue(*this, command::kSetBaud, bitRate, 4); }

bool CommandLink::GetBaud(std::uint32_t* bitRate) {
  return AskValue(*this, command::kGetBaud, ReplyForm::kPlain, 4, bitRate);
}

// Always fails with kErrorNotSupported, whatever id is given.
bool CommandLink::SetId(std::int32_t) {
  platform::SetLastError(kErrorNotSupported);
  return false;
}

// The flag is set before the receivers are told, so a receiver woken by TellReceiversOfLoss
// already sees DeviceGone() true and gets kErrorDeviceNotConnected rather than kErrorNoFrame.
bool CommandLink::ReadAgainAfterFailure(int failedReads) {
  if (drivers::ReadAgainAfterFailure(failedReads)) return true;
  deviceGone_ = true;
  TellReceiversOfLoss();
  return false;
}

bool CommandLink::FailEmptyReceive() const {
  platform::SetLastError(DeviceGone() ? platform::kErrorDeviceNotConnected : kErrorNoFrame);
  return false;
}

bool CommandLink::AddFilter(std::uint32_t id) { return TellValue(*this, command::kAddFilter, id, 4); }

bool CommandLink::RemoveFilter(std::uint32_t id) {
  return TellValue(*this, command::kRemoveFilter, id, 4);
}

bool AskValue(CommandChannel& channel, std::uint8_t code, CommandChannel::ReplyForm form,
              std::size_t size, std::uint32_t* value, std::span<const std::uint8_t> arguments,
              std::uint32_t misfitError) {
  // The one `size` fills both size fields of the query, where AskProductName gives 0 and SIZE_MAX;
  // misfitError is passed on with the query.
  const CommandChannel::Query query{code, {arguments.begin(), arguments.end()}, form, size, size,
                                    CommandChannel::kQueryWaitMs, misfitError};
  std::vector<std::uint8_t> bytes;
  if (!channel.Ask(query, &bytes)) return false;
  *value = FromLittleEndian(bytes);
  return true;
}

bool AskVersion(CommandChannel& channel, std::uint8_t code, std::int32_t* major,
                std::int32_t* minor) {
  std::uint32_t value = 0;
  // A reply value of 0x00020001 yields major 2 and minor 1.
  if (!AskValue(channel, code, CommandChannel::ReplyForm::kPlain, 4, &value)) return false;
  *major = std::int32_t(value >> 16);
  *minor = std::int32_t(value & 0xFFFF);
  return true;
}

bool AskProductName(CommandChannel& channel, char* name) {
  // A serial reply frame carries 7 characters, a USB answer what the module has.
  const CommandChannel::Query query{command::kProductName, {}, CommandChannel::ReplyForm::kEcho, 0,
                                    SIZE_MAX};
  std::vector<std::uint8_t> bytes;
  if (!channel.Ask(query, &bytes)) return false;
  // The name is cut to kMaxProductName (32) characters, so `name` must hold 33 bytes; a
  // 7-character serial reply puts its NUL at name[7].
  const std::size_t kept = std::min(bytes.size(), kMaxProductName);
  std::copy_n(bytes.begin(), kept, name);
  name[kept] = '\0';
  return true;
}

bool AskParameter(CommandChannel& channel, std::uint8_t kind, std::uint16_t number,
                  std::uint32_t* value) {
  // `kind` indexes this table, so kU8 asks for 1 byte, kU16 for 2 and kU32 for 4; the check below
  // keeps it inside the table, which refuses kArray (7).
  static constexpr std::size_t kSizeOfKind[] = {1, 2, 4};
  if (kind > parameter::kU32) {
    platform::SetLastError(kErrorBadArgument);
    return false;
  }
  // A zero byte, the kind, then the number low byte first: parameter 0x0102 of kind kU16 sends {0,
  // 1, 0x02, 0x01}.
  const std::uint8_t arguments[] = {0, kind, std::uint8_t(number), std::uint8_t(number >> 8)};
  return AskValue(channel, command::kParameterGet, CommandChannel::ReplyForm::kEcho,
                  kSizeOfKind[kind], value, arguments);
}

bool TellValue(CommandChannel& channel, std::uint8_t code, std::uint32_t value, std::size_t size,
               std::span<const std::uint8_t> leading) {
  std::vector<std::uint8_t> arguments(leading.begin(), leading.end());
  // The leading bytes go first, then the value: 500000 (0x0007A120) with size 4 appends {0x20,
  // 0xA1, 0x07, 0x00}.
  const auto bytes = LittleEndian(value, size);
  arguments.insert(arguments.end(), bytes.begin(), bytes.end());
  return channel.Tell(code, arguments);
}

}  // namespace drivers
