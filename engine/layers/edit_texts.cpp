/*
 * Makes a run's label files as empty files, EDTXALL first and then one per connect layer, stopping
 * at the first that fails; any failure logs the same message and marks the run failed.
 */
#include "engine/layers/edit_texts.h"

#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

bool CreateEmptyEtx(const char* name) {
  std::FILE* file = OpenWorkEtxFile(name, "wb");
  if (!file) return false;
  return CloseWorkEtxFile(file, name, 1) == 0;
}

}  // namespace

bool CreateEditTextFiles() {
  bool ok = CreateEmptyEtx(kAllEditTextsName);
  for (const ConnectLayerEntry* e = CurrentRun().settings.connect_layers; ok && e; e = e->next)
    ok = CreateEmptyEtx(e->layer);
  if (!ok) {
    LogRunMessage("ERROR> CANNOT OPEN THE 'ALL' EDIT TEXT FILE.");
    MarkRunFailed();
  }
  return ok;
}

}  // namespace engine
