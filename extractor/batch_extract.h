#pragma once
// The extractor without a window (the batch programs' shared run, engine/app/batch_run.h, with the
// extractor's switches, names and options): "-ok -p P.prj -s CELL [-r RULE] [-i INC] [-o OUT] [-shape]
// [-passive|-model]"; the rule defaults to the technology's EXTRACTION_RULE.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/layers/run_context.h"

namespace extractor {

int RunExtractorWithoutWindow(const std::vector<std::string>& args, const std::string& start_folder,
                              std::FILE* out, std::FILE* err, const engine::CRunSetup& hooks = {});

}  // namespace extractor
