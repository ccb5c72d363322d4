#include "platform/ipc/frame_server.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::ipc {
namespace {

// Reads of one connection in one round stop past this many bytes: the rest waits in the socket for the
// next round, so a client that sends many calls at once does not hold the loop.
constexpr size_t kRoundBytes = 256 << 10;

void AppendFrame(Bytes* out, const Bytes& reply) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(reply.size() >> (8 * i)));
  out->insert(out->end(), reply.begin(), reply.end());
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

bool CFrameServer::Flush(int fd, Connection* c) {
  while (c->out_sent < c->out.size()) {
    const ssize_t n = ::send(fd, c->out.data() + c->out_sent, c->out.size() - c->out_sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c->out_sent += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;
  }
  if (c->out_sent == c->out.size()) {
    c->out.clear();
    c->out_sent = 0;
  } else if (c->out_sent >= c->out.size() / 2) {
    // Sent bytes are dropped once they are the larger part, so the queue stays at most twice its content.
    c->out.erase(c->out.begin(), c->out.begin() + long(c->out_sent));
    c->out_sent = 0;
  }
  return true;
}

void CFrameServer::Watch(int fd, Connection* c) {
  const uint32_t want = (c->Pending() < kMaxPending ? uint32_t(EPOLLIN) : 0u) | (c->Pending() > 0 ? uint32_t(EPOLLOUT) : 0u);
  if (want == c->watched) return;
  epoll_event ev{};
  ev.events = want;
  ev.data.fd = fd;
  if (::epoll_ctl(poll_fd_, EPOLL_CTL_MOD, fd, &ev) == 0) c->watched = want;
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
        connections_[c].watched = EPOLLIN;
      }
      continue;
    }
    auto it = connections_.find(fd);
    if (it == connections_.end()) continue;
    // Answers queued in an earlier round go first; the peer may have gone meanwhile.
    bool drop = !Flush(fd, &it->second);
    bool closed = false;
    if (!drop && it->second.Pending() < kMaxPending && (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) {
      Bytes& in = it->second.in;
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
    }
    // Requests read while the queue was short and left over once it grew long are answered as soon as
    // it has drained, in this round when the socket took everything.
    bool gone = false;
    for (bool again = true; again && !gone;) {
      again = false;
      const size_t pending = it->second.Pending();
      const Bytes& in = it->second.in;
      size_t used = 0;
      // The answers of this pass go out together, in order.
      Bytes answers;
      while (!drop && pending + answers.size() < kMaxPending && in.size() - used >= 4) {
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
      if (it == connections_.end()) {
        gone = true;
        break;
      }
      Connection& c = it->second;
      c.in.erase(c.in.begin(), c.in.begin() + long(used));
      if (!answers.empty()) {
        if (c.out.empty()) c.out.swap(answers);
        else c.out.insert(c.out.end(), answers.begin(), answers.end());
        if (!Flush(fd, &c)) drop = true;
        again = !drop && used > 0 && c.Pending() < kMaxPending && c.in.size() >= 4;
      }
    }
    if (gone) continue;
    // A peer that hung up gets what its socket still takes now, and no more.
    if (drop || closed) {
      Drop(fd);
      continue;
    }
    Watch(fd, &it->second);
  }
  serving_ = false;
  return answered;
}

}  // namespace platform::ipc
