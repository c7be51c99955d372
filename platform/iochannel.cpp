#include "platform/iochannel.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/lasterror.h"
#include "platform/sync.h"

namespace platform {

std::uint32_t ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ECONNREFUSED:
      return kErrorFileNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
      return kErrorAccessDenied;
    case EIO:
    case ENXIO:
    case ENODEV:
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
      return kErrorDeviceNotConnected;
    case EINVAL:
      return kErrorInvalidParameter;
    case ENOMEM:
    case ENOBUFS:
      return kErrorNotEnoughMemory;
    case ETIMEDOUT:
      return kErrorTimeout;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOTTY:
      return kErrorInvalidFunction;
    default:
      return kErrorGenFailure;
  }
}

Deadline DeadlineAfter(std::uint32_t timeoutMs) {
  if (timeoutMs == kInfinite) return std::nullopt;
  return std::chrono::steady_clock::now() + ToRealDuration(std::chrono::milliseconds(timeoutMs));
}

namespace {

// Time left until the deadline for ppoll (null: no limit).
const timespec* TimeLeft(const Deadline& deadline, timespec& storage) {
  if (!deadline) return nullptr;
  auto left = std::max(std::chrono::nanoseconds(0), *deadline - std::chrono::steady_clock::now());
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  storage.tv_sec = seconds.count();
  storage.tv_nsec = (left - seconds).count();
  return &storage;
}

void Signal(int eventFd) {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(eventFd, &one, sizeof one);
}

void Drain(int eventFd) {
  std::uint64_t value;
  [[maybe_unused]] ssize_t n = read(eventFd, &value, sizeof value);
}

}  // namespace

IoChannel::IoChannel()
    : closeWake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      cancelWake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      inputEdges_(epoll_create1(EPOLL_CLOEXEC)) {
  for (int wake : {closeWake_, cancelWake_}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake;
    if (inputEdges_ >= 0 && (wake < 0 || epoll_ctl(inputEdges_, EPOLL_CTL_ADD, wake, &event) != 0)) {
      ::close(inputEdges_);
      inputEdges_ = -1;
    }
  }
}

