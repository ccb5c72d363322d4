/*
 * Hands the extractor's arguments to the batch programs' shared run, with true selecting the
 * extractor's side of it.
 */
#include "extractor/batch_extract.h"

#include "engine/app/batch_run.h"

namespace extractor {

int RunExtractorWithoutWindow(const std::vector<std::string>& args, const std::string& start_folder,
                              std::FILE* out, std::FILE* err, const engine::CRunSetup& hooks) {
  return engine::RunBatchWithoutWindow(true, args, start_folder, out, err, hooks);
}

}  // namespace extractor
