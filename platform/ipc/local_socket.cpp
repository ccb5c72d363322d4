/*
 * Connects programs of one user through stream sockets that appear as files in a folder closed to
 * others, and moves length-prefixed frames over them. EndpointPath turns a name into a path for
 * both sides; CLocalEndpoint listens there and ConnectLocal reaches it, and each checks the peer's
 * user before handing out a descriptor. The caller owns that descriptor, while the endpoint owns
 * its listening socket and file. Each timeout becomes one deadline for the whole operation, so a
 * peer that trickles bytes cannot stretch it.
 */
#include "platform/ipc/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/base/paths.h"
#include "platform/base/profile.h"

namespace platform::ipc {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as forever; past the deadline, 0 still
// allows one look.
int Remaining(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return left < 0 ? 0 : int(left);
}

bool Wait(int fd, short events, Clock::time_point until) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, Remaining(until));
    // A hang-up or error counts as ready, so the call that follows finds out what happened.
    if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool Address(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // The size test leaves room for the final zero that memset put there. Refusing an empty path
  // lets callers pass EndpointPath's result on without testing it.
  if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

bool SafeFolder(const std::string& folder, std::string* error) {
  ::mkdir(folder.c_str(), 0700);
  struct stat st {};
  // The mkdir may fail because the folder exists, so this check decides. lstat does not follow a
  // symbolic link, so a link in the folder's place is refused.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = "cannot make the folder " + folder;
    return false;
  }
  // Any permission for group or others fails: 0700 passes, 0750 does not.
  if (st.st_uid != ::getuid() || (st.st_mode & 0077) != 0) {
    if (error) *error = "the folder " + folder + " is not the user's own";
    return false;
  }
  return true;
}

// False can come after part of the data was taken, which leaves the stream in the middle of a
// frame, so the connection is of no further use.
bool ReadAll(int fd, uint8_t* data, size_t size, Clock::time_point until) {
  while (size > 0) {
    if (!Wait(fd, POLLIN, until)) return false;
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size, Clock::time_point until) {
  while (size > 0) {
    if (!Wait(fd, POLLOUT, until)) return false;
    // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE could end the
    // process. A short send goes round again with the rest.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

std::string PrivateFolder(std::string* error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder;
  if (runtime && *runtime) {
    folder = JoinPath(runtime, "kelvor");
  } else {
    // The profile store's folder is the parent of each root's folder.
    std::string root = GetProfileRootFolder(ProfileRoot::kCurrentUser);
    const size_t slash = root.find_last_of('/');
    // A root of "/a/store/user" gives the base "/a/store" and the folder "/a/store/run". The base
    // is made first because mkdir makes one level only.
    const std::string base = slash == std::string::npos ? root : root.substr(0, slash);
    ::mkdir(base.c_str(), 0700);
    folder = JoinPath(base, "run");
  }
  return SafeFolder(folder, error) ? folder : std::string();
}

std::string EndpointPath(const std::string& name) {
  const std::string folder = PrivateFolder();
  // A slash is refused so that a name cannot lead out of the folder.
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) return "";
  const std::string path = JoinPath(folder, name);
  sockaddr_un addr;
  return Address(path, &addr) ? path : std::string();
}

CLocalEndpoint::~CLocalEndpoint() { Close(); }

bool CLocalEndpoint::Open(const std::string& name, std::string* error) {
  // Without this, reopening the same name would find this object's own socket and report it in
  // use.
  Close();
  const std::string path = EndpointPath(name);
  sockaddr_un addr;
  if (!Address(path, &addr)) {
    if (error) *error = "no place for the endpoint " + name;
    return false;
  }
  // A socket nobody answers on is left over from a program that ended: it goes.
  const int probe = ConnectLocal(name, 100);
  if (probe >= 0) {
    CloseFd(probe);
    if (error) *error = "the endpoint " + name + " is in use";
    return false;
  }
  ::unlink(path.c_str());
  // bind fails on an existing file, so the old one must be gone by now. Being non-blocking, the
  // listener lets Accept return when nobody waits.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    if (error) *error = std::string("cannot listen as ") + name + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::chmod(path.c_str(), 0600);
  // Set only after success, so Close after a failed Open does not remove a file this object does
  // not own.
  fd_ = fd;
  path_ = path;
  return true;
}

void CLocalEndpoint::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
  fd_ = -1;
  path_.clear();
}

// Peers of other users are closed and passed over, so -1 means no connection could be taken. The
// descriptor returned is itself blocking.
int CLocalEndpoint::Accept() {
  for (;;) {
    if (fd_ < 0) return -1;
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return -1;
    if (PeerIsSameUser(fd)) return fd;
    ::close(fd);
  }
}

int ConnectLocal(const std::string& name, int timeout_ms) {
  sockaddr_un addr;
  if (!Address(EndpointPath(name), &addr)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int err = 0;
    socklen_t len = sizeof err;
    // A connection in progress is finished once the socket turns writable, and SO_ERROR then tells
    // whether it succeeded. Any other errno fails at once.
    if (errno != EINPROGRESS || !Wait(fd, POLLOUT, until) || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      ::close(fd);
      return -1;
    }
  }
  if (!PeerIsSameUser(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool PeerIsSameUser(int fd) { return PeerIsUser(fd, ::getuid()); }

bool PeerIsUser(int fd, unsigned uid) {
  // The kernel supplies these credentials, not the peer's messages.
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == uid;
}

bool WriteFrame(int fd, const Bytes& bytes, int timeout_ms) {
  if (bytes.size() > kMaxFrame) return false;
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  uint8_t head[4];
  for (int i = 0; i < 4; ++i) head[i] = uint8_t(bytes.size() >> (8 * i));
  return WriteAll(fd, head, 4, until) && WriteAll(fd, bytes.data(), bytes.size(), until);
}

bool ReadFrame(int fd, int timeout_ms, Bytes* bytes) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  uint8_t head[4];
  if (!ReadAll(fd, head, 4, until)) return false;
  const uint32_t size = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
  // Checked before the buffer is sized, so the peer's length cannot ask for more than kMaxFrame.
  // Zero is valid and gives an empty frame.
  if (size > kMaxFrame) return false;
  bytes->assign(size, 0);
  return ReadAll(fd, bytes->data(), size, until);
}

void CloseFd(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace platform::ipc
