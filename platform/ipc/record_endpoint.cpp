/*
 * Carries one record per connection: SendRecord connects to the receiver's endpoint and writes a
 * record frame, Serve on the other side runs the handler, and the frames it sends back are any
 * number of replies followed by one verdict. SendRecord passes replies to Deliver on its own
 * thread and stops at the verdict.
 */
#include "platform/ipc/record_endpoint.h"

#include <cstdio>

namespace platform::ipc {
namespace {

// Frames on a record's connection: the first byte says what follows.
enum : uint8_t { kRecord = 1, kReply = 2, kHandled = 3, kRefused = 4 };

// The handle goes low byte first, so kRecord with handle 0x0102 starts 1, 2, 1, 0, 0 and the body
// follows.
Bytes Frame(uint8_t kind, uint32_t handle, const Bytes& body) {
  Bytes b;
  b.reserve(body.size() + 5);
  b.push_back(kind);
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(handle >> (8 * i)));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

bool Unframe(const Bytes& frame, uint8_t* kind, uint32_t* handle, Bytes* body) {
  // Exactly five bytes is a valid frame with an empty body, which is what a verdict looks like.
  if (frame.size() < 5) return false;
  *kind = frame[0];
  *handle = uint32_t(frame[1]) | uint32_t(frame[2]) << 8 | uint32_t(frame[3]) << 16 | uint32_t(frame[4]) << 24;
  body->assign(frame.begin() + 5, frame.end());
  return true;
}

constexpr int kServeTimeoutMs = 2000;

}  // namespace

// Process 1000, window 2 gives 256002. Only the low 8 bits of the window number survive, so
// numbers must stay within 0 to 255 to be distinct.
uint32_t MakeWindowHandle(int process_id, int window) { return uint32_t(process_id) << 8 | uint32_t(window & 0xFF); }

std::string EndpointName(uint32_t handle) {
  char name[32];
  std::snprintf(name, sizeof name, "wnd-%u", handle);
  return name;
}

bool CRecordEndpoint::Open(uint32_t handle, RecordHandler handler, std::string* error) {
  if (!socket_.Open(EndpointName(handle), error)) return false;
  handle_ = handle;
  handler_ = std::move(handler);
  return true;
}

bool CRecordEndpoint::Deliver(uint32_t sender, const Bytes& record) {
  // A reply cannot be answered: the sender is still waiting in its own send.
  return handler_ && handler_(sender, record, [](const Bytes&) { return false; });
}

void CRecordEndpoint::Serve() {
  for (int fd = socket_.Accept(); fd >= 0; fd = socket_.Accept()) {
    Bytes frame, body;
    uint8_t kind = 0;
    uint32_t sender = 0;
    if (ReadFrame(fd, kServeTimeoutMs, &frame) && Unframe(frame, &kind, &sender, &body) && kind == kRecord) {
      // Usable only until the handler returns: the descriptor it captured is closed at the end of
      // this pass.
      const Reply reply = [fd, this](const Bytes& bytes) { return WriteFrame(fd, Frame(kReply, handle_, bytes), kServeTimeoutMs); };
      const bool taken = handler_ && handler_(sender, body, reply);
      // Written after the handler returns, so it follows every reply and ends the sender's loop.
      WriteFrame(fd, Frame(taken ? kHandled : kRefused, handle_, {}), kServeTimeoutMs);
    }
    CloseFd(fd);
  }
}

SendResult SendRecord(uint32_t to, uint32_t from, const Bytes& record, int timeout_ms, CRecordEndpoint* from_endpoint) {
  const int fd = ConnectLocal(EndpointName(to), timeout_ms);
  if (fd < 0) return SendResult::kNoReceiver;
  // Stays the answer whenever no verdict arrives, including a failed write or a connection closed
  // early.
  SendResult result = SendResult::kTimedOut;
  if (WriteFrame(fd, Frame(kRecord, from, record), timeout_ms)) {
    Bytes frame, body;
    uint8_t kind = 0;
    uint32_t handle = 0;
    // Each read gets the full timeout_ms, so a reply starts the wait afresh.
    while (ReadFrame(fd, timeout_ms, &frame) && Unframe(frame, &kind, &handle, &body)) {
      if (kind == kReply) {
        if (from_endpoint) from_endpoint->Deliver(to, body);
        continue;
      }
      result = kind == kHandled ? SendResult::kHandled : SendResult::kRefused;
      break;
    }
  }
  CloseFd(fd);
  return result;
}

}  // namespace platform::ipc
