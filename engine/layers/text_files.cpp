/*
 * Reads, decodes and writes label files, applies the power and ground suffix rule, and attaches
 * labels to the regions of a layer. The work-file readers hand a path and a callback to
 * ReadCheckedWorkFile, and the callbacks meet in DecodeTextBytes, whose two flags choose the
 * record size and whether a count comes first. Attaching is a scan-line sweep: its visitor has no
 * parameter for caller data, so the walk state reaches it through g_attach, while the label cursor
 * lives in the shared sweep context. That cursor only moves forward, so the labels must be sorted
 * by x, then y, beforehand.
 */
#include "engine/layers/text_files.h"

#include <algorithm>
#include <cstring>

#include "engine/layers/deck_settings.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/net_names.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/sweep_records.h"
#include "engine/layers/work_files.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace engine {
namespace {

// Three 4-byte fields and the 64-byte name: 12 + 64.
constexpr size_t kRawRecordSize = 76;

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// The attach walk of one stop: counts of the layer left and right of the stop line below the edge met.
struct AttachWalk {
  // Stop whose counts are held in left and right. The started flag covers the first stop, whose
  // number could equal this initial 0.
  uint32_t stop_number = 0;
  bool started = false;
  int16_t left = 0, right = 0;
  TextRecord* labels = nullptr;
  int mode = 1;
  std::vector<TextRecord>* attached = nullptr;
  uint8_t* marks = nullptr;
  int64_t mark_count = 0;
};

// Walk of the running attach sweep. It points at a local of AttributeTextsToPolygons, so it is
// valid only during that call.
AttachWalk* g_attach = nullptr;

void TreatLabel(AttachWalk& w, TextRecord& label, const EdgeRingRecord* r) {
  switch (w.mode) {
    case 1:
      // The node is set before the copy is made, so the entry in attached carries it too.
      label.node = r->tag;
      if (w.attached) w.attached->push_back(label);
      break;
    case 2: label.node = r->tag; break;
    default:
      if (w.marks && r->polygon >= 0 && r->polygon < w.mark_count) w.marks[r->polygon] = 1;
      break;
  }
}

// Handles one edge at a stop, relying on edges arriving from bottom to top. Labels up to this edge
// are settled using the counts of the edges below it, and only then is the edge itself counted.
// For a region between y 0 and 10, a label at 0 waits at the lower edge and is attached at the
// upper one, as is a label at 10; one at 12 stays for a later edge.
void AttachEdgeVisitor(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  AttachWalk& w = *g_attach;
  EdgeRingRecord* r = node->record;
  if (!r) return;
  r->freeOnExit = 1;
  if (!w.started || w.stop_number != c.stopNumber) {
    w.started = true;
    w.stop_number = c.stopNumber;
    w.left = w.right = 0;
    while (c.textCursor < c.textCount && double(w.labels[c.textCursor].x) < stop) ++c.textCursor;
  }
  const double y = r->curY;
  // Either side is enough: at a region's leftmost x only the right count is raised, at its
  // rightmost x only the left one, and labels there still belong to the region.
  const bool inside_below = w.left > 0 || w.right > 0;
  while (c.textCursor < c.textCount && double(w.labels[c.textCursor].x) == stop) {
    TextRecord& label = w.labels[c.textCursor];
    if (inside_below) {
      if (double(label.y) > y) break;
      TreatLabel(w, label, r);
    } else if (double(label.y) >= y) {
      break;  // on this edge or above it: the next edge up decides
    }
    // Reached by attached labels and by labels in empty space below the edge; the latter are
    // passed over without a node.
    ++c.textCursor;
  }
  const int d = r->dir == 1 ? 1 : -1;
  // An edge that opens at this stop has no part to its left, and one that ends here has none to
  // its right, so each is left out of that count.
  if (!r->opened) w.left = static_cast<int16_t>(w.left + d);
  if (r->x2 != stop) w.right = static_cast<int16_t>(w.right + d);
}

}  // namespace

