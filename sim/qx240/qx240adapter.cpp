/*
 * Simulates a serial-attached CAN adapter. A bench thread reads the host's line byte by byte,
 * answers synchronisation requests, and decodes host frames into commands (those addressed to
 * kCommandId) or CAN frames relayed onto the bench bus. Commands are checked for length, recorded
 * and offered to an optional interceptor, then answered as queries, applied as settings, or
 * handled as parameter get and set; a set may span several frames through pending_. Bus frames
 * reach the host through OnBusFrame, via a host sink or as device frames on the line. mutex_
 * guards state_, the settings and the callbacks, busMutex_ guards the bus peer, and writeMutex_
 * keeps each write to the host whole.
 */
#include "sim/qx240/qx240adapter.h"

#include <algorithm>

#include "platform/clock.h"
#include "sim/benchthread.h"

namespace sim {
namespace {

constexpr std::uint8_t kDle = 0x10;
constexpr std::uint8_t kSyncAnswer = 0x15;
constexpr std::uint32_t kCommandId = kSerialCommandId;
constexpr std::uint8_t kRemoteFlag = 0x10;
constexpr std::uint8_t kEchoFlag = kSerialEchoFlag;
// Argument of command 0x8D that clears every filter instead of removing one identifier.
constexpr std::uint32_t kRemoveAllFilters = 0xFFFFFFFF;
// The four argument bytes that command 0xF0 must carry before an upgrade is flagged.
constexpr std::uint8_t kUpgradeCode[4] = {0x46, 0x57, 0x55, 0x50};
// A host that does not take a frame within this long is gone. The drivers
// hold back reading while their receive ring is full and their caller takes
// no frame, so a line that is full for a shorter while does not mean the
// host left.
constexpr std::uint32_t kHostWriteTimeoutMs = 1000;

// The caller must supply four bytes: {0x78, 0x56, 0x34, 0x12} gives 0x12345678.
std::uint32_t ReadU32(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

// Appends the low size bytes of value, least significant first: value 0x0102 with size 4 gives 02
// 01 00 00.
void AppendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(std::uint8_t(value >> (8 * i)));
}

// Size of a parameter value by kind; 0 for the array kind and unknown kinds.
std::size_t ScalarSize(std::uint8_t kind) {
  switch (kind) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    default: return 0;
  }
}
// Kind of a byte-array parameter, whose value has no fixed size and may span several frames.
constexpr std::uint8_t kArrayKind = 7;
constexpr std::size_t kMaxProductName = 32;
// The data bytes one frame carries, and the most a single reply may hold.
constexpr std::size_t kFrameData = 8;

}  // namespace

// The product name is cut once here, so Answer never holds more than kMaxProductName name bytes.
Qx240Adapter::Qx240Adapter(Qx240AdapterOptions options)
    : options_(std::move(options)), serial_(options_.pacedLine) {
  state_.bitRate = options_.bitRate;
  options_.productName.resize(std::min<std::size_t>(options_.productName.size(), kMaxProductName));
}

// Stop joins the line thread before any member is destroyed.
Qx240Adapter::~Qx240Adapter() { Stop(); }

// stopping_ is cleared before the thread starts so a restart after Stop serves again; if the line
// does not open, no thread runs.
bool Qx240Adapter::Start() {
  if (!serial_.Open()) return false;
  stopping_ = false;
  thread_ = StartBenchThread("qx240", [this] { ServeLine(); });
  return true;
}

// Leaving the bus first means no new bus frames are relayed; stopping_ and CancelRead then unblock
// the reader so the join returns, and only after that is the line closed.
void Qx240Adapter::Stop() {
  DetachFromBus();
  stopping_ = true;
  serial_.CancelRead();
  if (thread_.joinable()) thread_.join();
  serial_.Close();
}

// emplace replaces any earlier peer object; each frame from the bus arrives in OnBusFrame.
void Qx240Adapter::AttachToBus(CanBus& bus, const std::string& peerName) {
  std::lock_guard lock(busMutex_);
  peer_.emplace(bus.Attach(peerName, [this](const BusFrame& frame) { OnBusFrame(frame); }));
}

// The peer is moved out under busMutex_, so RelayToBus finds none from then on.
void Qx240Adapter::DetachFromBus() {
  std::optional<BusPeer> peer;
  {
    std::lock_guard lock(busMutex_);
    peer.swap(peer_);
  }
  // Leaving the bus outside the lock: a callback running now may still relay.
  if (peer) peer->Detach();
}

