/*
 * Creates the cell, shape and library records of a layout and links them into the lists and
 * indexes of the run. A shape is built first and then handed to a cell, which files it either
 * under its placements or under a layer. A library becomes visible to the run when it is opened as
 * the project library or bound after it, and its cells enter the name index at that moment.
 * Freeing a library undoes these links before the memory goes.
 */
#include "engine/layers/layout_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "platform/base/text.h"

namespace engine {
namespace {

// The copy comes from malloc and belongs to the caller, who releases it with free. A failure is
// reported here, so callers only pass the null on.
char* CopyText(const char* text) {
  const size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(n));
  if (!copy) {
    ReportOutOfMemory();
    return nullptr;
  }
  std::memcpy(copy, text, n);
  return copy;
}

ShapeRecord* NewShape(int16_t kind) {
  ShapeRecord* shape = AllocShapeRecord();
  if (!shape) return nullptr;
  // Clears whatever the pool record held, so next and the fields a caller does not set start as
  // null or zero.
  std::memset(static_cast<void*>(shape), 0, sizeof(ShapeRecord));
  shape->kind = kind;
  return shape;
}

// Needs three allocations: the name, the placement and the shape. Each failure gives back what was
// obtained before it, so a null result leaves nothing behind.
ShapeRecord* NewPlacedShape(int16_t kind, const char* child_name, double magnification, uint8_t mirror_byte,
                            double angle, int32_t offset_x, int32_t offset_y) {
  char* name = CopyText(child_name ? child_name : "");
  if (!name) return nullptr;
  PlacementRecord* p = AllocPlacementRecord();
  if (!p) {
    std::free(name);
    return nullptr;
  }
  ShapeRecord* shape = NewShape(kind);
  if (!shape) {
    std::free(name);
    FreePlacementRecord(p);
    return nullptr;
  }
  std::memset(static_cast<void*>(p), 0, sizeof(PlacementRecord));
  p->angle = angle;
  p->magnification = magnification;
  // The mirror byte becomes a sign: 1 gives -1, and all other values give 1.
  p->mirror = mirror_byte == 1 ? -1 : 1;
  p->offset_x = offset_x;
  p->offset_y = offset_y;
  // Has to follow the assignments above, because the matrix is derived from them.
  BuildPlacementMatrix(p);
  shape->placed.placement = p;
  shape->placed.child_name = name;
  return shape;
}

// The list slot of `layer`, made when `create` is set; lists stay sorted by layer.
LayerShapeList* FindLayerList(CellRecord* cell, int layer, bool create) {
  LayerShapeList* begin = cell->layer_lists;
  LayerShapeList* end = begin + cell->layer_list_count;
  // Finds the first list whose layer is not below the wanted one, which is either the match or the
  // place to insert. With layers 3, 7 and 9, a search for 8 stops at index 2.
  LayerShapeList* it = std::lower_bound(begin, end, layer,
                                        [](const LayerShapeList& l, int v) { return l.layer < v; });
  if (it != end && it->layer == layer) return it;
  if (!create) return nullptr;
  // Kept as an index because growing the array may move it, which would leave the iterator
  // dangling.
  const ptrdiff_t at = it - begin;
  if (cell->layer_list_count == cell->layer_list_capacity) {
    const int32_t grown = cell->layer_list_capacity ? cell->layer_list_capacity * 2 : 2;
    void* block = cell->layer_lists;
    if (!ReallocOrAlloc(&block, sizeof(LayerShapeList) * size_t(grown))) {
      ReportOutOfMemory();
      return nullptr;
    }
    cell->layer_lists = static_cast<LayerShapeList*>(block);
    cell->layer_list_capacity = grown;
  }
  LayerShapeList* slot = cell->layer_lists + at;
  // Opens a gap by moving the tail up one slot; the ranges overlap, hence memmove. Inserting 8
  // into 3, 7, 9 moves one list. The count is raised only afterwards, as the length of the tail
  // depends on the old one.
  std::memmove(slot + 1, slot, sizeof(LayerShapeList) * size_t(cell->layer_list_count - at));
  slot->layer = layer;
  slot->head = nullptr;
  ++cell->layer_list_count;
  return slot;
}

}  // namespace

CellRecord* NewCellRecord(const char* name, const char* directory, int kind, int16_t library_number) {
  if (!name || !*name || kind <= 0) return nullptr;
  CellRecord* cell = AllocCellRecord();
  if (!cell) return nullptr;
  std::memset(static_cast<void*>(cell), 0, sizeof(CellRecord));
  // The copies stop one short of the field size and the record is already zeroed, so a name that
  // is too long is cut but still terminated.
  StrCopyN(cell->name, name, sizeof(cell->name) - 1);
  StrCopyN(cell->directory, directory, sizeof(cell->directory) - 1);
  cell->library_number = library_number;
  // A zeroed box would read as one that covers the origin, so an empty cell gets the special
  // limits instead.
  cell->box[0] = cell->box[1] = kEmptyBoxMin;
  cell->box[2] = cell->box[3] = kEmptyBoxMax;
  return cell;
}

