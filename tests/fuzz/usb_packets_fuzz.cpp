// What a USB interface sends back: messages on the provider's wire, each
// either a packet from the read pipe or the answer to a control request.
// A packet becomes a frame only at the exact length of the time-stamp mode,
// with at most 8 data bytes and every field from the packet; an answer
// counts only at a size its query accepts, and the exports' helpers take no
// more from it than it holds and no more than their callers' buffers hold.
//
// Input: one byte for the time-stamp mode (0 to 2, 3 standing for a mode the
// link never takes), then messages, each a length byte and that many bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "drivers/commandlink.h"
#include "drivers/usblink.h"
#include "platform/lasterror.h"
#include "platform/usb_transport.h"
#include "tests/fuzz/fuzzcheck.h"

namespace {

using drivers::CanMessage;
using drivers::CommandChannel;
namespace command = drivers::command;
using platform::usbwire::MessageReader;
using platform::usbwire::MessageType;

std::uint32_t LittleEndian(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint32_t(bytes[i]) << (8 * i);
  return value;
}

void CheckPacket(std::span<const std::uint8_t> packet, int mode) {
  CanMessage frame{};
  frame.Id = 0x5A5A5A5A;
  const CanMessage before = frame;
  const bool taken = drivers::DecodeUsbPacket(packet, mode, &frame);
  FUZZ_CHECK(taken == (mode <= 2 && packet.size() == drivers::UsbReadPacketSize(mode)));
  if (!taken) {
    FUZZ_CHECK(std::memcmp(&frame, &before, sizeof frame) == 0);
    return;
  }
  FUZZ_CHECK(frame.Id == LittleEndian(packet.first(4)));
  FUZZ_CHECK(frame.Flags == packet[4]);
  FUZZ_CHECK(frame.Length == std::min<std::uint8_t>(packet[5], drivers::kMaxDataLength));
  FUZZ_CHECK(std::equal(frame.Data, frame.Data + drivers::kMaxDataLength, packet.begin() + 6));
  FUZZ_CHECK(frame.TimeStampLow == (mode >= 1 ? LittleEndian(packet.subspan(14, 4)) : 0));
  FUZZ_CHECK(frame.TimeStampHigh == (mode == 2 ? LittleEndian(packet.subspan(18, 4)) : 0));
}

// The answer of a control request, as the USB link hands it to the helpers.
class AnsweringChannel final : public CommandChannel {
 public:
  explicit AnsweringChannel(std::span<const std::uint8_t> answer) : answer_(answer) {}

  bool Ask(const Query& query, std::vector<std::uint8_t>* value) override {
    const bool taken = drivers::TakeUsbAnswer(query, answer_, value);
    const bool fits = answer_.size() >= query.minValueSize && answer_.size() <= query.maxValueSize;
    FUZZ_CHECK(taken == fits);
    if (taken) FUZZ_CHECK(std::equal(value->begin(), value->end(), answer_.begin(), answer_.end()));
    if (!taken) FUZZ_CHECK(platform::GetLastError() == query.misfitError);
    return taken;
  }
  bool Tell(std::uint8_t, std::span<const std::uint8_t>) override { return true; }
  bool SetTimeStampMode(std::uint8_t) override { return true; }
  bool GetParameterArray(std::uint16_t, std::vector<std::uint8_t>*) override { return false; }
  bool SetParameter(std::uint8_t, std::uint16_t, std::span<const std::uint8_t>) override { return true; }
  bool FirmwareUpgrade() override { return true; }

 private:
  std::span<const std::uint8_t> answer_;
};

void CheckAnswer(std::span<const std::uint8_t> answer) {
  AnsweringChannel channel(answer);
  for (const std::size_t size : {1u, 2u, 4u}) {
    std::uint32_t value = 0;
    const bool taken = drivers::AskValue(channel, command::kGetOnline, CommandChannel::ReplyForm::kPlain, size, &value);
    FUZZ_CHECK(taken == (answer.size() == size));
    if (taken) FUZZ_CHECK(value == LittleEndian(answer));
  }
  std::int32_t major = -1, minor = -1;
  if (drivers::AskVersion(channel, command::kFirmwareVersion, &major, &minor))
    FUZZ_CHECK(major == std::int32_t(LittleEndian(answer.subspan(2))) && minor == std::int32_t(LittleEndian(answer.first(2))));
  // The caller's buffer holds the longest name kept and its NUL, no more.
  const auto name = std::make_unique<char[]>(drivers::kMaxProductName + 1);
  FUZZ_CHECK(drivers::AskProductName(channel, name.get()));
  const std::size_t kept = std::min(answer.size(), drivers::kMaxProductName);
  FUZZ_CHECK(std::memcmp(name.get(), answer.data(), kept) == 0 && name[kept] == '\0');
}

void CheckMessage(std::span<const std::uint8_t> message, int mode) {
  MessageReader reader(message);
  if (!reader.Good()) return;
  if (reader.Type() == MessageType::kData) return CheckPacket(reader.Rest(), mode);
  if (reader.Type() != MessageType::kControlReply) return;
  reader.U32();  // the sequence number
  const std::uint32_t status = reader.U32();
  if (!reader.Good()) {
    FUZZ_CHECK(reader.Rest().empty());
    return;
  }
  FUZZ_CHECK(reader.Rest().size() == message.size() - 9);
  if (status == 0) CheckAnswer(reader.Rest());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] % 4;
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  while (!rest.empty()) {
    const std::size_t length = std::min<std::size_t>(rest[0], rest.size() - 1);
    // Each message in a block of its own, so that a read past it is caught.
    const std::vector<std::uint8_t> message(rest.begin() + 1, rest.begin() + 1 + std::ptrdiff_t(length));
    CheckMessage(message, mode);
    rest = rest.subspan(1 + length);
  }
  return 0;
}
