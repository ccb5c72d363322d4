#include "editor/document/cell_operation.h"

#include <memory>

#include "editor/database/bool_adapters.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/database/quad_tree.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_engines.h"
#include "formats/project_file.h"
#include "geometry/bool_edge_list.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

int CCellOperation::GatherLayer(std::vector<const CObj*>* list, const CQuadTree* tree, std::vector<uint8_t>* taken) {
  if (!list || !tree || !taken) return 0;
  // The tree's objects in walk order first, read from its slots alone, then each one's kind and id,
  // asked for a few objects ahead: objects lie in memory in the order they were made, not in the
  // tree's, and a walk reading each where it lies waits on one miss after another.
  const size_t from = list->size();
  tree->ForEach([&](const CObj* o) { list->push_back(o); });
  constexpr size_t kAhead = 16;
  const size_t to = list->size();
  const CObj** objects = list->data();
  size_t kept = from;
  for (size_t i = from; i < to; ++i) {
    if (i + kAhead < to) __builtin_prefetch(objects[i + kAhead]);
    const CObj* o = objects[i];
    if (o->GetKind() == kKindText || o->GetKind() == kKindInstance || o->GetId() < 0) continue;
    const size_t id = size_t(o->GetId());
    if (id / 8 >= taken->size()) taken->resize(id / 8 + 1, 0);
    uint8_t& byte = (*taken)[id / 8];
    const uint8_t bit = uint8_t(1u << (id % 8));
    if (byte & bit) continue;
    byte |= bit;
    objects[kept++] = o;
  }
  list->resize(kept);
  return 1;
}

namespace {

void Error(const char* text) { platform::LogText(platform::kLogError, text); }

bool KnownOperation(const std::string& op) { return op == "XOR" || op == "AND" || op == "OR" || op == "MINUS"; }

// One operand in memory for the run: the cell itself, the cell swapped in (swapped out again at the end),
// or a temporary copy of a cell only on disk.
class Operand {
 public:
  Operand() = default;
  Operand(const Operand&) = delete;
  Operand& operator=(const Operand&) = delete;
  ~Operand() {
    if (swap_back_ && cell_) cell_->SwapOut();
  }
  bool Take(CCell* found) {
    if (found->HasFlags(kCellLoaded)) {
      cell_ = found;
      return true;
    }
    if (found->HasFlags(kCellSwapped)) {
      if (!found->Load()) return false;
      cell_ = found;
      swap_back_ = true;
      return true;
    }
    copy_ = std::make_unique<CCell>();
    copy_->SetName(found->GetName());
    copy_->SetProject(found->GetProject());
    copy_->SetFolder(found->GetFolder());
    if (!copy_->LoadFile()) {
      copy_.reset();
      return false;
    }
    cell_ = copy_.get();
    return true;
  }
  const CCell* Cell() const { return cell_; }

 private:
  CCell* cell_ = nullptr;
  std::unique_ptr<CCell> copy_;
  bool swap_back_ = false;
};

}  // namespace

int CCellOperation::Validate(const CProject* project, const std::string& first, const std::string& second,
                             const std::string& output, std::string& operation) const {
  if (first.empty() || second.empty()) {
    Error("ERROR>  Two cells must be specified.\r\n");
    return 0;
  }
  if (output.empty()) {
    Error("ERROR>  Output cell must be specified.\r\n");
    return 0;
  }
  if (operation.empty()) {
    Error("ERROR>  Boolean operation must be specified.\r\n");
    return 0;
  }
  operation = platform::ToUpperAscii(operation);
  if (!KnownOperation(operation)) {
    Error("ERROR>  Unknown boolean operation\r\n");
    return 0;
  }
  if (!project) return 0;
  for (const std::string* name : {&first, &second}) {
    if (!project->FindCell(*name, kFindPlain)) {
      platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' is not found.\r\n", name->c_str());
      return 0;
    }
  }
  if (project->FindCell(output, kFindAnyNoCase)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Output cell '%s' already exists.\r\n", output.c_str());
    return 0;
  }
  // The name becomes the cell's folder: the new-cell rule keeps it one plain component.
  return CheckCellName(output, kCellNameNew) ? 1 : 0;
}