// The coordinate arrays are stored, not copied, so they must stay valid as long as the shape uses
// them. After a null return they are still the caller's.
ShapeRecord* NewPolygonShape(int32_t count, int32_t* x, int32_t* y) {
  ShapeRecord* shape = NewShape(kShapePolygon);
  if (!shape) return nullptr;
  shape->polygon = {count, x, y};
  return shape;
}

ShapeRecord* NewPathShape(int32_t count, int32_t* x, int32_t* y, int32_t outline_count, int32_t* outline_x,
                          int32_t* outline_y) {
  ShapeRecord* shape = NewShape(kShapePath);
  if (!shape) return nullptr;
  // The values are assigned by position, so their order must follow the members of the path
  // struct.
  shape->path = {count, x, y, outline_count, outline_x, outline_y, 0};
  return shape;
}

ShapeRecord* NewTextShape(int32_t x, int32_t y) {
  ShapeRecord* shape = NewShape(kShapeText);
  if (!shape) return nullptr;
  shape->text.x = x;
  shape->text.y = y;
  return shape;
}

ShapeRecord* NewInstanceShape(const char* child_name, double magnification, uint8_t mirror_byte, double angle,
                              int32_t offset_x, int32_t offset_y) {
  return NewPlacedShape(kShapeInstance, child_name, magnification, mirror_byte, angle, offset_x, offset_y);
}

ShapeRecord* NewArrayShape(const char* child_name, double magnification, uint8_t mirror_byte, double angle,
                           int32_t offset_x, int32_t offset_y, int32_t columns, int32_t rows,
                           int32_t column_step, int32_t row_step) {
  ShapeRecord* shape =
      NewPlacedShape(kShapeArray, child_name, magnification, mirror_byte, angle, offset_x, offset_y);
  if (!shape) return nullptr;
  shape->placed.columns = columns;
  shape->placed.rows = rows;
  shape->placed.column_step = column_step;
  shape->placed.row_step = row_step;
  return shape;
}

// Instances and arrays go to the cell's one placement list, and the layer index is ignored for
// them. Other shapes go to the list of their layer. Both are pushed at the front, so a walk meets
// the newest first. When the result is false the shape has not been linked and stays with the
// caller.
bool AddShapeToCell(CellRecord* cell, ShapeRecord* shape, int layer_index) {
  if (!cell || !shape) return false;
  if (shape->kind == kShapeInstance || shape->kind == kShapeArray) {
    shape->next = cell->placements;
    cell->placements = shape;
    return true;
  }
  if (layer_index < 0 || layer_index >= kEngineLayerSlots) return false;
  LayerShapeList* list = FindLayerList(cell, layer_index, true);
  if (!list) return false;
  shape->next = list->head;
  list->head = shape;
  return true;
}

ShapeRecord* CellLayerShapes(const CellRecord* cell, int layer_index) {
  if (!cell) return nullptr;
  // The const_cast is harmless because without the create flag the search changes nothing.
  LayerShapeList* list = FindLayerList(const_cast<CellRecord*>(cell), layer_index, false);
  return list ? list->head : nullptr;
}

// The returned slot lies inside the cell's array, so it may be moved or come to hold another layer
// as soon as a list is added for a new layer. Fetch it again after such an addition.
LayerShapeList* CellLayerList(CellRecord* cell, int layer_index, bool create) {
  if (!cell || layer_index < 0 || layer_index >= kEngineLayerSlots) return nullptr;
  return FindLayerList(cell, layer_index, create);
}

// Releases only the array of list heads. The shapes on those lists are not freed here, and the
// placements stay as they are.
void ClearCellShapeLists(CellRecord* cell) {
  if (!cell) return;
  std::free(cell->layer_lists);
  cell->layer_lists = nullptr;
  cell->layer_list_count = cell->layer_list_capacity = 0;
}

LibraryRecord* NewLibraryRecord(const char* path, int number) {
  // The upper limit is the largest value the int16_t number field can hold.
  if (!path || !*path || number < 0 || number > 32767) return nullptr;
  std::string folder, name;
  DirectoryOfPath(&folder, path);
  FileNameOfPath(&name, path);
  if (name.empty()) return nullptr;
  // A name with neither extension gets .prj: "chip" becomes "chip.prj", while "chip.LIB" stays as
  // it is.
  if (!platform::EndsWithNoCase(name, ".lib") && !platform::EndsWithNoCase(name, ".prj")) name += ".prj";
  auto* lib = static_cast<LibraryRecord*>(std::calloc(1, sizeof(LibraryRecord)));
  if (!lib) {
    ReportOutOfMemory();
    return nullptr;
  }
  StrCopyN(lib->directory, folder.c_str(), sizeof(lib->directory) - 1);
  StrCopyN(lib->file_name, name.c_str(), sizeof(lib->file_name) - 1);
  lib->number = static_cast<int16_t>(number);
  return lib;
}

