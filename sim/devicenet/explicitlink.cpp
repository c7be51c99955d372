/*
 * Turns CAN payloads on one explicit messaging connection into requests, and sends responses back
 * through the Transmit callback on responseId_. OnFrame separates single-frame requests from
 * fragments. OnFragment collects fragments in assembled_ and acknowledges each one. OnAcknowledge
 * moves the response held in sending_ forward by one fragment per acknowledgement. The owner must
 * poll Deadline and call OnTime so that an unacknowledged fragment is repeated. A new request,
 * single-frame or first fragment, calls Reset and so also drops any response still in flight.
 */
#include "sim/devicenet/explicitlink.h"

#include <algorithm>

namespace sim {
namespace {

constexpr std::uint8_t kFragmentBit = 0x80;
constexpr std::uint8_t kXidBit = 0x40;
constexpr std::uint8_t kMacMask = 0x3F;
constexpr std::uint8_t kCountMask = 0x3F;

// The type sits in the top two bits of byte 1 of a fragment frame and the count in its low six
// bits, so counts run from 0 to 63 and then wrap to 0.
enum FragmentType : std::uint8_t { kFirst = 0, kMiddle = 1, kLast = 2, kAck = 3 };

constexpr std::size_t kFirstFragmentBytes = 6;  // service and five body bytes
constexpr std::size_t kFragmentBytes = 6;

constexpr std::uint8_t kAckSuccess = 0x00;
constexpr std::uint8_t kAckTooMuchData = 0x01;

constexpr std::uint8_t kErrorResponse = 0x94;
constexpr std::uint8_t kResourceUnavailable = 0x02;
constexpr std::uint8_t kNoAdditionalCode = 0xFF;

std::uint8_t Header(std::uint8_t mac, bool xid) {
  return static_cast<std::uint8_t>((mac & kMacMask) | (xid ? kXidBit : 0));
}

}  // namespace

ExplicitLink::ExplicitLink(std::uint32_t responseId, std::size_t capacity, bool fragmentation, Transmit transmit)
    : responseId_(responseId), capacity_(capacity), fragmentation_(fragmentation), transmit_(std::move(transmit)) {}

std::optional<ExplicitRequest> ExplicitLink::OnFrame(std::span<const std::uint8_t> payload, std::uint8_t replyMac,
                                                     std::uint64_t nowUs) {
  if (payload.size() < 2) return std::nullopt;
  const std::uint8_t header = payload[0];
  if ((header & kFragmentBit) != 0) {
    if (!fragmentation_) return std::nullopt;
    const auto type = static_cast<FragmentType>(payload[1] >> 6);
    const std::uint8_t count = payload[1] & kCountMask;
    if (type == kAck) {
      // An acknowledgement without a status byte counts as success.
      OnAcknowledge(count, payload.size() > 2 ? payload[2] : kAckSuccess, nowUs);
      return std::nullopt;
    }
    return OnFragment(payload, replyMac);
  }
  // A new request: the client has given up on whatever was going on.
  Reset();
  ExplicitRequest request;
  request.headerMac = header & kMacMask;
  request.xid = (header & kXidBit) != 0;
  request.service = payload[1];
  request.body.assign(payload.begin() + 2, payload.end());
  return request;
}

std::optional<ExplicitRequest> ExplicitLink::OnFragment(std::span<const std::uint8_t> payload, std::uint8_t replyMac) {
  const auto type = static_cast<FragmentType>(payload[1] >> 6);
  const std::uint8_t count = payload[1] & kCountMask;
  const std::span<const std::uint8_t> data = payload.subspan(2);
  if (type == kFirst) {
    if (data.empty()) return std::nullopt;  // no service: not a request
    // A first fragment always restarts assembly, even in the middle of a transfer or as a repeat,
    // and Reset also abandons any response being sent.
    Reset();
    assembling_ = ExplicitRequest{static_cast<std::uint8_t>(payload[0] & kMacMask), (payload[0] & kXidBit) != 0,
                                  data[0], {}};
    // assembled_ keeps the service byte at index 0, so it is never empty while assembling_ holds a
    // value.
    assembled_.assign(data.begin(), data.end());
    lastCount_ = count;
  } else if (count == lastCount_ && (assembling_ || completed_)) {
    // The client missed our acknowledgement and sent the fragment again.
    Acknowledge(replyMac, count, kAckSuccess);
    return std::nullopt;
  } else if (assembling_ && count == ((lastCount_ + 1) & kCountMask)) {
    assembled_.insert(assembled_.end(), data.begin(), data.end());
    lastCount_ = count;
  } else {
    return std::nullopt;  // out of sequence: discarded
  }
  completed_ = false;
  // Size minus one is the body length, without the service byte. With capacity 10, a 6-byte first
  // fragment gives 5 body bytes and a 6-byte middle fragment makes 11. The transfer is then
  // refused with status 0x01, and later fragments are discarded because assembling_ is empty.
  if (assembled_.size() - 1 > capacity_) {
    assembling_.reset();
    assembled_.clear();
    Acknowledge(replyMac, count, kAckTooMuchData);
    return std::nullopt;
  }
  Acknowledge(replyMac, count, kAckSuccess);
  if (type != kLast) return std::nullopt;
  ExplicitRequest request = std::move(*assembling_);
  request.body.assign(assembled_.begin() + 1, assembled_.end());
  assembling_.reset();
  assembled_.clear();
  // Lets a repeated last fragment be acknowledged again without starting a new request.
  completed_ = true;
  return request;
}

void ExplicitLink::OnAcknowledge(std::uint8_t count, std::uint8_t status, std::uint64_t nowUs) {
  // Acknowledgements for any other count, or when nothing is being sent, are ignored and the
  // deadline stays as it was.
  if (!sending_ || count != sending_->count) return;
  if (status != kAckSuccess || sending_->position == sending_->message.size()) {
    sending_.reset();  // refused, or the last fragment arrived
    return;
  }
  SendNextFragment(nowUs);
}

void ExplicitLink::Acknowledge(std::uint8_t replyMac, std::uint8_t count, std::uint8_t status) {
  const std::uint8_t ack[] = {static_cast<std::uint8_t>((replyMac & kMacMask) | kFragmentBit),
                              static_cast<std::uint8_t>((kAck << 6) | count), status};
  Send(ack);
}

void ExplicitLink::Respond(std::uint8_t replyMac, bool xid, std::uint8_t replyService,
                           std::span<const std::uint8_t> data, std::uint64_t nowUs) {
  sending_.reset();
  std::vector<std::uint8_t> message{replyService};
  message.insert(message.end(), data.begin(), data.end());
  const std::uint8_t header = Header(replyMac, xid);
  if (message.size() > kUnfragmentedMessage && !fragmentation_) {
    // A port without fragmentation cannot carry it; never cut a reply short.
    message = {kErrorResponse, kResourceUnavailable, kNoAdditionalCode};
  }
  if (message.size() <= kUnfragmentedMessage) {
    std::vector<std::uint8_t> frame{header};
    frame.insert(frame.end(), message.begin(), message.end());
    Send(frame);
    return;
  }
  // For a 15-byte message, the first fragment carries bytes 0 to 5 with count 0. Its
  // acknowledgement sends bytes 6 to 11 as a middle fragment with count 1, the next sends bytes 12
  // to 14 as the last with count 2, and acknowledging count 2 ends the transfer.
  std::vector<std::uint8_t> first{static_cast<std::uint8_t>(header | kFragmentBit), kFirst << 6};
  first.insert(first.end(), message.begin(), message.begin() + kFirstFragmentBytes);
  sending_ = Outgoing{static_cast<std::uint8_t>(header | kFragmentBit), std::move(message), kFirstFragmentBytes, 0,
                      0, {}};
  SendFragment(std::move(first), nowUs);
}

void ExplicitLink::SendFragment(std::vector<std::uint8_t> frame, std::uint64_t nowUs) {
  Outgoing& out = *sending_;
  // The frame is kept so OnTime can repeat it unchanged; each new fragment gets a fresh deadline
  // and one repeat.
  out.lastFrame = std::move(frame);
  out.repeated = false;
  out.deadlineUs = nowUs + kAckTimeoutUs;
  Send(out.lastFrame);
}

void ExplicitLink::SendNextFragment(std::uint64_t nowUs) {
  Outgoing& out = *sending_;
  const std::size_t remaining = out.message.size() - out.position;
  const std::size_t chunk = std::min(remaining, kFragmentBytes);
  out.count = (out.count + 1) & kCountMask;
  // A remainder of exactly six bytes still goes out as the last fragment, so no empty last
  // fragment is sent.
  const FragmentType type = remaining <= kFragmentBytes ? kLast : kMiddle;
  std::vector<std::uint8_t> frame{out.header, static_cast<std::uint8_t>((type << 6) | out.count)};
  frame.insert(frame.end(), out.message.begin() + static_cast<std::ptrdiff_t>(out.position),
               out.message.begin() + static_cast<std::ptrdiff_t>(out.position + chunk));
  out.position += chunk;
  SendFragment(std::move(frame), nowUs);
}

std::optional<std::uint64_t> ExplicitLink::Deadline() const {
  if (!sending_) return std::nullopt;
  return sending_->deadlineUs;
}

void ExplicitLink::OnTime(std::uint64_t nowUs) {
  // Calls before the deadline do nothing, so the owner may call this as often as it likes.
  if (!sending_ || nowUs < sending_->deadlineUs) return;
  if (sending_->repeated) {
    sending_.reset();
    return;
  }
  sending_->repeated = true;
  sending_->deadlineUs = nowUs + kAckTimeoutUs;
  Send(sending_->lastFrame);
}

void ExplicitLink::Reset() {
  assembling_.reset();
  assembled_.clear();
  completed_ = false;
  sending_.reset();
}

void ExplicitLink::Send(std::span<const std::uint8_t> bytes) {
  CanFrame frame;
  frame.id = responseId_;
  frame.dlc = static_cast<std::uint8_t>(bytes.size());
  std::ranges::copy(bytes, frame.data.begin());
  transmit_(frame);
}

}  // namespace sim
