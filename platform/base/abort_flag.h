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

}  // namespace platform
