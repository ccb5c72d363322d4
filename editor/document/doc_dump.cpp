// A cell as stable text: one line per object by id, then the selection, groups, box and counters. Two
// cells with equal dumps hold the same shapes; tests and the console compare dumps with golden files.

#include <map>
#include <string>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/transform.h"
#include "editor/document/cell_doc.h"
#include "platform/base/text.h"

namespace {

// Writes the points as one bracketed list. The format picked by i puts the space before every pair
// but the first, so (0,0) and (10,0) give " [0,0 10,0]"; with n at 0 the result is " []" and pts
// is not read.
void AppendPoints(std::string& out, const Point* pts, int n) {
  out += " [";
  for (int i = 0; i < n; ++i) out += platform::StrFormat(i ? " %d,%d" : "%d,%d", pts[i].x, pts[i].y);
  out += "]";
}

// A null transform adds nothing, while one that is present is written even if it changes nothing,
// so the dump tells the two apart.
void AppendTransform(std::string& out, const CTransform* t) {
  if (!t) return;
  out += platform::StrFormat(" tr=%s,%s,%d,%d,%d", platform::FormatDouble(t->GetAngle()).c_str(),
                             platform::FormatDouble(t->GetMagnification()).c_str(), t->GetReflection(), t->GetDx(),
                             t->GetDy());
}

// Builds the line from a prefix common to all kinds, then appends what the dynamic casts find. The
// selection mark needs both with_selection and a selected object.
std::string ObjectLine(const CObj& o, bool with_selection) {
  const Rect& b = o.GetBox();
  std::string out = platform::StrFormat("%d %s L%d D%d G%d%s box=%d,%d,%d,%d", o.GetId(), o.GetRuntimeClass(),
                                        o.GetLayer(), o.GetDatatype(), o.GetGroup(),
                                        with_selection && o.GetSelected() ? " sel" : "", b.left, b.bottom, b.right,
                                        b.top);
  if (const auto* c = dynamic_cast<const CCircle*>(&o)) {
    out += platform::StrFormat(" c=%d,%d r=%d,%d a=%s,%s n=%d", c->GetCentre().x, c->GetCentre().y,
                               c->GetInnerRadius(), c->GetOuterRadius(),
                               platform::FormatDouble(c->GetStartAngle()).c_str(),
                               platform::FormatDouble(c->GetEndAngle()).c_str(), c->GetEdgeCount());
  } else if (const auto* e = dynamic_cast<const CEllipse*>(&o)) {
    out += platform::StrFormat(" c=%d,%d ab=%d,%d rot=%s n=%d", e->GetCentre().x, e->GetCentre().y, e->GetRadiusA(),
                               e->GetRadiusB(), platform::FormatDouble(e->GetRotation()).c_str(), e->GetEdgeCount());
  }
  // A new chain, not a further else: an object that matched as a circle or ellipse and is also a
  // CBoundary gets its vertices after its parameters.
  if (const auto* p = dynamic_cast<const CBoundary*>(&o)) {
    AppendPoints(out, p->GetVertices(), p->GetVertexCount());
  } else if (const auto* path = dynamic_cast<const CPath*>(&o)) {
    out += platform::StrFormat(" w=%d t=%d", path->GetWidth(), path->GetPathType());
    // Tested by pointer, so a path without extensions reads differently from one whose extensions
    // are 0,0.
    if (path->GetExtensions())
      out += platform::StrFormat(" ext=%d,%d", path->GetExtensions()->first, path->GetExtensions()->second);
    AppendPoints(out, path->GetVertices(), path->GetVertexCount());
  } else if (const auto* t = dynamic_cast<const CText*>(&o)) {
    // Null text is replaced because %s needs a valid string; it therefore dumps the same as empty
    // text.
    out += platform::StrFormat(" o=%d,%d j=%d \"%s\"", t->GetOriginX(), t->GetOriginY(), t->GetJustification(),
                               t->GetText() ? t->GetText() : "");
    AppendTransform(out, t->GetPlacement());
  } else if (const auto* i = dynamic_cast<const CInstance*>(&o)) {
    out += platform::StrFormat(" cell=\"%s\" arr=%dx%d pitch=%d,%d", i->GetCellName().c_str(), i->GetColumns(),
                               i->GetRows(), i->GetColumnSpacing(), i->GetRowSpacing());
    // The display level only where it was set, so dumps of instances at level 0 read as before.
    if (i->GetViewLevel() != 0) out += platform::StrFormat(" level=%d", i->GetViewLevel());
    AppendTransform(out, i->GetTransform());
  }
  return out;
}

}  // namespace

// Walks the object slots in index order and skips empty ones. Without with_selection both the
// marks and the selection line are left out, so cells that differ only in selection give equal
// text.
std::string DumpCell(const CCell& cell, bool with_selection) {
  std::string out = "cell " + cell.GetName() + "\n";
  for (int i = 0; i < cell.GetObjectSlots(); ++i)
    if (const CObj* o = cell.GetObjectAt(i)) out += ObjectLine(*o, with_selection) + "\n";
  if (with_selection) {
    out += "selection";
    // The ids keep the selection's own order, so the same objects held in another order give a
    // different dump.
    for (CObj* o : cell.Selection()) out += platform::StrFormat(" %d", o->GetId());
    out += "\n";
  }
  // The map sorts the lines by group number, whatever order ForEachGroup visits them in; ids
  // within a group stay in list order. Group 3 holding 5 and 9 gives "group 3: 5 9".
  std::map<int32_t, std::string> groups;
  cell.GroupTable().ForEachGroup([&](int32_t n, const CIdList& ids) {
    std::string line;
    for (int32_t id : ids) line += platform::StrFormat(" %d", id);
    groups[n] = line;
  });
  for (const auto& [n, line] : groups) out += platform::StrFormat("group %d:", n) + line + "\n";
  const Rect& b = cell.GetBox();
  // The counters are compared too: cells with identical objects still differ here if their next id
  // or next group differs.
  out += platform::StrFormat("box %d,%d,%d,%d\nnext id %d group %d\n", b.left, b.bottom, b.right, b.top,
                             cell.GetNextObjectId(), cell.GetNextGroup());
  return out;
}