// A copy, so callers can inspect it while the line thread keeps changing state_.
Qx240AdapterState Qx240Adapter::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void Qx240Adapter::SetCommandInterceptor(CommandInterceptor interceptor) {
  std::lock_guard lock(mutex_);
  interceptor_ = std::move(interceptor);
}

void Qx240Adapter::SetStartedUp(std::function<bool()> startedUp) {
  std::lock_guard lock(mutex_);
  startedUp_ = std::move(startedUp);
}

// The bytes go out unframed, and only while the host is present.
bool Qx240Adapter::SendRaw(std::span<const std::uint8_t> bytes) { return SendToHost(bytes); }

// A clock in the options, when set, replaces the platform clock for time stamps.
std::uint64_t Qx240Adapter::Now() const {
  return options_.clock ? options_.clock() : platform::NowMicroseconds();
}

void Qx240Adapter::ServeLine() {
  ServeHostBytes(serial_, stopping_, [this](std::uint8_t byte) { HandleByte(byte); });
}

void Qx240Adapter::HandleByte(std::uint8_t byte) {
  switch (line_.Feed(byte)) {
    case HostLineParser::Event::kSyncRequest: return Synchronise();
    case HostLineParser::Event::kFrame: return HandleHostFrame(line_.Frame());
    case HostLineParser::Event::kNone: return;
  }
}

// Each of the first unansweredSyncs requests is ignored and uses up one; after that, no request is
// answered while startedUp reports false.
void Qx240Adapter::Synchronise() {
  if (options_.unansweredSyncs > 0) {
    --options_.unansweredSyncs;
    return;
  }
  // Copied under the lock and called outside it, so the callback runs without mutex_ held.
  std::function<bool()> startedUp;
  {
    std::lock_guard lock(mutex_);
    startedUp = startedUp_;
  }
  if (startedUp && !startedUp()) return;
  // A new session: the framing starts afresh and frames are unstamped.
  pending_.reset();
  {
    std::lock_guard lock(mutex_);
    state_.hostPresent = true;
    state_.timeStampMode = 0;
    ++state_.syncs;
  }
  const std::uint8_t answer[] = {kDle, kSyncAnswer};
  SendToHost(answer);
}

// Counts a host frame that failed decoding or a check; the host gets no answer.
void Qx240Adapter::Reject() {
  std::lock_guard lock(mutex_);
  ++state_.rejectedHostFrames;
}

void Qx240Adapter::HandleHostFrame(const HostFrameBytes& frame) {
  HostFrameFields fields;
  if (!DecodeHostFrame(frame, &fields)) return Reject();
  const std::uint32_t id = fields.id;
  const std::uint8_t flags = fields.flags;
  const std::uint8_t length = fields.length;
  const std::uint8_t* data = fields.data;
  {
    std::lock_guard lock(mutex_);
    state_.hostPresent = true;
  }
  // While a parameter set is pending, every frame to kCommandId counts as its continuation, even
  // one that looks like a new command; frames to other identifiers still take the normal path.
  if (pending_ && id == kCommandId) {
    if (!HandleContinuation(id, flags, length, data)) Reject();
    return;
  }
  // Only the first frame of a multi-frame command may announce more than 8.
  const bool announcing = id == kCommandId && length > 8 && data[0] == 0xFE;
  // For example, length 12 to kCommandId with first byte 0xFE passes, while length 12 to any other
  // identifier is rejected.
  if (length > 8 && !announcing) return Reject();
  // Bytes beyond the data length are 00 in every well-formed frame.
  if (std::any_of(data + std::min<std::uint8_t>(length, 8), data + 8,
                  [](std::uint8_t b) { return b != 0; }))
    return Reject();
  if (id != kCommandId) return RelayToBus(id, flags, length, data);
  // A command has no flags and carries at least its code byte.
  if (flags != 0 || length == 0) return Reject();
  // Only the first 8 bytes form the command span; the full length goes separately so 0xFE can
  // learn the size of the whole value.
  if (!HandleCommand(std::span(data, std::min<std::uint8_t>(length, 8)), length)) Reject();
}

