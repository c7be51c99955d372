/*
 * Serves one simulated USB device on a listening socket in the checked USB directory. Start makes
 * the socket and runs AcceptLoop on its own thread. Each accepted host file gets a Connection
 * whose thread runs Serve, which hands opens, control requests and pipe data to the handler under
 * handlerMutex_, so handler calls never overlap. PushToHost and FailTransfer go the other way, to
 * every connection that has the named pipe open. connectionsMutex_ guards the connection list and
 * each write of a connection's endpoint and opened flag; ended connections are joined when the
 * next host connects, or at Stop.
 */
#include "sim/usb/usbdeviceserver.h"

#include <sys/socket.h>
#include <unistd.h>

#include "platform/lasterror.h"
#include "sim/benchthread.h"

namespace sim {

using platform::IoChannel;
namespace usbwire = platform::usbwire;

namespace {

// How long a host may leave a packet or an answer untaken before the device
// gives up on it. Real time: the bench is no part of the process clock that
// tests speed up.
constexpr auto kSendBound = std::chrono::seconds(1);

// Taken fresh for each send, so every message gets its own full second.
platform::Deadline SendDeadline() { return std::chrono::steady_clock::now() + kSendBound; }

bool Fail(std::uint32_t error) {
  platform::SetLastError(error);
  return false;
}

// An empty instance, or one such as "A1/B", is refused before any socket is made.
bool IsUsableInstance(const std::string& instance) {
  return !instance.empty() && instance.find_first_of("#/\\") == std::string::npos;
}

}  // namespace

UsbDeviceServer::UsbDeviceServer(UsbDeviceHandler& handler, UsbDeviceIdentity identity)
    : handler_(handler),
      identity_(std::move(identity)),
      devicePath_(platform::UsbDevicePath(identity_.interfaceClass, identity_.vendorId,
                                          identity_.productId, identity_.instance)) {}

UsbDeviceServer::~UsbDeviceServer() { Stop(); }

bool UsbDeviceServer::Start() {
  if (IsRunning()) return Fail(platform::kErrorAlreadyExists);
  if (!IsUsableInstance(identity_.instance)) return Fail(platform::kErrorInvalidParameter);
  socketName_ = usbwire::SocketName(devicePath_);
  // On failure the last error is whatever the directory check left.
  if (!platform::OpenTrustedUsbDirectory(folder_, /*create=*/true)) return false;
  // A socket file without a device behind it was left by a bench that died:
  // Listen takes its place.
  if (const int served = folder_.Connect(socketName_); served >= 0) {
    ::close(served);
    return Fail(platform::kErrorAlreadyExists);
  }
  const int fd = folder_.Listen(socketName_, 16);
  if (fd < 0) return false;
  // If Attach fails, the descriptor is closed and the socket file removed here, so a later Start
  // can listen on the name again.
  if (!listener_.Attach(fd)) {
    ::close(fd);
    folder_.Remove(socketName_);
    return false;
  }
  // Started only once the listener is attached, since AcceptLoop waits on it.
  acceptThread_ = StartBenchThread("usb-accept", [this] { AcceptLoop(); });
  return true;
}

void UsbDeviceServer::Stop() {
  // Closing the listener first ends AcceptLoop's wait, so the join returns and no connection can
  // be added after it.
  if (!listener_.Close()) return;
  acceptThread_.join();
  folder_.Remove(socketName_);
  // The list is swapped out under the lock and closed and joined outside it: a Serve thread may
  // still take connectionsMutex_ in OpenEndpoint, and joining it while holding the lock could
  // deadlock.
  std::list<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard lock(connectionsMutex_);
    connections.swap(connections_);
  }
  for (auto& connection : connections) {
    connection->channel.Close();
    connection->thread.join();
  }
}

void UsbDeviceServer::AcceptLoop() {
  for (;;) {
    IoChannel::Operation op(listener_);
    const IoChannel::WaitResult result = listener_.WaitReadable(op, std::nullopt);
    if (result != IoChannel::WaitResult::kReady) return;  // stopped
    const int fd = ::accept4(op.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped and the loop waits again.
    if (fd < 0) continue;
    // Reaping on each accept keeps ended connections from piling up between Start and Stop.
    ReapFinishedConnections();
    auto connection = std::make_unique<Connection>();
    if (!connection->channel.Attach(fd)) {
      ::close(fd);
      continue;
    }
    // The reference is taken before the move; the unique_ptr keeps the Connection at one address
    // in the list, so the thread's reference stays valid until it is joined.
    Connection& served = *connection;
    {
      std::lock_guard lock(connectionsMutex_);
      connections_.push_back(std::move(connection));
    }
    served.thread = StartBenchThread("usb", [this, &served] { Serve(served); });
  }
}

void UsbDeviceServer::ReapFinishedConnections() {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard lock(connectionsMutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      // Saved before the splice, because splicing moves the node into the other list.
      auto next = std::next(it);
      if ((*it)->finished) finished.splice(finished.end(), connections_, it);
      it = next;
    }
  }
  // Joined outside the lock; finished is Serve's last step, so each join returns promptly.
  for (auto& connection : finished) connection->thread.join();
}