IoChannel::~IoChannel() {
  Close();
  for (int fd : {closeWake_, cancelWake_, inputEdges_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool IoChannel::Attach(int fd) {
  std::lock_guard lock(mutex_);
  if (fd_ >= 0 || closeWake_ < 0 || cancelWake_ < 0) {
    SetLastError(fd_ >= 0 ? kErrorInvalidHandle : kErrorNotEnoughMemory);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  // A previous life of this channel may have left both wake-ups signalled.
  Drain(closeWake_);
  Drain(cancelWake_);
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
  event.data.fd = fd;
  edgesOfDescriptor_ = inputEdges_ >= 0 && epoll_ctl(inputEdges_, EPOLL_CTL_ADD, fd, &event) == 0;
  ended_ = false;
  fd_ = fd;
  return true;
}

bool IoChannel::IsOpen() const {
  std::lock_guard lock(mutex_);
  return fd_ >= 0;
}

bool IoChannel::Close(const std::function<void(int fd)>& beforeClose) {
  int fd;
  {
    std::unique_lock lock(mutex_);
    if (fd_ < 0) return false;
    fd = fd_;
    fd_ = -1;
    Signal(closeWake_);
    idle_.wait(lock, [this] { return operations_ == 0; });
  }
  if (beforeClose) beforeClose(fd);
  if (inputEdges_ >= 0) epoll_ctl(inputEdges_, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  return true;
}

void IoChannel::CancelRead() { Signal(cancelWake_); }

IoChannel::Operation::Operation(IoChannel& channel) : channel_(channel) {
  std::lock_guard lock(channel_.mutex_);
  fd_ = channel_.fd_;
  if (fd_ >= 0) ++channel_.operations_;
}

IoChannel::Operation::~Operation() {
  if (fd_ < 0) return;
  std::lock_guard lock(channel_.mutex_);
  if (--channel_.operations_ == 0) channel_.idle_.notify_all();
}

IoChannel::WaitResult IoChannel::WaitReadable(const Operation& op, const Deadline& deadline) {
  return Wait(op.fd(), POLLIN, true, deadline);
}

IoChannel::WaitResult IoChannel::WaitWritable(const Operation& op, const Deadline& deadline) {
  return Wait(op.fd(), POLLOUT, false, deadline);
}

IoChannel::WaitResult IoChannel::Wait(int fd, short events, bool cancellable,
                                      const Deadline& deadline) {
  if (fd < 0) return WaitResult::kClosed;
  pollfd fds[3] = {{fd, events, 0}, {closeWake_, POLLIN, 0}, {cancelWake_, POLLIN, 0}};
  const nfds_t count = cancellable ? 3 : 2;
  for (;;) {
    timespec storage;
    int n = ppoll(fds, count, TimeLeft(deadline, storage), nullptr);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return WaitResult::kFailed;
    if (n == 0) return WaitResult::kTimeout;
    if (fds[1].revents) return WaitResult::kClosed;
    if (cancellable && fds[2].revents) {
      Drain(cancelWake_);
      return WaitResult::kCancelled;
    }
    // Data still queued before a hang-up is delivered first.
    if (fds[0].revents & events) return WaitResult::kReady;
    if (fds[0].revents & POLLNVAL) return WaitResult::kFailed;
    return WaitResult::kHangup;
  }
}

bool IoChannel::NothingBuffered(int fd) const {
  int buffered = 0;
  return edgesOfDescriptor_ && !ended_ && ioctl(fd, FIONREAD, &buffered) == 0 && buffered == 0;
}

// The descriptor is watched edge-triggered: the wait returns for input that
// arrives after the caller found nothing buffered (an edge that came in
// between is kept for it), so the descriptor itself is not asked, and a
// terminal's reader does not wait for a pass of the kernel that brings
// nothing new.
IoChannel::WaitResult IoChannel::WaitForInput(const Deadline& deadline) {
  for (;;) {
    int timeoutMs = -1;
    if (deadline) {
      const auto left = std::max(std::chrono::steady_clock::duration(0), *deadline - std::chrono::steady_clock::now());
      // Rounded up: a wait that ends before the deadline would only wait again.
      timeoutMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    epoll_event events[3];
    const int n = epoll_wait(inputEdges_, events, 3, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return WaitResult::kFailed;
    if (n == 0) return WaitResult::kTimeout;
    WaitResult result = WaitResult::kReady;
    for (int i = 0; i < n; ++i) {
      if (events[i].data.fd == closeWake_) return WaitResult::kClosed;
      if (events[i].data.fd == cancelWake_) {
        result = WaitResult::kCancelled;
      } else if ((events[i].events & (EPOLLHUP | EPOLLRDHUP | EPOLLERR)) != 0) {
        ended_ = true;
      }
    }
    if (result == WaitResult::kCancelled) Drain(cancelWake_);
    return result;
  }
}

void IoChannel::SetWaitError(WaitResult result) {
  switch (result) {
    case WaitResult::kReady:
      break;
    case WaitResult::kTimeout:
      SetLastError(kErrorTimeout);
      break;
    case WaitResult::kCancelled:
    case WaitResult::kClosed:
      SetLastError(kErrorOperationAborted);
      break;
    case WaitResult::kHangup:
      SetLastError(kErrorDeviceNotConnected);
      break;
    case WaitResult::kFailed:
      SetLastError(kErrorGenFailure);
      break;
  }
}

bool IoChannel::ReadStream(void* buffer, std::size_t size, std::size_t* got, std::uint32_t totalMs,
                           std::uint32_t intervalMs) {
  *got = 0;
  Operation op(*this);
  if (op.fd() < 0) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  const Deadline total = DeadlineAfter(totalMs);
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  auto until = [&] {
    if (*got == 0 || intervalMs == 0) return total;
    const Deadline quiet = DeadlineAfter(intervalMs);
    return !total || *quiet < *total ? quiet : total;
  };
  while (*got < size) {
    if (NothingBuffered(op.fd())) {
      const WaitResult result = WaitForInput(until());
      if (result == WaitResult::kTimeout) return true;
      if (result != WaitResult::kReady) {
        SetWaitError(result);
        return false;
      }
      continue;
    }
    ssize_t n = ::read(op.fd(), bytes + *got, size - *got);
    if (n > 0) {
      *got += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {  // end of file: the peer has gone
      SetLastError(kErrorDeviceNotConnected);
      return false;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      SetLastError(ErrorFromErrno(errno));
      return false;
    }
    WaitResult result = WaitReadable(op, until());
    if (result == WaitResult::kTimeout) return true;
    if (result != WaitResult::kReady) {
      SetWaitError(result);
      return false;
    }
  }
  return true;
}

bool IoChannel::WriteStream(const void* buffer, std::size_t size, std::size_t* written,
                            std::uint32_t totalMs) {
  *written = 0;
  Operation op(*this);
  if (op.fd() < 0) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  const Deadline deadline = DeadlineAfter(totalMs);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  while (*written < size) {
    ssize_t n = ::write(op.fd(), bytes + *written, size - *written);
    if (n > 0) {
      *written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      SetLastError(ErrorFromErrno(errno));
      return false;
    }
    WaitResult result = WaitWritable(op, deadline);
    if (result != WaitResult::kReady) {
      SetWaitError(result);
      return false;
    }
  }
  return true;
}

}  // namespace platform
