#pragma once
// The one process-wide abort flag that long drawing and batch runs poll. Key handlers, dialogs and the
// signal handlers set it; the work loops read it with AbortRequested() and end cleanly. It is a lock-free
// atomic, so it may be set from a signal handler.

namespace platform {

// True once an abort was asked for and not yet cleared.
bool AbortRequested();

// Sets the flag. Async-signal-safe.
void RequestAbort();

// Clears the flag; a run calls this as it starts so an old request does not end it at once.
void ClearAbortRequest();

// Makes SIGINT and SIGTERM set the flag instead of ending the process. The first signal only sets the
// flag; the run decides how to stop. Safe to call more than once.
void InstallAbortSignalHandlers();

// Puts SIGINT and SIGTERM back to their default actions.
void RemoveAbortSignalHandlers();

// The user-interface side of a long drawing: while a watch is armed the watcher (platform/ui installs
// one) sees the keys on the user-interface thread and sets the flag on Esc or Pause; Pump lets it look
// at the pending input.
class CAbortWatcher {
 public:
  virtual ~CAbortWatcher() = default;
  virtual void Arm() = 0;
  virtual void Disarm() = 0;
  virtual void Pump() = 0;
};
// Installs `watcher` (not owned; null removes it) and returns the previous one.
CAbortWatcher* SetAbortWatcher(CAbortWatcher* watcher);

// One watched drawing (a paint): the flag is cleared as it starts, the watcher armed while it lives, and
// whether it ended stopped is kept for the keyboard filter (TakeLastPaintAborted). Nested watches join
// the outer one.
class CAbortWatch {
 public:
  CAbortWatch();
  ~CAbortWatch();
  CAbortWatch(const CAbortWatch&) = delete;
  CAbortWatch& operator=(const CAbortWatch&) = delete;
  bool Aborted() const { return AbortRequested(); }

 private:
  bool outer_;
};

// True once an abort was asked for; inside a watch it lets the watcher look at the input first, at most
// once per 20 ms, so a drawing loop may call it for every item.
bool PollAbort();
// Whether the last watched drawing ended stopped, and clears that (the Esc that stopped a paint must
// not also cancel the current tool).
bool TakeLastPaintAborted();

}  // namespace platform