// A frame must not carry more than remains, nor more than 8 bytes, and a bad one abandons the
// whole parameter. Once the value is complete it is stored, and a single 0xFE echo answers the
// whole command.
bool Qx240Adapter::HandleContinuation(std::uint32_t, std::uint8_t flags, std::uint8_t length,
                                      const std::uint8_t* data) {
  // E.g. total 20 with 3 bytes from the first frame leaves 17, which frames of 8, 8 and 1
  // complete.
  const std::size_t remaining = pending_->total - pending_->value.size();
  if (flags != 0 || length == 0 || length > std::min<std::size_t>(remaining, 8)) {
    pending_.reset();
    return false;
  }
  pending_->value.insert(pending_->value.end(), data, data + length);
  if (pending_->value.size() < pending_->total) return true;
  {
    std::lock_guard lock(mutex_);
    parameters_[pending_->number] = pending_->value;
  }
  pending_.reset();
  const std::uint8_t echo[] = {0xFE};
  Reply(kEchoFlag, echo);
  return true;
}

void Qx240Adapter::RelayToBus(std::uint32_t id, std::uint8_t flags, std::uint8_t length,
                              const std::uint8_t* data) {
  // Both callers have already limited length to 8. Identifiers above the standard range make an
  // extended frame.
  if (id > CanFrame::kMaxExtendedId) return Reject();
  CanFrame frame;
  frame.id = id;
  frame.extended = id > CanFrame::kMaxStandardId;
  frame.remote = (flags & kRemoteFlag) != 0;
  frame.dlc = length;
  std::copy(data, data + length, frame.data.begin());
  {
    std::lock_guard lock(mutex_);
    if (!state_.online) return;  // an offline controller sends nothing
    ++state_.framesToBus;
  }
  // Sending under busMutex_ keeps DetachFromBus from taking the peer in the middle of a send.
  std::lock_guard lock(busMutex_);
  if (peer_) peer_->Send(frame);
}

// A command's code must be in the table and its length must match; 0x8E accepts modes 0 to 2 only,
// and 0xF0 needs the upgrade code. Only then is it recorded and offered to the interceptor, which
// may answer it instead (an empty answer sends nothing). Otherwise parameter commands, queries and
// settings are handled, in that order.
bool Qx240Adapter::HandleCommand(std::span<const std::uint8_t> command, std::uint8_t length) {
  const std::uint8_t code = command[0];
  // The length each command must have; 0 marks the ones checked below.
  static const std::map<std::uint8_t, std::uint8_t> kLengths = {
      {0x01, 1}, {0x02, 1}, {0x03, 1}, {0x04, 1}, {0x05, 2}, {0x06, 1}, {0x07, 1}, {0x08, 1},
      {0x09, 1}, {0x0A, 1}, {0x0F, 1}, {0x70, 1}, {0x71, 1}, {0x75, 1}, {0x76, 1}, {0x77, 1},
      {0x78, 1}, {0x79, 1}, {0x7E, 5}, {0x81, 2}, {0x82, 3}, {0x83, 5}, {0x84, 5}, {0x85, 6},
      {0x86, 5}, {0x87, 2}, {0x88, 2}, {0x89, 2}, {0x8A, 2}, {0x8C, 5}, {0x8D, 5}, {0x8E, 2},
      {0x8F, 1}, {0xF0, 5}, {0xFE, 0}};
  const auto expected = kLengths.find(code);
  if (expected == kLengths.end()) return false;
  // 0xFE has no fixed length; HandleParameterSet checks it.
  if (expected->second != 0 && expected->second != length) return false;
  if (code == 0x8E && command[1] > 2) return false;
  if (code == 0xF0 && !std::equal(kUpgradeCode, kUpgradeCode + 4, command.begin() + 1)) return false;

  Record(command);
  CommandInterceptor interceptor;
  {
    std::lock_guard lock(mutex_);
    interceptor = interceptor_;
  }
  if (interceptor) {
    if (auto raw = interceptor(command)) {
      if (!raw->empty()) SendToHost(*raw);
      return true;
    }
  }
  if (code == 0x7E) return HandleParameterGet(command);
  if (code == 0xFE) return HandleParameterSet(command, length);

  if (std::optional<std::vector<std::uint8_t>> reply = Answer(command)) {
    // These queries reply under the echo flag, with their code ahead of the value as Answer builds
    // it.
    const bool echoed = code == 0x0F || code == 0x75 || code == 0x77 || code == 0x78 || code == 0x79;
    // One frame: a long product name is cut to what it carries.
    reply->resize(std::min(reply->size(), kFrameData));
    Reply(echoed ? kEchoFlag : 0, *reply);
    return true;
  }
  // Every remaining code in kLengths is a setting, which gets no reply.
  return ApplySetting(command);
}