bool DecodeTextBytes(const std::string& bytes, bool raw, bool counted, std::vector<TextRecord>* labels,
                     std::string* error) {
  labels->clear();
  const size_t size = raw ? kRawRecordSize : sizeof(TextRecord);
  size_t offset = 0;
  uint64_t n = 0;
  if (counted) {
    if (!DecodeRecordCount(bytes, size, &n, error)) return false;
    offset = 4;
  } else {
    // Without a count the size must be a whole number of records. For 170 bytes of 84-byte records
    // the error names byte 168, where the partial one begins.
    if (bytes.size() % size != 0)
      return Fail(error, "byte " + std::to_string(bytes.size() - bytes.size() % size) + ": a partial record");
    n = bytes.size() / size;
  }
  labels->resize(n);
  for (uint64_t i = 0; i < n; ++i) {
    const char* p = bytes.data() + offset + i * size;
    TextRecord& t = (*labels)[i];
    if (raw) {
      // The raw record holds just node, x, y and name; the remaining fields stay zero.
      t = TextRecord{};
      std::memcpy(&t.node, p, 4);
      std::memcpy(&t.x, p + 4, 4);
      std::memcpy(&t.y, p + 8, 4);
      std::memcpy(t.name, p + 12, 64);
    } else {
      std::memcpy(&t, p, sizeof t);
    }
    // Later code treats the name as a C string, so a field without a zero would be read past its
    // end. One bad name rejects the whole file and empties the result.
    if (std::memchr(t.name, 0, sizeof t.name) == nullptr) {
      const size_t at = offset + i * size + (raw ? 12 : offsetof(TextRecord, name));
      labels->clear();
      return Fail(error, "byte " + std::to_string(at) + ": a name without its terminating zero");
    }
  }
  return true;
}

bool DecodeTextFile(const std::string& path, bool raw, bool counted, std::vector<TextRecord>* labels,
                    std::string* error) {
  labels->clear();
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes, error)) return Fail(error, "cannot be read");
  return DecodeTextBytes(bytes, raw, counted, labels, error);
}

bool ReadTextFile(const char* name, std::vector<TextRecord>* labels) {
  labels->clear();
  return ReadCheckedWorkFile(WorkTxtFilePath(name), name, "TEXT", [labels](const std::string& bytes, std::string* error) {
    return DecodeTextBytes(bytes, false, true, labels, error);
  });
}

bool ReadNamedTextsOfLayer(const char* layer, const char* label, std::vector<TextRecord>* labels) {
  labels->clear();
  std::vector<TextRecord> file;
  for (const TextLayerRecord& entry : CurrentParsedLists().TextLayers) {
    const char* text_layer = LayerName(entry.layer_index);
    // Several entries may name the same target; their matches accumulate in list order. A null
    // layer is compared as an empty name.
    if (!text_layer || entry.target != (layer ? layer : "")) continue;
    if (!ReadTextFile(text_layer, &file)) {
      labels->clear();
      return false;
    }
    for (const TextRecord& t : file)
      if (std::strncmp(t.name, label ? label : "", sizeof t.name) == 0) labels->push_back(t);
  }
  return true;
}

bool ReadTextsInNameList(const char* name, const std::vector<std::string>& names, std::vector<TextRecord>* labels) {
  labels->clear();
  std::vector<TextRecord> file;
  if (!ReadTextFile(name, &file)) return false;
  for (const TextRecord& t : file) {
    const std::string_view text(t.name, strnlen(t.name, sizeof t.name));
    if (std::find(names.begin(), names.end(), text) != names.end()) labels->push_back(t);
  }
  return true;
}

bool ReadEditTextRecords(const char* name, std::vector<TextRecord>* labels) {
  labels->clear();
  const std::string base = BuildWorkFilePath(name);
  // An empty base is passed on unchanged; adding the extension would turn it into a file called
  // ".ETX".
  return ReadCheckedWorkFile(base.empty() ? base : base + ".ETX", name, "EDIT TEXT",
                             [labels](const std::string& bytes, std::string* error) {
                               return DecodeTextBytes(bytes, false, false, labels, error);
                             });
}

