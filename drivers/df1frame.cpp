/*
 * Builds DF1 host messages and parses the module's byte stream one byte at a time. EncodeMessage
 * puts an 8-byte header before the data, doubles each DLE and closes with DLE ETX and a block
 * check taken over the unstuffed body. Parser::Feed walks a five-state machine: DLE STX opens a
 * body, Collect counts and sums each unstuffed byte, DLE ETX moves to the check byte, and Finish
 * tests the sum and size before copying out the Message. Control symbols after a DLE are reported
 * whether they come between messages or inside one.
 */
#include "drivers/df1frame.h"

#include <algorithm>

namespace drivers::df1 {
namespace {

constexpr std::uint8_t kHostCommand = 0x0C;

// Doubling lets the receiver tell a data byte 0x10 from a DLE that begins ETX or a control symbol.
void AppendStuffed(std::vector<std::uint8_t>& out, std::uint8_t byte) {
  out.push_back(byte);
  if (byte == kDle) out.push_back(kDle);
}

}  // namespace

std::uint8_t BlockCheck(std::span<const std::uint8_t> bytes) {
  std::uint8_t sum = 0;
  for (std::uint8_t byte : bytes) sum = std::uint8_t(sum + byte);
  // Negating the sum makes body plus check add to 0 modulo 256: {0x0C, 0x05} sums to 0x11, the
  // check is 0xEF, and 0x11 + 0xEF = 0x100.
  return std::uint8_t(-sum);
}

std::vector<std::uint8_t> EncodeMessage(std::uint16_t tns, std::uint16_t id,
                                        std::span<const std::uint8_t> data) {
  // TNS and identifier go low byte first, so tns 0x1234 gives bytes 0x34, 0x12.
  std::vector<std::uint8_t> body = {0, 0, kHostCommand, 0, std::uint8_t(tns), std::uint8_t(tns >> 8),
                                    std::uint8_t(id), std::uint8_t(id >> 8)};
  body.insert(body.end(), data.begin(), data.end());
  std::vector<std::uint8_t> out = {kDle, kStx};
  for (std::uint8_t byte : body) AppendStuffed(out, byte);
  // The check covers the body before stuffing and is itself appended without stuffing.
  out.insert(out.end(), {kDle, kEtx, BlockCheck(body)});
  return out;
}

Parser::Event Parser::ControlSymbol(std::uint8_t byte) {
  switch (byte) {
    case kAck: return Event::kAck;
    case kNak: return Event::kNak;
    case kEnq: return Event::kEnq;
    default: return Event::kNone;
  }
}

Parser::Event Parser::Feed(std::uint8_t byte) {
  switch (state_) {
    case State::kIdle:
      if (byte == kDle) state_ = State::kIdleDle;
      return Event::kNone;
    case State::kIdleDle:
      // The state returns to idle first, so any byte after DLE other than STX leaves the parser
      // idle once the symbol is reported.
      state_ = State::kIdle;
      if (byte == kStx) {
        state_ = State::kBody;
        count_ = 0;
        sum_ = 0;
        return Event::kNone;
      }
      return ControlSymbol(byte);
    case State::kBody:
      if (byte == kDle) state_ = State::kBodyDle;
      else Collect(byte);
      return Event::kNone;
    case State::kBodyDle:
      state_ = State::kBody;
      // DLE DLE inside a body is one data byte 0x10.
      if (byte == kDle) {
        Collect(byte);
        return Event::kNone;
      }
      if (byte == kEtx) {
        state_ = State::kCheck;
        return Event::kNone;
      }
      // A control symbol inside a message is reported with the state back at kBody, so the bytes
      // collected so far are kept.
      if (const Event symbol = ControlSymbol(byte); symbol != Event::kNone) return symbol;
      // A lone DLE before anything else tears the message: refuse it, and
      // let a DLE STX start the next one.
      state_ = byte == kStx ? State::kBody : State::kIdle;
      count_ = 0;
      sum_ = 0;
      return Event::kBadMessage;
    case State::kCheck:
      state_ = State::kIdle;
      return Finish(byte);
  }
  return Event::kNone;
}

void Parser::Collect(std::uint8_t byte) {
  // Bytes past the buffer are still counted and summed, so an overlong message can pass its check
  // and then be refused by its count.
  if (count_ < buffer_.size()) buffer_[count_] = byte;
  ++count_;
  sum_ = std::uint8_t(sum_ + byte);
}

// A message must carry its header and fit the buffer; one past the buffer is
// malformed, whatever its check. One with more data than a CAN frame came
// whole, but is no frame.
Parser::Event Parser::Finish(std::uint8_t check) {
  // The body's sum plus the check byte must be 0, as BlockCheck makes it.
  if (std::uint8_t(sum_ + check) != 0) return Event::kBadMessage;
  if (count_ < kHeaderSize || count_ > buffer_.size()) return Event::kBadMessage;
  // Count 20 means 12 data bytes, more than the 8 of a CAN frame, so kOversized.
  if (count_ > kHeaderSize + kMaxCanData) return Event::kOversized;
  message_ = Message{};
  // TNS comes from bytes 4-5 and the identifier from bytes 6-7, low byte first.
  message_.tns = std::uint16_t(buffer_[4] | buffer_[5] << 8);
  message_.id = std::uint16_t(buffer_[6] | buffer_[7] << 8);
  message_.length = std::uint8_t(count_ - kHeaderSize);
  std::copy_n(buffer_.begin() + kHeaderSize, message_.length, message_.data.begin());
  return Event::kMessage;
}

}  // namespace drivers::df1