// Builds a query's reply from state_ and the options, with multi-byte values little-endian;
// returns nullopt for a code that is not a query.
std::optional<std::vector<std::uint8_t>> Qx240Adapter::Answer(
    std::span<const std::uint8_t> command) const {
  const std::uint8_t code = command[0];
  std::vector<std::uint8_t> reply;
  // Echo replies repeat the code before the value.
  auto echo = [&] { reply.push_back(code); };
  std::lock_guard lock(mutex_);
  switch (code) {
    case 0x01: AppendLittleEndian(reply, state_.online, 1); break;
    case 0x02: AppendLittleEndian(reply, globalMaskShort_, 2); break;
    case 0x03: AppendLittleEndian(reply, globalMaskLong_, 4); break;
    case 0x04: AppendLittleEndian(reply, lastMessageMask_, 4); break;
    case 0x05: {
      const auto found = arbitration_.find(command[1]);
      // An arbitration slot that was never set reads as 0.
      AppendLittleEndian(reply, found == arbitration_.end() ? 0 : found->second, 4);
      break;
    }
    case 0x06: AppendLittleEndian(reply, state_.bitRate, 4); break;
    // Codes 0x07 to 0x0A read bitTiming_ entries 0 to 3, the same entries that 0x87 to 0x8A set.
    case 0x07: case 0x08: case 0x09: case 0x0A: reply.push_back(bitTiming_[code - 0x07]); break;
    case 0x0F: echo(); reply.push_back(0); break;  // status: no error
    case 0x70:
      // Major version in the high half and minor in the low: version 2.5 gives 0x00020005.
      AppendLittleEndian(reply, std::uint32_t(options_.firmwareMajor) << 16 | options_.firmwareMinor, 4);
      break;
    case 0x71:
      AppendLittleEndian(reply, std::uint32_t(options_.hardwareMajor) << 16 | options_.hardwareMinor, 4);
      break;
    case 0x75: echo(); reply.push_back(options_.mode); break;
    case 0x76: AppendLittleEndian(reply, options_.serialNumber, 4); break;
    case 0x77: echo(); AppendLittleEndian(reply, options_.deviceType, 4); break;
    case 0x78: echo(); AppendLittleEndian(reply, options_.productCode, 4); break;
    // HandleCommand cuts the reply to 8 bytes, so at most 7 name characters follow the echoed
    // code.
    case 0x79: echo(); reply.insert(reply.end(), options_.productName.begin(), options_.productName.end()); break;
    default: return std::nullopt;
  }
  return reply;
}

bool Qx240Adapter::ApplySetting(std::span<const std::uint8_t> command) {
  const std::uint8_t code = command[0];
  // The little-endian word after the code; it is read only for commands of at least five bytes and
  // is otherwise 0.
  const std::uint32_t argument = command.size() >= 5 ? ReadU32(&command[1]) : 0;
  std::lock_guard lock(mutex_);
  switch (code) {
    case 0x81: state_.online = command[1] != 0; return true;
    case 0x82: globalMaskShort_ = std::uint16_t(command[1] | command[2] << 8); return true;
    case 0x83: globalMaskLong_ = argument; return true;
    case 0x84: lastMessageMask_ = argument; return true;
    // 0x85 carries a slot byte and then a word, hence its length of 6.
    case 0x85: arbitration_[command[1]] = ReadU32(&command[2]); return true;
    case 0x86: state_.bitRate = argument; return true;
    case 0x87: case 0x88: case 0x89: case 0x8A: bitTiming_[code - 0x87] = command[1]; return true;
    case 0x8C:
      // Any filter command turns filtering on. After every filter is removed, no frame passes
      // until 0x8F, unless permissiveFilters is set.
      state_.filtering = true;
      state_.filters.insert(argument);
      return true;
    case 0x8D:
      state_.filtering = true;
      if (argument == kRemoveAllFilters) state_.filters.clear();
      else state_.filters.erase(argument);
      return true;
    case 0x8E: state_.timeStampMode = command[1]; return true;
    case 0x8F:
      // The controller restarts: offline, accepting every frame again.
      state_.online = false;
      state_.filtering = false;
      state_.filters.clear();
      return true;
    case 0xF0: state_.firmwareUpgradeRequested = true; return true;
    default: return false;
  }
}