bool ReadRawTextFile(const char* name, std::vector<TextRecord>* labels, bool* missing) {
  labels->clear();
  const std::string path = WorkTxtFilePath(name);
  *missing = path.empty() || !platform::FileExists(path);
  if (*missing) return false;
  return ReadCheckedWorkFile(path, name, "TEXT", [labels](const std::string& bytes, std::string* error) {
    return DecodeTextBytes(bytes, true, true, labels, error);
  });
}

bool WriteTextRecords(const char* name, const TextRecord* labels, int64_t n) {
  const std::string path = WorkTxtFilePath(name);
  // Two labels make 4 + 2 * 84 = 172 bytes; none still writes the 4-byte zero count.
  std::string bytes(4 + size_t(n) * sizeof(TextRecord), '\0');
  const int32_t count = static_cast<int32_t>(n);
  std::memcpy(bytes.data(), &count, 4);
  if (n > 0) std::memcpy(bytes.data() + 4, labels, size_t(n) * sizeof(TextRecord));
  std::string error;
  if (path.empty() || !platform::WriteWholeFile(path, bytes, &error)) {
    LogRunMessage("ERROR> CANNOT OPEN '%s' TEXT FILE TO WRITE DATA...", name);
    MarkRunFailed();
    return false;
  }
  return true;
}

void SplitLabelSuffix(const char* label, std::string* name, std::string* suffix) {
  const char* colon = std::strchr(label, ':');
  // A colon at the very end is no suffix and stays in the name. "A:B:C" splits into "A" and "B:C".
  if (colon && colon[1] != '\0') {
    name->assign(label, colon);
    suffix->assign(colon + 1);
  } else {
    name->assign(label);
    suffix->clear();
  }
}

void SetLabelName(TextRecord* label, const std::string& text) {
  std::memset(label->name, 0, sizeof label->name);
  // At most 63 bytes are copied, so the zeroed last byte always ends the name.
  std::memcpy(label->name, text.data(), std::min<size_t>(text.size(), sizeof label->name - 1));
}

bool CheckPowerGroundLabel(char name[64]) {
  name[63] = '\0';
  std::string base, suffix;
  SplitLabelSuffix(name, &base, &suffix);
  if (!suffix.empty()) {
    if (platform::EqualsNoCase(suffix, "P") && IsGroundNet(base.c_str())) {
      LogRunMessage("WARNING> CANNOT USE '%s' LABEL AS POWER NODE", name);
      return false;
    }
    if (platform::EqualsNoCase(suffix, "G") && IsPowerNet(base.c_str())) {
      LogRunMessage("WARNING> CANNOT USE '%s' LABEL AS GROUND NODE", name);
      return false;
    }
    return true;
  }
  // Power is asked first, so a name found in both lists gets ":P".
  const char* add = IsPowerNet(name) ? ":P" : IsGroundNet(name) ? ":G" : nullptr;
  if (!add) return true;
  std::string text(name);
  // 61 characters, the 2-character suffix and the terminating zero exactly fill the 64 bytes.
  if (text.size() > 61) text.resize(61);
  text += add;
  std::memset(name, 0, 64);
  std::memcpy(name, text.data(), text.size());
  return true;
}

bool AttributeTextsToPolygons(CEdgeBufDiskQ* layer, TextRecord* labels, int64_t n, int mode,
                              std::vector<TextRecord>* attached, uint8_t* marks, int64_t mark_count) {
  if (!layer || n <= 0) return true;
  AttachWalk walk;
  walk.labels = labels;
  walk.mode = mode;
  walk.attached = attached;
  walk.marks = marks;
  walk.mark_count = mark_count;
  AttachWalk* previous = g_attach;
  g_attach = &walk;
  // Puts the previous walk back on return, so the pointer never outlives the local walk.
  struct Restore {
    AttachWalk* previous;
    ~Restore() { g_attach = previous; }
  } restore{previous};
  // The reset comes first; the layer, kind and texts set below are the inputs of this sweep.
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = layer;
  c.kind = 17;
  SetSweepTexts(labels, n);
  const bool ok = SweepScanLines(AttachEdgeVisitor, IgnoreSpan, IgnoreSpan, IgnorePiece);
  // Detaches the caller's label array from the sweep context, whether or not the sweep succeeded.
  SetSweepTexts(nullptr, 0);
  return ok;
}

}  // namespace engine
