#include "platform/ipc/frame_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::ipc {
namespace {

// A reply the client's socket cannot take within this time closes the connection: the client does not
// read its answers.
constexpr int kReplyTimeoutMs = 1000;

// Reads of one connection in one round stop past this many bytes: the rest waits in the socket for the
// next round, so a client that sends many calls at once does not hold the loop.
constexpr size_t kRoundBytes = 256 << 10;

void AppendFrame(Bytes* out, const Bytes& reply) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(reply.size() >> (8 * i)));
  out->insert(out->end(), reply.begin(), reply.end());
}

bool SendAll(int fd, const Bytes& out) {
  size_t sent = 0;
  while (sent < out.size()) {
    const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, kReplyTimeoutMs) > 0 && (p.revents & POLLOUT)) continue;
    }
    return false;
  }
  return true;
}

}  // namespace

CFrameServer::~CFrameServer() { Close(); }

bool CFrameServer::Open(const std::string& name, std::string* error) {
  Close();
  if (!listener_.Open(name, error)) return false;
  poll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = listener_.Fd();
  if (poll_fd_ < 0 || ::epoll_ctl(poll_fd_, EPOLL_CTL_ADD, listener_.Fd(), &ev) != 0) {
    if (error) *error = "cannot watch the endpoint " + name;
    Close();
    return false;
  }
  return true;
}

void CFrameServer::Close() {
  while (!connections_.empty()) Drop(connections_.begin()->first);
  if (poll_fd_ >= 0) ::close(poll_fd_);
  poll_fd_ = -1;
  listener_.Close();
}

void CFrameServer::Drop(int fd) {
  if (poll_fd_ >= 0) ::epoll_ctl(poll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  connections_.erase(fd);
}

int CFrameServer::Serve(const Handler& handler) {
  if (serving_ || poll_fd_ < 0) return 0;
  serving_ = true;
  int answered = 0;
  epoll_event events[32];
  const int n = ::epoll_wait(poll_fd_, events, 32, 0);
  for (int i = 0; i < n; ++i) {
    const int fd = events[i].data.fd;
    if (fd == listener_.Fd()) {
      // Accept hands out peers of this user only.
      for (int c = listener_.Accept(); c >= 0; c = listener_.Accept()) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = c;
        if (connections_.size() >= kMaxConnections || ::fcntl(c, F_SETFL, ::fcntl(c, F_GETFL) | O_NONBLOCK) != 0 ||
            ::epoll_ctl(poll_fd_, EPOLL_CTL_ADD, c, &ev) != 0) {
          ::close(c);
          continue;
        }
        connections_[c];
      }
      continue;
    }
    auto it = connections_.find(fd);
    if (it == connections_.end()) continue;
    Bytes& in = it->second;
    bool closed = false;
    uint8_t chunk[16384];
    for (;;) {
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got > 0) {
        in.insert(in.end(), chunk, chunk + got);
        if (in.size() >= 4 + kMaxFrame || size_t(got) < sizeof chunk || in.size() >= kRoundBytes) break;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
      break;
    }
    bool drop = false;
    size_t used = 0;
    // The answers of this round go out together, in order.
    Bytes answers;
    while (!drop && in.size() - used >= 4) {
      const uint8_t* h = in.data() + used;
      const uint32_t size = uint32_t(h[0]) | uint32_t(h[1]) << 8 | uint32_t(h[2]) << 16 | uint32_t(h[3]) << 24;
      if (size > kMaxFrame) {
        drop = true;
        break;
      }
      if (in.size() - used - 4 < size) break;
      const Bytes request(in.begin() + long(used) + 4, in.begin() + long(used) + 4 + long(size));
      used += 4 + size;
      Bytes reply;
      if (!handler(request, &reply) || reply.size() > kMaxFrame) {
        drop = true;
      } else {
        AppendFrame(&answers, reply);
        ++answered;
      }
      // The handler may have closed the server (the program is ending).
      if (poll_fd_ < 0) {
        serving_ = false;
        return answered;
      }
    }
    // The map may have been changed by a nested call: look the connection up again.
    it = connections_.find(fd);
    if (it == connections_.end()) continue;
    if (!answers.empty() && !SendAll(fd, answers)) drop = true;
    if (drop || closed) {
      Drop(fd);
      continue;
    }
    it->second.erase(it->second.begin(), it->second.begin() + long(used));
  }
  serving_ = false;
  return answered;
}

}  // namespace platform::ipc
