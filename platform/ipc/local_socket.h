#pragma once
// Local sockets between the suite's programs of one user: named endpoints in a private folder
// ("$XDG_RUNTIME_DIR/kelvor", else "run" under the profile folder; made 0700 and refused unless the user
// owns it and nobody else may enter it), the peer's user checked on every connection, and messages as
// frames of a 32-bit length and that many bytes (a frame above 64 MiB closes the connection). Qt-free.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ipc {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMaxFrame = 64u << 20;

// The private folder, made when missing; "" (with the reason in `error`) when it is not safe to use.
std::string PrivateFolder(std::string* error = nullptr);
// The socket path of endpoint `name` in the private folder ("" when the folder is unusable or the path
// would not fit a socket address).
std::string EndpointPath(const std::string& name);

// A listening endpoint. Accept hands out connections from the same user only.
class CLocalEndpoint {
 public:
  CLocalEndpoint() = default;
  ~CLocalEndpoint();
  CLocalEndpoint(const CLocalEndpoint&) = delete;
  CLocalEndpoint& operator=(const CLocalEndpoint&) = delete;

  // Listens as `name`; a socket of that name nobody listens on any more is replaced.
  bool Open(const std::string& name, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The listening socket (non-blocking), for a watcher of the user-interface loop.
  int Fd() const { return fd_; }
  // A pending connection from the same user (blocking, its descriptor the caller's), or -1 when none
  // is waiting. Connections of other users are closed unseen.
  int Accept();

 private:
  int fd_ = -1;
  std::string path_;
};

// Connects to endpoint `name`; -1 when nothing listens there or within `timeout_ms`, or when the peer
// is another user.
int ConnectLocal(const std::string& name, int timeout_ms);
// Whether the process at the other end of `fd` runs as this user.
bool PeerIsSameUser(int fd);
// Whether it runs as the user `uid` (false when the system cannot tell).
bool PeerIsUser(int fd, unsigned uid);
// One frame out or in; false on a closed connection, a timeout (in) or a frame above kMaxFrame.
bool WriteFrame(int fd, const Bytes& bytes, int timeout_ms);
bool ReadFrame(int fd, int timeout_ms, Bytes* bytes);
void CloseFd(int fd);

}  // namespace platform::ipc
