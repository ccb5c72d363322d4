#pragma once
// The engine's layout model of one run: open libraries, the cells each lists, the shapes of every cell
// by layer, and the placements of child cells. Plain records without virtual operations; cell, shape
// and placement records come from the run's block pools (record_pools.h), libraries one by one. Every
// function reaches the run through CurrentRun() (run_context.h).

#include <cstdint>

namespace engine {

// The highest layer-table index plus one; a cell keeps one shape list per index it uses.
inline constexpr int kEngineLayerSlots = 4096;
// The empty bounding box.
inline constexpr int32_t kEmptyBoxMin = 2147483646;
inline constexpr int32_t kEmptyBoxMax = -2147483646;

// Shape kinds.
inline constexpr int16_t kShapePolygon = 1;
inline constexpr int16_t kShapePath = 2;
inline constexpr int16_t kShapeText = 4;
inline constexpr int16_t kShapeInstance = 8;
inline constexpr int16_t kShapeArray = 16;

// The transform of an instance, an array or a composed placement. A point (x, y) maps to
// (x m[0] + y m[3] + m[6], x m[1] + y m[4] + m[7]): row vector times the 3 by 3 matrix.
struct PlacementRecord {
  double angle;          // degrees counter-clockwise, as read (not reduced)
  double magnification;
  int16_t mirror;        // 1 normal, -1 mirrored about the x axis before the rotation
  int32_t offset_x;
  int32_t offset_y;
  double m[9];           // m00 m01 m02 m10 m11 m12 m20 m21 m22
  PlacementRecord* next;  // free-list link of the pool
};
static_assert(sizeof(PlacementRecord) == 112, "placement history files hold 112-byte placements");

struct CellRecord;

struct PolygonBody {
  int32_t count;  // closed: the last point equals the first
  int32_t* x;
  int32_t* y;
};

struct PathBody {
  int32_t count;  // centre line
  int32_t* x;
  int32_t* y;
  int32_t outline_count;  // closed outline
  int32_t* outline_x;
  int32_t* outline_y;
  int32_t width;
};

struct TextBody {
  int32_t x;
  int32_t y;
  char* content;  // upper case; null when the file gives none
};

// Instances and arrays; the array fields stay 0 for an instance.
struct PlacedBody {
  PlacementRecord* placement;
  char* child_name;
  CellRecord* child;  // set once resolved
  int32_t box[4];     // the child's box under the placement (the whole array's for an array)
  int32_t columns;
  int32_t rows;
  int32_t column_step;
  int32_t row_step;
};

struct ShapeRecord {
  uint32_t id;   // object id from the cell file, 0 before version 2500
  int16_t kind;  // kShape...
  ShapeRecord* next;
  union {
    PolygonBody polygon;
    PathBody path;
    TextBody text;
    PlacedBody placed;
  };
};

// A cell keeps lists only for the layers it uses: (layer index, list head) pairs sorted by layer.
struct LayerShapeList {
  int32_t layer;
  ShapeRecord* head;
};

struct CellRecord {
  int32_t id;  // 1, 2, 3 ... over all open libraries once assigned; 0 before
  char name[256];
  char directory[256];  // the cell's folder below its library's folder
  uint8_t read;
  uint8_t box_done;
  int16_t library_number;
  int32_t box[4];  // x min, y min, x max, y max
  LayerShapeList* layer_lists;
  int32_t layer_list_count;
  int32_t layer_list_capacity;
  ShapeRecord* placements;
  uint8_t hcell;
  uint8_t visited;
  int32_t placement_count;
  int32_t segment_count;
  CellRecord* next;
};

// The HCELL tree of a hierarchical run: the top cell at the root; the children of a node are the HCELLs
// placed below its cell without another HCELL between them. An HCELL placed below several tree cells is
// one node, where it was found first.
struct HcellTreeNode {
  CellRecord* cell = nullptr;
  HcellTreeNode* child = nullptr;
  HcellTreeNode* sibling = nullptr;
};

struct LibraryRecord {
  char directory[518];    // of the project or library file; "." when the path names none
  char file_name[256];
  char tech_path[518];    // the TECH_FILE value; empty until read
  int16_t number;         // 0 the run's project, n >= 1 a referenced library, -1 fresh
  CellRecord* cells;      // in the order of the [COMMON] section
  CellRecord* last_cell;  // tail of `cells`, so appending stays constant time
  LibraryRecord* next;
  LibraryRecord* previous;
};

// Constructors. Each returns null when its pool is exhausted (the pool has said why).
// Refuses a null or empty name and a kind of 0 or less. Texts longer than 255 characters are cut.
CellRecord* NewCellRecord(const char* name, const char* directory, int kind, int16_t library_number);
// Take over the arrays (freed with the shape).
ShapeRecord* NewPolygonShape(int32_t count, int32_t* x, int32_t* y);
ShapeRecord* NewPathShape(int32_t count, int32_t* x, int32_t* y, int32_t outline_count, int32_t* outline_x,
                          int32_t* outline_y);
ShapeRecord* NewTextShape(int32_t x, int32_t y);
// `mirror_byte` 1 gives mirror -1. The matrix is built.
ShapeRecord* NewInstanceShape(const char* child_name, double magnification, uint8_t mirror_byte, double angle,
                              int32_t offset_x, int32_t offset_y);
ShapeRecord* NewArrayShape(const char* child_name, double magnification, uint8_t mirror_byte, double angle,
                           int32_t offset_x, int32_t offset_y, int32_t columns, int32_t rows,
                           int32_t column_step, int32_t row_step);

// Polygons, paths and texts go to the head of the layer's list (index 0 to 4095, else false); instances
// and arrays to the head of the placement list whatever the index. Lists hold the reverse of file order.
bool AddShapeToCell(CellRecord* cell, ShapeRecord* shape, int layer_index);
// The head of a cell's list for one layer; null when the cell has no shape there.
ShapeRecord* CellLayerShapes(const CellRecord* cell, int layer_index);
// The cell's list slot for one layer (index 0 to 4095), made empty when `create` is set and the cell has
// none; null otherwise, or when the slot cannot be made (reported).
LayerShapeList* CellLayerList(CellRecord* cell, int layer_index, bool create);
// Forgets every per-layer list (the shapes themselves went with the released shape pool).
void ClearCellShapeLists(CellRecord* cell);

// A fresh library record: null for a null or empty path, an empty file name or a number outside 0 to
// 32767. ".prj" is appended to a file name that ends in neither ".lib" nor ".prj" (case ignored).
LibraryRecord* NewLibraryRecord(const char* path, int number);
// The first cell of the library whose name equals `name` exactly (case counts).
CellRecord* FindCellInLibrary(const char* name, const LibraryRecord* library);
// Makes `library` the head of the run's open-library list (the project); false when a list exists.
bool OpenProjectLibrary(LibraryRecord* library);
// Inserts a referenced library behind the last entry with a smaller number. False, with its message, on
// an empty list or a number already in the list.
bool BindLibrary(LibraryRecord* library);
// The run's open-library list, the project first.
LibraryRecord* OpenLibraries();
LibraryRecord* FindLibraryByNumber(int16_t number);
// Frees the library's cells and the record (unlinking it from the open list when it is there).
void FreeLibraryRecord(LibraryRecord* library);
void FreeLibraryList(LibraryRecord* head);
// Numbers every cell 1, 2, 3 ... over the open libraries in list order.
void AssignCellIds();

}  // namespace engine
