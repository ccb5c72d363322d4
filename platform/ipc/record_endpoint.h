#pragma once
// The programs' fixed records between windows of different processes (the stand-in for window handles
// and WM_COPYDATA). A window handle is a 32-bit value naming a process and a window in it:
// (process id << 8) | window number; its endpoint is "wnd-<handle>" in the private folder.
//
// SendRecord delivers the bytes unchanged and waits while the receiver handles them; a reply the
// receiver sends back during that handling travels on the same connection and reaches the sender's own
// handler before SendRecord returns (so the sender's reply fields are set when it goes on). Qt-free: the
// owner calls Serve when the endpoint's socket is readable (a watcher of its user-interface loop).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ipc/local_socket.h"

namespace platform::ipc {

uint32_t MakeWindowHandle(int process_id, int window);
std::string EndpointName(uint32_t handle);

// Handles one record from `sender`; `reply` sends bytes back to the sender on the request's
// connection (never to a handle read from the record). Answers whether the record was taken.
using Reply = std::function<bool(const Bytes&)>;
using RecordHandler = std::function<bool(uint32_t sender, const Bytes& record, const Reply& reply)>;

class CRecordEndpoint {
 public:
  // Listens as the window `handle`; false when it cannot.
  bool Open(uint32_t handle, RecordHandler handler, std::string* error = nullptr);
  void Close() { socket_.Close(); }
  uint32_t Handle() const { return handle_; }
  int Fd() const { return socket_.Fd(); }
  // Serves the connections waiting now, one record each, on the caller's thread.
  void Serve();
  // Hands a record to this endpoint's handler directly (a reply that came back on a send).
  bool Deliver(uint32_t sender, const Bytes& record);

 private:
  CLocalEndpoint socket_;
  uint32_t handle_ = 0;
  RecordHandler handler_;
};

enum class SendResult { kHandled, kRefused, kNoReceiver, kTimedOut };

// Sends `record` from `from` to the window `to`. Replies go to `from_endpoint`'s handler (ignored
// without one). `timeout_ms` bounds the connection and the wait for the receiver's handling.
SendResult SendRecord(uint32_t to, uint32_t from, const Bytes& record, int timeout_ms,
                      CRecordEndpoint* from_endpoint = nullptr);

}  // namespace platform::ipc
