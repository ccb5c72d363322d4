#pragma once
// Steps the geometric commands on the selection share: the settings they read, the validity test of the
// selected polygons (refusing, or asking the invalid-polygon question), the pieces built from result
// edges, and the commit that replaces the inputs by their results in one undo step.
//
// Every command decides all of its results before the commit, so a refusal or an engine failure leaves
// the cell, the selection and the undo chain as they were.

#include <cstdint>
#include <vector>

#include "editor/database/item_array.h"
#include "geometry/bool_edge_list.h"
#include "geometry/rectangle_cluster.h"

class CCell;
class CCellDoc;
class CEditStep;
class CObj;
struct CDocSettings;

// The settings in force, or the defaults without a frame.
const CDocSettings& GeometrySettings();

// Rectangles, polygons, circles (arcs, donuts) and ellipses: what the booleans take.
bool IsAreaShape(const CObj* object);
// The selection list as it stands, in order.
std::vector<CObj*> SelectionObjects(const CCell& cell);

// True when the polygon crosses itself (the lenient check: only crossings count).
bool IsCrossingPolygon(const CObj& polygon);
// Whether a polygon is skipped by the checks: 10000 or more vertices while the setting says so.
bool SkipsPolygonCheck(const CObj& polygon, const CDocSettings& settings);

// The test of the selected polygons before a command changes anything. kRefuseInvalid prints
// "ERROR>  Invalid polygon is not allowed.\r\n" at the first invalid one; kAskInvalid asks the
// invalid-polygon question: Ignore goes on without further checks, Cancel stops, Stop && Select stops
// with only the invalid polygons selected. `with_large` tests polygons of any size. 1 go on, 0 stop.
enum InvalidPolygonPolicy : int { kRefuseInvalid = 0, kAskInvalid = 1 };
int CheckSelectedPolygons(CCellDoc& doc, const std::vector<CObj*>& objects, InvalidPolygonPolicy policy,
                          bool with_large);

// New objects of result edges on the layer with the group: rectangles and polygons (repeated and
// collinear vertices dropped), datatype 0, id -1, selected as given, appended to `out`. `operator_result`
// says the edges are a boolean operator's output (regions that neither overlap nor lie inside one
// another's area): lone rectangles are then made without the builder's sweep (same objects, same order),
// and `apart` holds the objects the operator built apart from its sweep, placed among them.
void BuildPieces(BoolEdgeList& edges, int layer, int32_t group, uint8_t selected, std::vector<CObj*>* out,
                 bool operator_result = false, std::vector<ApartObject>* apart = nullptr);

// What becomes of a selected object in the commit: it stays selected, it leaves (removed, or
// deselected when the sources are kept), or it is deselected and stays whatever the setting says.
enum CommitLeave : uint8_t { kLeaveStay = 0, kLeaveReplace = 1, kLeaveDeselect = 2 };

// The replacement of selected objects by new ones, as one undo step.
struct CReplaceCommit {
  std::vector<CObj*> selection;   // the selection before, in order
  std::vector<uint8_t> leaves;    // per entry a CommitLeave
  std::vector<CObj*> results;     // new objects, owned until committed (deleted when refused)
  bool keep = false;              // "SKeepSource": leaving objects stay in the cell, deselected
  bool results_first = false;     // the results come before the objects that stay selected
  bool renew_groups = false;      // kept sources: each old group of the results gets one new number
  bool grow_box = true;           // results grow the cell box as they are added
};
// Begins the step, takes out (or deselects) the leaving objects, adds the results selected and puts the
// others back into the selection. Returns the number of results added. The caller finishes the step.
int CommitReplace(CCellDoc& doc, CEditStep& step, CReplaceCommit& commit);

// Deletes the objects of the list and empties it.
void DeleteObjects(std::vector<CObj*>* objects);