// Unlike layer names, cell names are compared with regard to case. The first match in list order
// is returned.
CellRecord* FindCellInLibrary(const char* name, const LibraryRecord* library) {
  if (!name || !library) return nullptr;
  for (CellRecord* c = library->cells; c; c = c->next)
    if (std::strcmp(c->name, name) == 0) return c;
  return nullptr;
}

namespace {

// Covers the cells the library holds at this moment, so fill its cell list before opening or
// binding it.
void IndexLibraryCells(CRunContext& run, LibraryRecord* lib) {
  for (CellRecord* c = lib->cells; c; c = c->next) run.cells_by_name.Add(c);
}

void UnindexLibraryCells(CRunContext& run, LibraryRecord* lib) {
  for (CellRecord* c = lib->cells; c; c = c->next) run.cells_by_name.Remove(c);
  // The index by id may still point to these cells, so it must be rebuilt before its next use.
  run.cells_by_id_stale = true;
}

}  // namespace

bool OpenProjectLibrary(LibraryRecord* library) {
  CRunContext& run = CurrentRun();
  // Accepted only while no library is open, which makes this one the head of the list.
  if (!library || run.libraries) return false;
  library->next = library->previous = nullptr;
  run.libraries = library;
  IndexLibraryCells(run, library);
  run.cells_by_id_stale = true;
  return true;
}

bool BindLibrary(LibraryRecord* library) {
  CRunContext& run = CurrentRun();
  if (!run.libraries) {
    LogRunMessage("ERROR> No LIBRARY is currently open.");
    return false;
  }
  LibraryRecord* after = run.libraries;
  for (LibraryRecord* l = run.libraries; l; l = l->next) {
    // The whole list is checked before anything is linked, so a number already in use leaves the
    // list and the index untouched.
    if (l->number == library->number) {
      LogRunMessage("ERROR> Reference LIBRARY number is already being used.");
      return false;
    }
    // Libraries after the head stay sorted by number. With 0, 2 and 5 open, number 3 goes after 2.
    // Since the search starts with the head as the default, the project library stays first even
    // when its own number is higher.
    if (l->number < library->number) after = l;
  }
  library->previous = after;
  library->next = after->next;
  if (after->next) after->next->previous = library;
  after->next = library;
  IndexLibraryCells(run, library);
  run.cells_by_id_stale = true;
  return true;
}

LibraryRecord* OpenLibraries() { return CurrentRun().libraries; }

LibraryRecord* FindLibraryByNumber(int16_t number) {
  for (LibraryRecord* l = CurrentRun().libraries; l; l = l->next)
    if (l->number == number) return l;
  return nullptr;
}

// Also accepts a library that was never opened or bound: it is then not unlinked or unindexed,
// only freed along with its cells.
void FreeLibraryRecord(LibraryRecord* library) {
  if (!library) return;
  CRunContext& run = CurrentRun();
  bool listed = false;
  for (LibraryRecord* l = run.libraries; l; l = l->next) listed |= (l == library);
  if (listed) {
    // Must come before FreeCellList, because removal from the index walks the cells.
    UnindexLibraryCells(run, library);
    if (library->previous) library->previous->next = library->next;
    else run.libraries = library->next;
    if (library->next) library->next->previous = library->previous;
  }
  // Drops the remembered library if it is this one, as the pointer would otherwise dangle.
  if (run.last_found_library == library) run.last_found_library = nullptr;
  FreeCellList(&library->cells);
  std::free(library);
}

void FreeLibraryList(LibraryRecord* head) {
  for (LibraryRecord* l = head; l;) {
    // Read first, because the record is gone after the next call.
    LibraryRecord* next = l->next;
    FreeLibraryRecord(l);
    l = next;
  }
}

// Numbers run from 1 through all open libraries in list order: with 3 cells in the first and 2 in
// the second, the second gets 4 and 5. A new cell record has id 0 until this runs, and a later run
// may give a cell another id.
void AssignCellIds() {
  int32_t id = 0;
  for (LibraryRecord* l = CurrentRun().libraries; l; l = l->next)
    for (CellRecord* c = l->cells; c; c = c->next) c->id = ++id;
  CurrentRun().cells_by_id_stale = true;
}

}  // namespace engine
