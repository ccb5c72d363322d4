#include "editor/frame/dialogs/rt_drc_runner.h"

#include <cmath>
#include <cstdint>

#include "platform/base/file_io.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"

namespace {

// Until the rule language has its compiler: the file must open, then it is refused with the reason.
class CStandInCompiler : public CRtDrcCompiler {
 public:
  void ResetSymbols(const std::vector<std::string>&) override {}
  void ResetLineNumber() override {}
  int Compile(const std::string& path, const std::function<void(const std::string&)>& message) override {
    platform::CLineReader reader;
    if (!reader.Open(path)) {
      message("ERROR>  Can not open the rule file \"" + path + "\"");
      return 0;
    }
    message("ERROR>  The real-time rule compiler is not available in this version.");
    message("ERROR>  Failed to parse the rule file \"" + path + "\"");
    return 0;
  }
};

RtDrcCompilerFactory& Factory() {
  static RtDrcCompilerFactory factory;
  return factory;
}

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

}  // namespace

RtDrcCompilerFactory SetRtDrcCompilerFactory(RtDrcCompilerFactory factory) {
  RtDrcCompilerFactory previous = std::move(Factory());
  Factory() = std::move(factory);
  return previous;
}

CRtDrcRunner::CRtDrcRunner() {
  compiler_ = Factory() ? Factory()() : nullptr;
  if (!compiler_) compiler_ = std::make_unique<CStandInCompiler>();
  label_size_ = double(EditorProfile().GetInt("Error", "ErrorFontSize", 500)) * 0.001;
}

CRtDrcRunner::~CRtDrcRunner() { Stop(); }

int CRtDrcRunner::Start() {
  if (worker_) return 0;
  auto worker = std::make_unique<platform::CWorkerThread>();
  if (!worker->Start([this](platform::CWorkerThread&) { ThreadProc(); })) return 0;
  worker_ = std::move(worker);
  return 1;
}

void CRtDrcRunner::Stop() {
  if (!worker_) return;
  state_.store(kStopped);
  wake_.Set();
  worker_->Join();
  worker_.reset();
}

void CRtDrcRunner::ThreadProc() {
  // The edit jobs arrive through the wake event; the worker ends once the state says stopped.
  while (state_.load() == kRunning) wake_.Wait();
}

double CRtDrcRunner::SteppedLabelSize(double size, int step) {
  if (step < 0) return size * 2.0;
  if (step > 0 && size > 0.03) return size / 2.0;
  return size;
}

void CRtDrcRunner::StoreLabelSize() const {
  const double thousandths = label_size_ * 1000.0;
  // Bounded so that a size doubled without end still stores a number the profile reads back.
  const double bounded = std::fmin(std::fmax(thousandths, -2e9), 2e9);
  EditorProfile().WriteInt("Error", "ErrorFontSize", int64_t(std::round(bounded)));
}