// command[1] must be 0, and the kind must be a scalar or the array kind. A parameter that was
// never set reads as zero-filled bytes for a scalar kind and as empty for the array kind.
bool Qx240Adapter::HandleParameterGet(std::span<const std::uint8_t> command) {
  const std::uint8_t kind = command[2];
  const std::uint16_t number = std::uint16_t(command[3] | command[4] << 8);
  if (command[1] != 0 || (ScalarSize(kind) == 0 && kind != kArrayKind)) return false;
  std::vector<std::uint8_t> value;
  {
    std::lock_guard lock(mutex_);
    if (auto found = parameters_.find(number); found != parameters_.end()) value = found->second;
  }
  constexpr std::uint8_t code = 0x7E;
  if (kind != kArrayKind) {
    value.resize(ScalarSize(kind));
    ReplyEcho(code, value);
    return true;
  }
  // The cap of 254 keeps the announced length, the value plus its code, within one byte.
  value.resize(std::min<std::size_t>(value.size(), 254));
  if (value.size() <= 7) {
    ReplyEcho(code, value);
    return true;
  }
  // The first reply announces the total by its Length and carries 7 bytes;
  // the rest follows in reply frames of up to 8 bytes.
  std::vector<std::uint8_t> bytes =
      BuildDeviceFrame(kCommandId, kEchoFlag, std::uint8_t(value.size() + 1),
                       std::vector<std::uint8_t>{code, value[0], value[1], value[2], value[3],
                                                 value[4], value[5], value[6]});
  // E.g. 20 bytes: the first frame announces 21 and carries the code plus 7, then frames of 8 and
  // 5 follow.
  for (std::size_t at = 7; at < value.size(); at += 8) {
    const std::size_t n = std::min<std::size_t>(8, value.size() - at);
    const auto next = BuildDeviceFrame(kCommandId, 0, std::uint8_t(n), std::span(&value[at], n));
    bytes.insert(bytes.end(), next.begin(), next.end());
  }
  // All frames go in one write under writeMutex_, so no other frame lands between them.
  SendToHost(bytes);
  return true;
}

// length covers the code, a zero byte, the kind, the two-byte number and the value, so the value
// is length minus 5 bytes. A scalar kind must announce exactly its size. The first frame holds at
// most 3 value bytes, and continuations bring the rest.
bool Qx240Adapter::HandleParameterSet(std::span<const std::uint8_t> command, std::uint8_t length) {
  if (length < 5 || command[1] != 0) return false;
  const std::uint8_t kind = command[2];
  const std::uint16_t number = std::uint16_t(command[3] | command[4] << 8);
  const std::size_t total = length - 5u;
  const bool sizeFits = kind == kArrayKind ? true : ScalarSize(kind) == total;
  if (!sizeFits) return false;
  PendingParameter parameter{kind, number, total, {}};
  const std::size_t inFirst = std::min<std::size_t>(total, 3);
  parameter.value.assign(command.begin() + 5, command.begin() + 5 + inFirst);
  // E.g. kind 2 with length 9: total 4, 3 bytes arrive here and one is left pending; kind 0 with
  // length 6 is stored at once.
  if (inFirst < total) {
    pending_ = std::move(parameter);
    return true;
  }
  {
    std::lock_guard lock(mutex_);
    parameters_[number] = parameter.value;
  }
  const std::uint8_t echo[] = {0xFE};
  Reply(kEchoFlag, echo);
  return true;
}

// Frames are dropped while the controller is offline or no host is present. With filtering on, a
// frame passes only if its exact identifier is listed, unless permissiveFilters is set. A host
// sink, when set, takes the frame with the time and stamp mode, and its result decides whether the
// frame is counted.
void Qx240Adapter::OnBusFrame(const BusFrame& busFrame) {
  const CanFrame& frame = busFrame.frame;
  HostSink sink;
  std::uint8_t mode = 0;
  {
    std::lock_guard lock(mutex_);
    if (!state_.online || !state_.hostPresent) return;
    const bool accepted = options_.permissiveFilters || !state_.filtering ||
                          state_.filters.contains(frame.id);
    if (!accepted) {
      ++state_.framesFiltered;
      return;
    }
    sink = hostSink_;
    mode = state_.timeStampMode;
  }
  if (sink) {
    if (!sink(frame, Now(), mode)) return;
    std::lock_guard lock(mutex_);
    ++state_.framesToHost;
    return;
  }
  const auto bytes = BuildDeviceFrame(frame.id, frame.remote ? kRemoteFlag : 0, frame.dlc,
                                      std::span(frame.data.data(), frame.remote ? 0 : frame.dlc));
  if (SendToHost(bytes)) {
    std::lock_guard lock(mutex_);
    ++state_.framesToHost;
  }
}