void UsbDeviceServer::Serve(Connection& connection) {
  std::vector<std::uint8_t> message;
  bool serving = true;
  // The loop ends when a receive fails, on the host closing or on Stop closing the channel, or
  // when the open reply cannot be sent.
  while (serving && usbwire::ReceiveMessage(connection.channel, message, std::nullopt)) {
    usbwire::MessageReader reader(message);
    switch (reader.Type()) {
      case usbwire::MessageType::kOpen:
        // A second open on the same connection is ignored, and the first endpoint stays.
        if (!connection.opened) serving = OpenEndpoint(connection, reader.Rest());
        break;
      case usbwire::MessageType::kControlRequest:
        // Control requests count only on a connection opened with an empty endpoint; pipe data
        // counts only on one opened with a pipe.
        if (connection.opened && connection.endpoint.empty()) AnswerControl(connection, reader);
        break;
      case usbwire::MessageType::kData:
        if (connection.opened && !connection.endpoint.empty()) {
          std::lock_guard lock(handlerMutex_);
          handler_.OnPipeData(connection.endpoint, reader.Rest());
        }
        break;
      default:
        break;
    }
  }
  connection.finished = true;
}

bool UsbDeviceServer::OpenEndpoint(Connection& connection, std::span<const std::uint8_t> endpoint) {
  {
    std::lock_guard lock(connectionsMutex_);
    connection.endpoint.assign(endpoint.begin(), endpoint.end());
    connection.opened = true;
  }
  return usbwire::SendMessage(
      connection.channel, usbwire::MessageWriter(usbwire::MessageType::kOpenReply).U32(0).Message(),
      SendDeadline());
}

void UsbDeviceServer::AnswerControl(Connection& connection, usbwire::MessageReader& request) {
  const std::uint32_t sequence = request.U32();
  const std::uint32_t code = request.U32();
  const std::uint32_t outCapacity = request.U32();
  // A truncated header gets no reply at all.
  if (!request.Good()) return;
  std::vector<std::uint8_t> out;
  std::uint32_t status;
  {
    std::lock_guard lock(handlerMutex_);
    status = handler_.OnControl(code, request.Rest(), outCapacity, out);
  }
  if (status != 0) out.clear();
  // The host reports an answer longer than its buffer; one byte past the
  // buffer is enough to tell it so.
  if (out.size() > std::size_t{outCapacity} + 1) out.resize(std::size_t{outCapacity} + 1);
  usbwire::SendMessage(connection.channel,
                       usbwire::MessageWriter(usbwire::MessageType::kControlReply)
                           .U32(sequence)
                           .U32(status)
                           .Bytes(out)
                           .Message(),
                       SendDeadline());
}

bool UsbDeviceServer::PushToHost(const std::string& pipe, std::span<const std::uint8_t> packet) {
  // An oversized packet is refused before any connection is tried.
  if (packet.size() > usbwire::kMaxPayload) return Fail(platform::kErrorInvalidParameter);
  return SendToPipe(pipe, usbwire::MessageWriter(usbwire::MessageType::kData).Bytes(packet).Message());
}

bool UsbDeviceServer::FailTransfer(const std::string& pipe, std::uint32_t code) {
  if (code == 0) return Fail(platform::kErrorInvalidParameter);
  return SendToPipe(pipe, usbwire::MessageWriter(usbwire::MessageType::kTransferError).U32(code).Message());
}

bool UsbDeviceServer::SendToPipe(const std::string& pipe, std::span<const std::uint8_t> message) {
  std::lock_guard lock(connectionsMutex_);
  bool reachedAny = false;
  bool allTook = true;
  for (auto& connection : connections_) {
    // The lock is held across the sends, so the list cannot change under the loop, but each slow
    // host can hold it for up to a second.
    if (!connection->opened || connection->finished || connection->endpoint != pipe) continue;
    reachedAny = true;
    // The send comes before && allTook, so every matching connection is still tried after one
    // fails.
    allTook = usbwire::SendMessage(connection->channel, message, SendDeadline()) && allTook;
  }
  return reachedAny && allTook;
}

}  // namespace sim
