#pragma once
// A named endpoint that serves framed requests of several clients at once on the owner's thread. The
// owner watches Fd() (one descriptor for the listening socket and every connection) and calls Serve
// when it is readable. Serve never blocks on a client: it reads what has arrived, answers each whole
// frame in arrival order, and queues the answers a client's socket cannot take yet; they go out as the
// socket drains (Fd() turns readable for that too). While a client leaves more than kMaxPending bytes
// of answers unread, its further requests wait unread in its socket, so a client that does not read
// costs a bounded queue and never holds the owner. Only the connection that misbehaves is closed (a
// frame above kMaxFrame, a request the handler refuses, a peer that went away).

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "platform/ipc/local_socket.h"

namespace platform::ipc {

class CFrameServer {
 public:
  // Answers one request in `reply`; false closes that connection without a reply.
  using Handler = std::function<bool(const Bytes& request, Bytes* reply)>;
  // Connections beyond this many are closed as they arrive.
  static constexpr size_t kMaxConnections = 64;
  // Answers a connection may leave unread before its requests stop being read.
  static constexpr size_t kMaxPending = 1u << 20;

  CFrameServer() = default;
  ~CFrameServer();
  CFrameServer(const CFrameServer&) = delete;
  CFrameServer& operator=(const CFrameServer&) = delete;

  bool Open(const std::string& name, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return poll_fd_ >= 0; }
  // Readable while a connection or a request waits.
  int Fd() const { return poll_fd_; }
  // Serves what is waiting now; returns the number of requests answered. A call made from inside the
  // handler (a nested event loop) serves nothing.
  int Serve(const Handler& handler);
  size_t ConnectionCount() const { return connections_.size(); }

 private:
  struct Connection {
    Bytes in;             // bytes read and not yet answered
    Bytes out;            // answers not yet taken by the socket, from out_sent on
    size_t out_sent = 0;
    uint32_t watched = 0;  // the epoll events asked for
    size_t Pending() const { return out.size() - out_sent; }
  };
  void Drop(int fd);
  // Sends what the socket takes now; false when the peer is gone.
  static bool Flush(int fd, Connection* c);
  // Asks for input while the answer queue is short and for room while answers wait.
  void Watch(int fd, Connection* c);
  CLocalEndpoint listener_;
  int poll_fd_ = -1;
  bool serving_ = false;
  std::map<int, Connection> connections_;
};

}  // namespace platform::ipc
