#pragma once
// A named endpoint that serves framed requests of several clients at once on the owner's thread. The
// owner watches Fd() (one descriptor for the listening socket and every connection) and calls Serve
// when it is readable; Serve never blocks on a client: it reads what has arrived, answers each whole
// frame in arrival order, and closes only the connection that misbehaves (a frame above kMaxFrame, a
// request the handler refuses, a reply the client does not take).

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
  void Drop(int fd);
  CLocalEndpoint listener_;
  int poll_fd_ = -1;
  bool serving_ = false;
  std::map<int, Bytes> connections_;  // descriptor -> bytes read and not yet answered
};

}  // namespace platform::ipc
