#pragma once
// The editor's automation object ("KelvorPro.Application") and the endpoint its clients call it on.
// Each call becomes an editor command run through the main frame's interpreter, exactly as a typed
// command; Execute takes a whole command line. The endpoint serves calls on the owner's thread, one at a
// time: the owner watches Fd() and calls Serve when it is readable (the frame through a socket watcher,
// command_console and the bench from their own loops). Qt-free.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ipc/automation_protocol.h"
#include "platform/ipc/frame_server.h"

class CAutApp {
 public:
  // Runs the method `id` (1 to 102) with arguments of its parameter types and returns its BOOL. `ready`
  // (when given) is false when the main frame or its interpreter does not exist yet: nothing ran.
  static bool Invoke(int id, const std::vector<platform::ipc::AutomationValue>& args, bool* ready = nullptr);
  // The line cut into words as a journal line is (a double-quoted run is one word); an empty or blank
  // line does nothing. No echo, no result.
  static void Execute(std::string_view line);
  // The command word method `id` runs; null for Execute, the error-box switches and the methods that
  // need Execute with the command line.
  static const char* CommandWord(int id);
};

// The endpoint of the server this program has open ("" when none): the script hosts it starts call it.
const std::string& OwnAutomationEndpoint();

class CAutomationServer {
 public:
  CAutomationServer() = default;
  ~CAutomationServer() { Close(); }
  CAutomationServer(const CAutomationServer&) = delete;
  CAutomationServer& operator=(const CAutomationServer&) = delete;
  // Listens as "automation-<this process>", after removing the endpoints of editors that no longer run.
  bool Open(std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return server_.IsOpen(); }
  int Fd() const { return server_.Fd(); }
  const std::string& Name() const { return name_; }
  // Answers the calls waiting now; a malformed call closes its connection unanswered. Returns the
  // number answered.
  int Serve();

 private:
  platform::ipc::CFrameServer server_;
  std::string name_;
};