std::vector<std::uint8_t> Qx240Adapter::BuildDeviceFrame(std::uint32_t id, std::uint8_t flags,
                                                         std::uint8_t length,
                                                         std::span<const std::uint8_t> data) const {
  // The stamp mode is read when each frame is built, so a mode change applies from the next frame
  // on.
  std::uint8_t mode;
  {
    std::lock_guard lock(mutex_);
    mode = state_.timeStampMode;
  }
  return sim::BuildDeviceFrame(mode, Now(), id, flags, length, data);
}

void Qx240Adapter::Record(std::span<const std::uint8_t> command) {
  std::lock_guard lock(mutex_);
  // Every command that reaches here is kept in state_.commands, in arrival order.
  state_.commands.emplace_back(command.begin(), command.end());
}

// Answers without the serial framing, and the echoed code is stripped from the reply. The length
// table and the interceptor are skipped. A 0x7E get returns the stored value sized to its kind,
// with no cap for arrays.
std::optional<std::vector<std::uint8_t>> Qx240Adapter::AnswerQuery(
    std::span<const std::uint8_t> command) {
  if (command.empty()) return std::nullopt;
  Record(command);
  const std::uint8_t code = command[0];
  if (code == 0x7E) {
    if (command.size() < 5) return std::nullopt;
    const std::uint8_t kind = command[2];
    std::vector<std::uint8_t> value;
    std::lock_guard lock(mutex_);
    if (auto found = parameters_.find(std::uint16_t(command[3] | command[4] << 8));
        found != parameters_.end())
      value = found->second;
    // An unknown kind has size 0, so it reads as empty.
    if (kind != kArrayKind) value.resize(ScalarSize(kind));
    return value;
  }
  std::optional<std::vector<std::uint8_t>> reply = Answer(command);
  const bool echoed = code == 0x0F || code == 0x75 || code == 0x77 || code == 0x78 || code == 0x79;
  if (reply && echoed) reply->erase(reply->begin());
  return reply;
}

// A 0xFE here stores every byte after the five-byte header in one step, with no check of kind or
// size.
bool Qx240Adapter::ApplySettingCommand(std::span<const std::uint8_t> command) {
  if (command.empty()) return false;
  Record(command);
  if (command[0] == 0xFE) {
    if (command.size() < 5) return false;
    std::lock_guard lock(mutex_);
    parameters_[std::uint16_t(command[3] | command[4] << 8)].assign(command.begin() + 5,
                                                                    command.end());
    return true;
  }
  return ApplySetting(command);
}

void Qx240Adapter::RelayFromHost(std::uint32_t id, std::uint8_t flags, std::uint8_t length,
                                 const std::uint8_t* data) {
  // The host path's limit of 8 data bytes also applies to frames relayed this way.
  if (length > 8) return Reject();
  RelayToBus(id, flags, length, data);
}

void Qx240Adapter::SetHostSink(HostSink sink) {
  std::lock_guard lock(mutex_);
  hostSink_ = std::move(sink);
}

void Qx240Adapter::SetHostPresent(bool present) {
  std::lock_guard lock(mutex_);
  state_.hostPresent = present;
  // Marking the host present resets the stamp mode, as a sync does.
  if (present) state_.timeStampMode = 0;
}

void Qx240Adapter::Reply(std::uint8_t flags, std::span<const std::uint8_t> data) {
  // The data size becomes the frame length; every caller passes at most 8 bytes.
  SendToHost(BuildDeviceFrame(kCommandId, flags, std::uint8_t(data.size()), data));
}

void Qx240Adapter::ReplyEcho(std::uint8_t code, std::span<const std::uint8_t> value) {
  std::vector<std::uint8_t> bytes = {code};
  bytes.insert(bytes.end(), value.begin(), value.end());
  Reply(kEchoFlag, bytes);
}

// Nothing is written while the host is absent. A write that fails or falls short within
// kHostWriteTimeoutMs marks the host absent, and bus frames then stop until the host sends a sync
// or a frame, or SetHostPresent is called.
bool Qx240Adapter::SendToHost(std::span<const std::uint8_t> bytes) {
  {
    std::lock_guard lock(mutex_);
    if (!state_.hostPresent) return false;
  }
  std::lock_guard lock(writeMutex_);
  std::size_t written = 0;
  if (serial_.Write(bytes.data(), bytes.size(), &written, kHostWriteTimeoutMs) &&
      written == bytes.size())
    return true;
  // Nobody takes the bytes: the host has gone until it synchronises again.
  std::lock_guard stateLock(mutex_);
  state_.hostPresent = false;
  return false;
}

}  // namespace sim
