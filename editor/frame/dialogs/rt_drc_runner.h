#pragma once
// The real-time design rule check's runner as the rule editor and the Real Time DRC dialog drive it: the
// compiler that turns a ".rul" file into the check program, the compiled flag, the worker's state, and
// the magnification of the error labels. The check engine and the edit jobs plug in behind it; until
// they exist the worker only waits for its stop.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/threads.h"

// Compiles rule files for the runner. Messages are whole lines without their line end.
class CRtDrcCompiler {
 public:
  virtual ~CRtDrcCompiler() = default;
  // Seeds the symbol table with the technology's layer names (by technology index).
  virtual void ResetSymbols(const std::vector<std::string>& layer_names) = 0;
  virtual void ResetLineNumber() = 0;
  // 1 when `path` compiled and its program is installed; 0 otherwise (the previous program stays).
  virtual int Compile(const std::string& path, const std::function<void(const std::string&)>& message) = 0;
};

// Makes the compiler of each new runner. Returns the previous factory; an empty one restores the
// stand-in, which refuses every file with a message (the rule language is not compiled yet).
using RtDrcCompilerFactory = std::function<std::unique_ptr<CRtDrcCompiler>()>;
RtDrcCompilerFactory SetRtDrcCompilerFactory(RtDrcCompilerFactory factory);

class CRtDrcRunner {
 public:
  enum : int { kRunning = 0, kStopped = 3 };

  // Reads the label size from the profile ("Error"/"ErrorFontSize", thousandths, default 500).
  CRtDrcRunner();
  // Stops the worker.
  ~CRtDrcRunner();
  CRtDrcRunner(const CRtDrcRunner&) = delete;
  CRtDrcRunner& operator=(const CRtDrcRunner&) = delete;

  int State() const { return state_.load(); }
  void SetState(int state) { state_.store(state); }
  // 1 while the engine holds the program of the rule editor's current file.
  int Compiled() const { return compiled_; }
  void SetCompiled(int compiled) { compiled_ = compiled; }

  // The compiler, null once the check was started from the rule editor.
  CRtDrcCompiler* Compiler() const { return compiler_.get(); }
  void DeleteCompiler() { compiler_.reset(); }

  // Starts the worker; the caller sets the state to kRunning first. 1 when the thread started.
  int Start();
  // With a worker: state kStopped, wake it, wait until it has ended.
  void Stop();
  bool HasWorker() const { return worker_ != nullptr; }

  double LabelSize() const { return label_size_; }
  void SetLabelSize(double size) { label_size_ = size; }
  // The size after an up-down press: a negative step doubles it, a positive one halves it while it is
  // above 0.03 (then it stays).
  static double SteppedLabelSize(double size, int step);
  // Stores the size as "ErrorFontSize" in thousandths, rounded half away from zero.
  void StoreLabelSize() const;

 private:
  void ThreadProc();

  platform::CEvent wake_{false};
  std::unique_ptr<CRtDrcCompiler> compiler_;
  int compiled_ = 0;
  std::unique_ptr<platform::CWorkerThread> worker_;
  std::atomic<int> state_{kStopped};
  double label_size_ = 0.5;
};
