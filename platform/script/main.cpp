// wscript: runs one of the editor's VBScript files against a running editor's automation object.
// Usage: wscript script.vbs
// The editor is the one named by KELVOR_AUTOMATION (an endpoint name, "automation-<pid>"), else the only
// one running. Exit status: 0 the script ran to its end (or WScript.Quit's code), 1 a runtime failure (no
// editor, the connection lost), 2 a script it does not read (nothing of it ran) or a bad command line.

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <string>
#include <thread>

#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/large_pool.h"
#include "platform/ipc/automation_protocol.h"
#include "platform/script/vbs_script.h"

namespace {

namespace ipc = platform::ipc;

// A call may open a dialog in the editor and wait on the user: the answer has no deadline of its own; a
// closed editor ends the wait through the connection.
constexpr int kAnswerTimeoutMs = 24 * 3600 * 1000;
constexpr int kConnectTimeoutMs = 5000;

bool Connect(int* fd, std::string* error) {
  std::string name;
  if (const char* chosen = std::getenv(ipc::kAutomationVariable); chosen && *chosen) {
    name = chosen;
  } else {
    const std::vector<std::string> running = ipc::RunningAutomationEndpoints();
    if (running.empty()) {
      *error = "no editor is running";
      return false;
    }
    if (running.size() > 1) {
      std::string list;
      for (const std::string& r : running) list += (list.empty() ? "" : ", ") + r;
      *error = "several editors are running (" + list + "); set " + ipc::kAutomationVariable + " to one of them";
      return false;
    }
    name = running[0];
  }
  *fd = ipc::ConnectLocal(name, kConnectTimeoutMs);
  if (*fd < 0) {
    *error = "the editor '" + name + "' does not answer";
    return false;
  }
  return true;
}

// Calls that return nothing (Execute) are not waited for one by one: their frames go out in batches and
// their answers are read when the script next needs the editor to have caught up (a call with a result,
// an echo, a sleep, the end). The editor runs a connection's calls in order either way.
struct Connection {
  int fd = -1;
  ipc::Bytes out;   // frames not yet written
  ipc::Bytes in;    // bytes read and not yet taken: answers arrive many to a read
  size_t in_at = 0;
  long unanswered = 0;
  std::string last;  // the method of the latest call, for the message of a lost connection
};

// At least `n` unread bytes in the input, reading what the editor has sent so far; false when the
// connection closed or nothing came in time.
bool Fill(Connection& c, size_t n, int timeout_ms) {
  if (c.in_at > 0 && c.in_at == c.in.size()) {
    c.in.clear();
    c.in_at = 0;
  } else if (c.in_at >= (64u << 10)) {
    c.in.erase(c.in.begin(), c.in.begin() + std::ptrdiff_t(c.in_at));
    c.in_at = 0;
  }
  while (c.in.size() - c.in_at < n) {
    pollfd p{c.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    uint8_t chunk[64 << 10];
    const ssize_t got = ::recv(c.fd, chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    c.in.insert(c.in.end(), chunk, chunk + got);
  }
  return true;
}

// The next frame of the input: its length (checked against the protocol's limit), then its bytes.
bool NextFrame(Connection& c, int timeout_ms, ipc::Bytes* frame) {
  if (!Fill(c, 4, timeout_ms)) return false;
  const uint8_t* head = c.in.data() + c.in_at;
  const uint32_t size = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
  if (size > ipc::kMaxFrame || !Fill(c, 4 + size_t(size), timeout_ms)) return false;
  const auto first = c.in.begin() + std::ptrdiff_t(c.in_at + 4);
  frame->assign(first, first + std::ptrdiff_t(size));
  c.in_at += 4 + size_t(size);
  return true;
}

constexpr size_t kBatchBytes = 64 << 10;
// At most this many calls go unanswered. The editor reads up to a quarter of a megabyte of calls at a
// time and answers them together when it has run them all: a host that stopped at a few thousand
// unanswered calls had sent everything it could by then and had to be woken and scheduled before the
// editor got its next call, an idle gap each round on a busy machine. With this many a host stays a
// whole round and a full socket ahead. The answers (7 bytes each) that the socket cannot take wait in
// the editor's queue, and the host takes them in as it writes, so neither waits on the other.
constexpr long kUnansweredLimit = 32768;

// Writes the batch, taking in the answers that arrive meanwhile: the editor answers while it reads, and
// a host that only wrote would leave it waiting on a full socket while the host waits on it.
bool Flush(Connection& c) {
  if (c.out.empty()) return true;
  // One frame with the batch inside would change the protocol: the frames go out back to back.
  size_t at = 0;
  while (at < c.out.size()) {
    const ssize_t n = ::send(c.fd, c.out.data() + at, c.out.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      at += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    pollfd p{c.fd, POLLOUT | POLLIN, 0};
    const int ready = ::poll(&p, 1, kAnswerTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & (POLLERR | POLLNVAL))) return false;
    if (p.revents & POLLIN) {
      uint8_t chunk[64 << 10];
      const ssize_t got = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got == 0) return false;
      if (got > 0) c.in.insert(c.in.end(), chunk, chunk + got);
    } else if (p.revents & POLLHUP) {
      return false;
    }
  }
  c.out.clear();
  return true;
}

bool ReadAnswer(Connection& c, bool* result, std::string* error) {
  ipc::Bytes answer;
  ipc::AutomationOutcome outcome{};
  if (!NextFrame(c, kAnswerTimeoutMs, &answer) || !ipc::DecodeAnswer(answer, &outcome, result)) {
    *error = "the editor closed the connection during " + c.last;
    return false;
  }
  --c.unanswered;
  if (outcome == ipc::kBadCall) {
    *error = "the editor refused the call of " + c.last;
    return false;
  }
  if (outcome == ipc::kNotReady) *result = false;
  return true;
}

bool Sync(Connection& c, std::string* error) {
  if (!Flush(c)) {
    *error = "the editor closed the connection during " + c.last;
    return false;
  }
  bool ignored = false;
  while (c.unanswered > 0)
    if (!ReadAnswer(c, &ignored, error)) return false;
  return true;
}

bool Call(Connection& c, int id, const std::vector<ipc::AutomationValue>& args, bool* result, std::string* error) {
  const ipc::AutomationMethod& m = ipc::AutomationMethodAt(id);
  const ipc::Bytes frame = ipc::EncodeCall(id, args);
  if (frame.size() > ipc::kMaxFrame) {
    *error = std::string("the arguments of ") + m.name + " are too long";
    return false;
  }
  for (int i = 0; i < 4; ++i) c.out.push_back(uint8_t(frame.size() >> (8 * i)));
  c.out.insert(c.out.end(), frame.begin(), frame.end());
  ++c.unanswered;
  c.last = m.name;
  *result = false;
  if (!m.returns_value) {
    if (c.out.size() < kBatchBytes) return true;
    if (!Flush(c)) {
      *error = "the editor closed the connection during " + c.last;
      return false;
    }
    bool earlier = false;
    while (c.unanswered > kUnansweredLimit)
      if (!ReadAnswer(c, &earlier, error)) return false;
    return true;
  }
  if (!Flush(c)) {
    *error = "the editor closed the connection during " + c.last;
    return false;
  }
  bool earlier = false;
  while (c.unanswered > 1)
    if (!ReadAnswer(c, &earlier, error)) return false;
  return ReadAnswer(c, result, error);
}

// From this size on a script's text and statement lists go in a pool of large blocks: a script of 10^4
// calls is about 2 MB of them, and a fresh page costs more to fill than the parse spends on it (tens of
// microseconds each on a loaded machine). A short script stays on the heap, which takes no whole huge
// page for it.
constexpr uint64_t kPooledScriptBytes = 64 << 10;

// The text of a long script, read into `pool`; empty when the file is short or cannot be read that way
// (the caller then reads it as any file, with that reading's messages).
std::string_view ReadLongScript(const std::string& path, std::pmr::memory_resource* pool) {
  platform::CBinaryFileReader file;
  if (!file.Open(path) || file.Size() < kPooledScriptBytes) return {};
  char* data = static_cast<char*>(pool->allocate(size_t(file.Size()), 1));
  const size_t got = file.Read(data, size_t(file.Size()));
  // A file that grew while it was read is left to the plain reading, which refuses it.
  char more = 0;
  if (file.Failed() || got == 0 || file.Read(&more, 1) != 0) return {};
  return {data, got};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: wscript script.vbs\n");
    return 2;
  }
  const std::string path = argv[1];
  platform::CListPool pool;
  std::string short_text, error;
  std::string_view text = ReadLongScript(path, pool.Resource());
  const bool pooled = !text.empty();
  if (!pooled) {
    if (!platform::ReadWholeFile(path, &short_text, &error)) {
      std::fprintf(stderr, "wscript: cannot read '%s': %s\n", path.c_str(), error.c_str());
      return 2;
    }
    text = short_text;
  }
  platform::script::CVbsScript script(pooled ? pool.Resource() : std::pmr::get_default_resource());
  if (!script.Parse(text, &error)) {
    std::fprintf(stderr, "wscript: %s: %s; nothing was run\n", path.c_str(), error.c_str());
    return 2;
  }
  Connection connection;
  platform::script::ScriptWorld world;
  world.connect = [&connection](std::string* why) { return Connect(&connection.fd, why); };
  world.call = [&connection](int id, const std::vector<ipc::AutomationValue>& args, bool* result, std::string* why) {
    return Call(connection, id, args, result, why);
  };
  world.sync = [&connection](std::string* why) { return Sync(connection, why); };
  world.echo = [](const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  world.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  const int status = platform::script::RunScript(script, world, &error);
  ipc::CloseFd(connection.fd);
  if (status == 1 && !error.empty()) std::fprintf(stderr, "wscript: %s: %s\n", path.c_str(), error.c_str());
  return status;
}
