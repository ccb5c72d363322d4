/*
 * Writes the run's output cells: a text list naming them and, one at a time, a binary file of
 * shapes for each layer. The writers and counters live in the current run's context and are
 * created on first use. A layer file is opened with a zero count, takes shapes through a memory
 * buffer, and is committed on closing once the real count has replaced the zero.
 */
#include "engine/checks/output_cells.h"

#include <memory>
#include <string>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_files.h"
#include "platform/base/atomic_write.h"
#include "platform/base/file_io.h"
#include "platform/base/text.h"

namespace engine {
namespace {

struct OutputWriters {
  std::unique_ptr<platform::CTextFileWriter> list;
  std::unique_ptr<platform::CAtomicFile> layer_file;
  // The shapes not yet handed to the file: one write call per shape cost more than the checks that made
  // them on layers of millions of trapezoids.
  std::string pending;
  int32_t layer_shapes = 0;
  // Keeps growing across layer files, while layer_shapes restarts at each opening.
  int64_t total_shapes = 0;
};

OutputWriters& Writers() {
  // The slot is untyped, so the cast below holds only while nothing but an OutputWriters is stored
  // in it. The shared pointer remembers the real type and destroys it properly.
  std::shared_ptr<void>& slot = CurrentRun().check_outputs;
  if (!slot) slot = std::make_shared<OutputWriters>();
  return *static_cast<OutputWriters*>(slot.get());
}

void PutLittleEndian32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool FailListWrite() {
  LogRunMessage("ERROR> CANNOT WRITE '%s' OUTPUT CELL LIST FILE ...", kOutputCellListName);
  MarkRunFailed();
  return false;
}

bool FailLayerWrite(platform::CAtomicFile& file) {
  LogRunMessage("ERROR> %s", file.Error().c_str());
  MarkRunFailed();
  return false;
}

}  // namespace

bool OpenOutputCellList() {
  OutputWriters& w = Writers();
  w.list = std::make_unique<platform::CTextFileWriter>();
  if (!w.list->Open(WorkOutFilePath(kOutputCellListName))) {
    w.list.reset();
    LogRunMessage("ERROR> CANNOT OPEN '%s' OUTPUT CELL LIST FILE ...", kOutputCellListName);
    return false;
  }
  return true;
}

bool WriteOutputCellEntry(const char* cell_name, int layer_number, int datatype) {
  OutputWriters& w = Writers();
  if (!w.list) return FailListWrite();
  const char* name = cell_name ? cell_name : "";
  // Cell TOP on layer 5 with datatype 0 gives "OUTPUT_TOP5 TOP 5 0"; the first word matches
  // OutputLayerFileName.
  if (!w.list->WriteLineF("OUTPUT_%s%d %s %d %d", name, layer_number, name, layer_number, datatype)) {
    w.list->Abandon();
    w.list.reset();
    return FailListWrite();
  }
  return true;
}

bool CloseOutputCellList() {
  OutputWriters& w = Writers();
  // Closing with no list open counts as success, also after a failed entry has dropped the list.
  if (!w.list) return true;
  const bool committed = w.list->Close();
  w.list.reset();
  return committed || FailListWrite();
}

bool OutputCellListIsOpen() { return Writers().list != nullptr; }

std::string OutputLayerFileName(const char* cell_name, int layer_number) {
  return platform::StrFormat("OUTPUT_%s%d", cell_name ? cell_name : "", layer_number);
}

bool OpenOutputLayerFile(const char* cell_name, int layer_number) {
  OutputWriters& w = Writers();
  // A layer file still open here is given up, not committed, and its buffered shapes are
  // discarded.
  if (w.layer_file) w.layer_file->Abandon();
  w.layer_file = std::make_unique<platform::CAtomicFile>();
  w.pending.clear();
  w.layer_shapes = 0;
  uint8_t zero[4] = {0, 0, 0, 0};
  if (!w.layer_file->Open(WorkOutFilePath(OutputLayerFileName(cell_name, layer_number).c_str())) ||
      !w.layer_file->Write(zero, sizeof zero)) {
    w.layer_file.reset();
    return false;
  }
  return true;
}

bool WriteOutputShape(int k, const int32_t* coordinates) {
  OutputWriters& w = Writers();
  if (!w.layer_file || (k != 2 && k != 4) || !coordinates) return false;
  // Nine words hold the largest shape: the point count and four x, y pairs. A shape of 2 points
  // takes 20 bytes, one of 4 points 36.
  uint8_t bytes[4 * 9];
  PutLittleEndian32(bytes, static_cast<uint32_t>(k));
  for (int i = 0; i < 2 * k; ++i) PutLittleEndian32(bytes + 4 * (i + 1), static_cast<uint32_t>(coordinates[i]));
  w.pending.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(4 * (2 * k + 1)));
  // At 36 bytes a shape, the 1821st brings the buffer to 65556 bytes and triggers the write.
  if (w.pending.size() >= (size_t(1) << 16)) {
    const bool written = w.layer_file->Write(w.pending.data(), w.pending.size());
    w.pending.clear();
    if (!written) return false;
  }
  ++w.layer_shapes;
  ++w.total_shapes;
  ++CurrentRun().output_count;
  return true;
}

bool CloseOutputLayerFile() {
  OutputWriters& w = Writers();
  if (!w.layer_file) return false;
  // Taking the file out of the shared state first leaves no layer open, whichever way this
  // returns.
  std::unique_ptr<platform::CAtomicFile> file = std::move(w.layer_file);
  const bool written = w.pending.empty() || file->Write(w.pending.data(), w.pending.size());
  w.pending.clear();
  if (!written) return FailLayerWrite(*file);
  uint8_t count[4];
  PutLittleEndian32(count, static_cast<uint32_t>(w.layer_shapes));
  // The count goes over the zero at offset 0 and must be in place before the commit.
  if (!file->WriteAt(0, count, sizeof count) || !file->Commit()) return FailLayerWrite(*file);
  return true;
}

int64_t OutputShapeCount() {
  // Asks without creating anything: no current run, or a run that never used its writers, gives 0.
  CRunContext* run = CurrentRunOrNull();
  return run && run->check_outputs ? Writers().total_shapes : 0;
}

}  // namespace engine