int CCellOperation::Compute(const CCell* a, const CCell* b, CCell* out, const std::string& operation) {
  if (!a || !b || !out || !KnownOperation(operation)) return 0;
  // Separate bitsets: the same cell may be both operands.
  std::vector<uint8_t> taken_a(size_t(a->GetNextObjectId()) / 8 + 1, 0);
  std::vector<uint8_t> taken_b(size_t(b->GetNextObjectId()) / 8 + 1, 0);
  std::vector<const CObj*> la, lb;
  la.reserve(size_t(a->CountObjects()));
  lb.reserve(size_t(b->CountObjects()));
  BooleanOperator& engine = ReusedOperator();
  PolygonBuilder& builder = ReusedBuilder();
  BoolEdgeList edges;
  KeptBuildLists lists;
  std::vector<BuiltObject>& built = lists.Built();
  std::vector<ApartObject>& apart = lists.Apart();  // emptied by each build
  for (int layer = 0; layer < 256; ++layer) {
    const CQuadTree* ta = a->GetLayerTree(layer);
    const CQuadTree* tb = b->GetLayerTree(layer);
    if (!ta && !tb) continue;
    la.clear();
    lb.clear();
    if (ta) GatherLayer(&la, ta, &taken_a);
    if (tb) GatherLayer(&lb, tb, &taken_b);
    if (la.empty() && lb.empty()) continue;
    edges.Clear(1);
    edges.ReserveHint(int(4 * (la.size() + lb.size())));
    CBoolOutlines& oa = lists.Outlines(0);
    CBoolOutlines& ob = lists.Outlines(1);
    oa.Assign(la);
    ob.Assign(lb);
    ApartScope building(engine, &apart);
    if (operation == "AND") {
      engine.AndLists(oa.List(), ob.List(), edges, true);  // built by BuildSeparated
    } else if (operation == "OR") {
      engine.OrLists(oa.List(), ob.List(), edges, true);  // built by BuildSeparated
    } else if (operation == "MINUS") {
      engine.Subtract(oa.List(), ob.List(), edges, true);
    } else {
      // The union of the two differences; equal layers give nothing.
      if (!engine.XorLists(oa.List(), ob.List(), edges, true)) continue;
    }
    // A layer of degenerate objects only gives no edge: an empty layer, the others go on.
    if (edges.GetSize() == 0 && apart.empty()) continue;
    built.clear();
    ReserveBuilt(built, edges, apart.size());
    builder.BuildSeparated(edges, built, layer, 0, &apart);
    for (const BuiltObject& bo : built) {
      CObj* o = NewObjectFromBuilt(bo);
      if (!o) continue;
      o->SetId(-1);
      if (!out->AddObject(o, 0)) delete o;
    }
  }
  return 1;
}

int CCellOperation::Run(CProject* project, const std::string& first, const std::string& second,
                        const std::string& output, std::string operation) {
  platform::WaitCursor wait;
  if (!Validate(project, first, second, output, operation)) return 0;
  CCell* found_a = project->FindCell(first, kFindPlain);
  CCell* found_b = project->FindCell(second, kFindPlain);
  if (!found_a || !found_b) return 0;
  // Released (copies deleted, swapped cells swapped out again) on every way out.
  Operand a, b;
  if (!a.Take(found_a) || !b.Take(found_b)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be read.\r\n",
                         (a.Cell() ? second : first).c_str());
    return 0;
  }
  auto cell = std::make_unique<CCell>();
  cell->SetName(output);
  cell->SetProject(project);
  cell->SetFolder(cell->MakeFolderName());
  cell->SetFlags(kCellLoaded);
  if (!Compute(a.Cell(), b.Cell(), cell.get(), operation)) return 0;
  cell->RecomputeBox();
  // A fresh folder (MakeFolderName skips the taken ones) and a checked write; on failure nothing stays.
  const std::string folder = cell->GetFolderPath();
  const bool made = !platform::FolderExists(folder) && platform::CreateFolders(folder);
  if (!made || cell->Save() != kSaveOk) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be written.\r\n", output.c_str());
    if (made) platform::RemoveFolderTree(project->GetFolder(), folder);
    return 0;
  }
  // The project file lists the cell before the project holds it: a failed write leaves nothing to undo
  // but the folder.
  const std::string folder_name = cell->GetFolder();
  if (!project->SaveProjectFileWith(
          [&](formats::project_file::ProjectFileData* data) { data->cells.push_back({output, folder_name}); })) {
    platform::LogText(platform::kLogError, "ERROR>  The project file cannot be written.\r\n");
    platform::RemoveFolderTree(project->GetFolder(), folder);
    return 0;
  }
  cell->FreeObjects();
  cell->ClearFlags(kCellLoaded);
  CCell* added = cell.release();
  project->AddCell(added);
  project->InsertCell(added, nullptr);
  return 1;
}
