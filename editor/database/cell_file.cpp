/*
 * Converts cells between the editor's objects and the bytes of the cell file, and carries out the
 * save on disk. On reading, the codec parses the bytes and calls back a sink, which turns each
 * record into an object and hands it to the cell, adding a layer name when an object first needs
 * it. On writing, the objects become codec records one at a time, instances first and then layer
 * by layer, and pass through a file descriptor sink into a temporary file. That file takes the
 * place of the old one only once it is complete.
 */
#include "editor/database/cell_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/pin.h"
#include "editor/database/project.h"
#include "editor/database/quad_tree.h"
#include "editor/database/transform.h"
#include "formats/cell_file_codec.h"
#include "formats/cell_file_limits.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace cf = formats::cell_file;

// ---- layer names ----

int CLayerNameList::SearchLayer(std::string_view name) const {
  // A linear scan with an exact, case-sensitive comparison; the position in the list is the
  // layer's index.
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return int(i);
  return -1;
}

// Finds the name first, so a known layer is still returned when the list is full. A new name is
// appended, which leaves the indices already handed out unchanged. An empty name or a full list
// gives -1, which the reader turns into a failed load.
int CLayerNameList::GetOrCreateLayer(std::string_view name) {
  int at = SearchLayer(name);
  if (at >= 0) return at;
  if (names_.size() >= size_t(cf::kMaxLayers) || name.empty()) return -1;
  names_.emplace_back(name);
  return int(names_.size()) - 1;
}

// An index outside the list gives an empty string rather than an error; WriteCellBytes takes an
// empty name as a reason to refuse the write.
std::string CLayerNameList::LayerName(int index) const {
  return index >= 0 && size_t(index) < names_.size() ? names_[size_t(index)] : std::string();
}

// ---- reading ----

namespace {

using cf::kMaxLabelText;
// AddObject refuses an object that lies wholly outside the trees' region. Were that region smaller
// than the plane of the file format, a file the writer accepted could fail to load again.
static_assert(kQuadTreeRootBox.left == cf::kPlaneMin && kQuadTreeRootBox.bottom == cf::kPlaneMin &&
                  kQuadTreeRootBox.right == cf::kPlaneMax && kQuadTreeRootBox.top == cf::kPlaneMax,
              "the cell's plane is the one the cell file's writers check");

Rect ToRect(const cf::Box& b) { return {b.left, b.bottom, b.right, b.top}; }

std::vector<Point> ToPoints(const std::vector<cf::Point>& in) {
  std::vector<Point> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = {in[i].x, in[i].y};
  return out;
}

// A negative count is taken as 0, so the size never wraps around to a huge unsigned value.
void FromPoints(const Point* in, int n, std::vector<cf::Point>* out) {
  out->resize(size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) (*out)[size_t(i)] = {in[i].x, in[i].y};
}

// The vertex array is allocated here and handed to the polygon, so it must not be freed by the
// caller. The box is the one stored in the record and is not worked out from the points.
void AdoptPoints(CBoundary* poly, const cf::Element& e) {
  Point* pts = new Point[e.points.size()];
  for (size_t i = 0; i < e.points.size(); ++i) pts[i] = {e.points[i].x, e.points[i].y};
  poly->AdoptVertices(pts, int(e.points.size()));
  poly->SetBox(ToRect(e.box));
}

// Kinds whose classes the cell file maps besides boxes, polygons, labels and instances.
// `version` is the file's release: release 4000 stores no pin location.
CObj* MakeRecordObject(const cf::Element& e, int version, std::string* error) {
  switch (e.kind) {
    case cf::ElementKind::kPath: {
      auto* path = new CPath();
      path->SetKind(kKindPath);
      path->SetBox(ToRect(e.box));
      path->SetCentre(ToPoints(e.points));
      path->SetWidth(e.width);
      path->SetOutline(ToPoints(e.outline));
      path->SetPathType(e.path_type);
      if (e.has_extensions) path->SetExtensions(std::make_pair(e.begin_extension, e.end_extension));
      return path;
    }
    case cf::ElementKind::kCircle: {
      auto* circle = new CCircle();
      circle->SetKind(kKindCircle);
      AdoptPoints(circle, e);
      circle->SetParameters(e.edge_count, e.radius1, e.radius2, {e.centre.x, e.centre.y}, e.angle1, e.angle2);
      return circle;
    }
    case cf::ElementKind::kEllipse: {
      auto* ellipse = new CEllipse();
      ellipse->SetKind(kKindEllipse);
      AdoptPoints(ellipse, e);
      ellipse->SetParameters(e.edge_count, e.radius1, e.radius2, {e.centre.x, e.centre.y}, e.angle1);
      return ellipse;
    }
    case cf::ElementKind::kPin: {
      // Other programs write pins; they load as polygons with their name so a save keeps them.
      auto* pin = new CPin();
      pin->SetKind(kKindBoundary);
      AdoptPoints(pin, e);
      pin->SetName(e.pin_name.c_str());
      pin->direction = e.direction;
      pin->access = e.access;
      if (version != 4000) pin->SetLocation({e.location.x, e.location.y});
      return pin;
    }
    default:
      *error = platform::StrFormat("object %d: this kind of record is not supported", e.id);
      return nullptr;
  }
}

// Builds a linked list in the order of the records: `tail` points at the link to fill next, at
// first the head itself, so the first node needs no special case. An empty vector gives null.
PropertyNode* ToPropertyList(const std::vector<cf::Property>& props) {
  PropertyNode* head = nullptr;
  PropertyNode** tail = &head;
  for (const cf::Property& p : props) {
    PropertyNode* n = new PropertyNode();
    n->name = p.name;
    n->kind = p.kind;
    n->value = p.value;
    n->x = p.x;
    n->y = p.y;
    n->size = p.size;
    n->orientation = p.orientation;
    n->display = p.display;
    *tail = n;
    tail = &n->next;
  }
  return head;
}

// Null when the placement cannot be built (a magnification of 0, or a value that is not a number).
CTransform* ToTransform(const cf::Transform& t) {
  auto x = std::make_unique<CTransform>();
  // The file holds reflection as a flag, the editor as a sign: nonzero becomes -1, zero becomes 1.
  // ToRecordTransform does the reverse.
  if (!x->Set(t.angle, t.magnification, t.reflection ? -1 : 1, t.x, t.y)) return nullptr;
  return x.release();
}

// Accepts five points whose edges alternate between vertical and horizontal, starting with either.
// For (0,0) (0,10) (20,10) (20,0) (0,0) the first edge keeps x, the second y, the third x and the
// fourth y, so the first alternative holds; the same ring started along the bottom edge meets the
// second.
bool IsAxisRectangle(const std::vector<cf::Point>& p) {
  if (p.size() != 5) return false;
  return (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[4].y) ||
         (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[4].x);
}

// Receives the codec's callbacks in file order and fills the cell. The order matters: a layer
// record sets the layer for the shapes that follow it, until the next layer record. Returning
// false from a callback refuses the record, with the reason left in `error`.
class CCellSink : public cf::CReadSink {
 public:
  CCellSink(CCell* cell, CLayerNames* layers, bool resolve, bool journal)
      : cell_(cell), layers_(layers), resolve_(resolve), journal_(journal) {}

  std::string error;

  bool OnHeader(const cf::Header& h) override {
    version_ = h.version;
    cell_->SetProperties(ToPropertyList(h.properties));
    // The box starts empty and grows from the objects as AddObject files them.
    cell_->SetBox(kEmptyBox);
    return true;
  }

  // A name not yet in the list is only remembered here; ResolveLayer adds it when the first shape
  // arrives. A layer record with no shapes after it therefore adds nothing to the layer list.
  bool OnLayer(std::string_view name) override {
    seen_layer_ = true;
    pending_.clear();
    current_ = layers_ ? layers_->SearchLayer(name) : -1;
    if (current_ < 0) pending_.assign(name);
    return true;
  }

  // Builds the object, gives it its layer, properties and group, and only then files it, because
  // AddObject picks the tree from the object's layer and kind. The unique_ptr frees the object on
  // every early return.
  bool OnElement(cf::Element& e) override {
    std::unique_ptr<CObj> obj;
    const bool placed = e.kind == cf::ElementKind::kInstance || e.kind == cf::ElementKind::kArray;
    // Instances and arrays belong to no layer: they may come before any layer record and are
    // stored with layer 0.
    if (!placed && !ResolveLayer()) return false;
    switch (e.kind) {
      case cf::ElementKind::kBoundary:
        obj = MakeBoundary(e);
        break;
      case cf::ElementKind::kInstance:
      case cf::ElementKind::kArray:
        obj = MakeInstance(e);
        break;
      case cf::ElementKind::kLabel:
        obj = MakeLabel(e);
        break;
      default:
        obj.reset(MakeRecordObject(e, version_, &error));
        if (!obj) return false;
        break;
    }
    // The makers return null after recording their own reason, and Fail keeps the first text, so
    // this general one shows only when no other was set.
    if (!obj) return Fail("no memory for an object");
    obj->SetLayer(placed ? 0 : uint8_t(current_));
    if (!placed) obj->SetDatatype(uint8_t(e.datatype));
    if (!e.properties.empty()) obj->SetProperties(ToPropertyList(e.properties));
    if (e.has_group) {
      // The writer adds 16777216 (bit 24) to the number of a group's first member; the mask
      // removes it, so 16777217 and 1 both mean group 1.
      const int32_t group = e.group & 0xFFFFFF;
      obj->SetGroup(group);
      // Keeps the next free group number above every number read: with 3 as the next one, reading
      // group 7 moves it to 8, so NewGroup cannot hand out a number the file already uses.
      if (group >= cell_->GetNextGroup()) cell_->SetNextGroup(group + 1);
    }
    // With resolving on, the stored box of an instance is replaced by a computed one. The range
    // check comes first, so that an array too large for the coordinates ends the load instead of
    // getting a box that does not fit. Without resolving, the box from the file stays.
    if (placed && resolve_) {
      if (!static_cast<CInstance*>(obj.get())->RecalcBoxFits())
        return Fail(platform::StrFormat("object %d: the array reaches beyond the coordinate range", e.id));
      obj->RecalcBox();
    }
    CObj* raw = obj.get();
    if (!cell_->AddObject(raw, 1))
      return Fail(platform::StrFormat("object %d lies outside the cell's plane", e.id));
    // The cell owns the object only once AddObject has succeeded; releasing earlier would leak a
    // refused object, and not releasing would delete one the cell holds.
    obj.release();
    // Must follow AddObject, which assigns the id that the group table stores.
    if (raw->GetGroup() != 0) cell_->GroupTable().AddToGroup(raw->GetId(), raw->GetGroup());
    // Objects are numbered afresh on loading: records with ids 3 and 9 read first into an empty
    // cell become 0 and 1. The map lets a journal that names the ids of the file find the objects
    // under their new ones.
    if (journal_ && version_ > 2499) cell_->SetIdMapping(e.id, raw->GetId());
    return true;
  }

 private:
  // Keeps the first reason, which lies nearest the cause; later calls on the way out leave it
  // alone. Returns false so that callers can return it directly.
  bool Fail(std::string text) {
    if (error.empty()) error = std::move(text);
    return false;
  }

  // Makes `current_` a usable layer index before a shape is built. A pending name is added once
  // and then cleared, so the shapes that follow on the same layer skip this step. A layer record
  // with an empty name leaves nothing pending and no index, and ends at the last check.
  bool ResolveLayer() {
    if (!seen_layer_) return Fail("an object before any layer record");
    if (!pending_.empty()) {
      current_ = layers_ ? layers_->GetOrCreateLayer(pending_) : -1;
      if (current_ < 0) return Fail(platform::StrFormat("the layer '%s' cannot be added", pending_.c_str()));
      pending_.clear();
    }
    if (current_ < 0 || current_ > 255) return Fail("an object without a layer");
    return true;
  }

  std::unique_ptr<CObj> BadPlacement(const cf::Element& e) {
    Fail(platform::StrFormat("object %d: a placement with a magnification of 0 or a value that is not a number",
                             e.id));
    return nullptr;
  }

  // A rectangle is stored in the file as an ordinary polygon and becomes a box object again here,
  // with its corners taken from the box of the record. Other outlines keep their points.
  std::unique_ptr<CObj> MakeBoundary(const cf::Element& e) {
    if (IsAxisRectangle(e.points)) {
      auto box = std::make_unique<CBox>(ToRect(e.box));
      box->SetKind(kKindBox);
      return box;
    }
    auto poly = std::make_unique<CBoundary>();
    poly->SetKind(kKindBoundary);
    AdoptPoints(poly.get(), e);
    return poly;
  }

  std::unique_ptr<CObj> MakeInstance(const cf::Element& e) {
    auto inst = std::make_unique<CInstance>();
    inst->SetKind(kKindInstance);
    inst->SetBox(ToRect(e.box));
    inst->SetCellName(e.cell_name);
    CTransform* placement = ToTransform(e.transform);
    if (!placement) return BadPlacement(e);
    inst->SetTransform(placement);
    if (e.kind == cf::ElementKind::kArray) {
      inst->SetColumns(e.columns);
      inst->SetRows(e.rows);
      inst->SetColumnSpacing(e.column_spacing);
      inst->SetRowSpacing(e.row_spacing);
    }
    return inst;
  }

  std::unique_ptr<CObj> MakeLabel(const cf::Element& e) {
    auto label = std::make_unique<CText>();
    label->SetKind(kKindText);
    label->SetBox(ToRect(e.box));
    label->SetOrigin({e.origin.x, e.origin.y});
    std::unique_ptr<CTransform> t(ToTransform(e.transform));
    if (!t) return BadPlacement(e);
    label->SetPlacement(t.get());
    label->SetJustification(e.justification);
    std::string text;
    // Each string of the record is one line of the label: "a" and "b" become "a\nb", which the
    // writer splits again at the line breaks.
    for (size_t i = 0; i < e.texts.size(); ++i) {
      if (i) text += '\n';
      text += e.texts[i];
    }
    if (text.size() > kMaxLabelText) {
      platform::LogMessage(platform::kLogWarning, "WARNING>  Label text of object %d cut to %zu characters.\r\n",
                           e.id, kMaxLabelText);
      text.resize(kMaxLabelText);
    }
    label->SetText(text.c_str());
    // The box from the file is replaced by one computed from the text and placement, whether or
    // not instances are resolved. The fit is tested first because a label near the edge of the
    // plane can reach beyond the coordinate range.
    if (!label->RecalcBoxFits()) {
      Fail(platform::StrFormat("object %d: the label reaches beyond the coordinate range", e.id));
      return nullptr;
    }
    label->RecalcBox();
    return label;
  }

  CCell* cell_;
  CLayerNames* layers_;
  bool resolve_;
  bool journal_;
  int32_t version_ = 5000;
  bool seen_layer_ = false;
  int current_ = -1;
  // The name of the last layer record while it is not in the layer list; empty once it is resolved
  // or was found at once.
  std::string pending_;
};

}  // namespace

// Adds to `cell` as it goes, so after a failure the cell holds the objects read up to then. A
// caller that must keep the old contents has to read into a separate cell and take the contents
// over on success.
bool ReadCellBytes(const uint8_t* data, size_t size, bool journal, CCell* cell, CLayerNames* layers,
                   bool resolve_instances, std::string* error) {
  CCellSink sink(cell, layers, resolve_instances, journal);
  cf::ReadResult r;
  try {
    r = cf::ReadCellFile(data, size, cf::ReadOptions::Editor(), &sink);
  } catch (const std::bad_alloc&) {
    // The object being built is freed on the way out; what was added before stays, as on any failure.
    if (error) *error = "no memory to read the file";
    return false;
  }
  if (!r.ok) {
    // The sink's own reason comes first, as it names the object; the position in the file is added
    // to it. Without one the fault was found by the codec and its text is used.
    if (error) *error = sink.error.empty() ? r.error : sink.error + platform::StrFormat(" at byte %zu", r.offset);
    return false;
  }
  // Still the empty box means that no object was added; such a cell gets 0,0,0,0, the same box the
  // writer stores for it.
  if (cell->GetBox() == kEmptyBox) cell->SetBox({0, 0, 0, 0});
  return true;
}

bool ReadCellFile(const std::string& path, CCell* cell, CLayerNames* layers, bool resolve_instances,
                  std::string* error) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes, error)) return false;
  std::string folder = platform::PathFolder(path);
  // The id map is wanted only when a cell is read from its own file name with a journal beside it.
  // Reading under another name, such as the backup, builds none.
  const bool journal = platform::EndsWithNoCase(path, "layout.1") &&
                       platform::FileExists(platform::JoinPath(folder, kJournalFileName));
  if (!ReadCellBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), journal, cell, layers,
                     resolve_instances, error)) {
    if (error) *error = "'" + path + "': " + *error;
    return false;
  }
  return true;
}

// ---- writing ----

namespace {

cf::Box ToBox(const Rect& r) { return {r.left, r.bottom, r.right, r.top}; }

// Fails on a node that lacks a name or a value, since the record needs both; the caller then gives
// up the whole write.
bool ToProperties(const PropertyNode* list, std::vector<cf::Property>* out) {
  out->clear();
  for (const PropertyNode* n = list; n; n = n->next) {
    if (!n->name || !n->value) return false;
    out->push_back({*n->name, int16_t(n->kind), *n->value, n->x, n->y, n->size, n->orientation, n->display});
  }
  return true;
}

bool ToRecordTransform(const CTransform* t, cf::Transform* out) {
  if (!t) return false;
  if (t->GetReflection() != 1 && t->GetReflection() != -1) return false;
  *out = {t->GetMagnification(), uint8_t(t->GetReflection() == -1 ? 1 : 0), t->GetAngle(), t->GetDx(), t->GetDy()};
  return true;
}

// Handles the kinds that CObjectWriter::Write does not treat itself. Id, box, datatype, properties
// and group are already filled in by then, so only the geometry is added here.
bool ToRecordElement(const CObj* o, cf::Element* e, std::string* why) {
  switch (o->GetKind()) {
    case kKindPath: {
      auto* path = static_cast<const CPath*>(o);
      if (path->GetVertexCount() < 1 || path->GetOutlineCount() < 1) {
        *why = "a path without centre line or outline";
        return false;
      }
      e->kind = cf::ElementKind::kPath;
      FromPoints(path->GetVertices(), path->GetVertexCount(), &e->points);
      FromPoints(path->GetOutline(), path->GetOutlineCount(), &e->outline);
      e->width = path->GetWidth();
      e->path_type = uint8_t(path->GetPathType());
      if (path->GetExtensions()) {
        e->begin_extension = path->GetExtensions()->first;
        e->end_extension = path->GetExtensions()->second;
      }
      return true;
    }
    case kKindCircle:
    case kKindEllipse: {
      auto* poly = static_cast<const CBoundary*>(o);
      if (poly->GetVertexCount() < 1) {
        *why = "a circle or ellipse without points";
        return false;
      }
      FromPoints(poly->GetVertices(), poly->GetVertexCount(), &e->points);
      if (o->GetKind() == kKindCircle) {
        auto* c = static_cast<const CCircle*>(o);
        e->kind = cf::ElementKind::kCircle;
        e->edge_count = c->GetEdgeCount();
        e->centre = {c->GetCentre().x, c->GetCentre().y};
        e->radius1 = c->GetInnerRadius();
        e->radius2 = c->GetOuterRadius();
        e->angle1 = c->GetStartAngle();
        e->angle2 = c->GetEndAngle();
      } else {
        auto* el = static_cast<const CEllipse*>(o);
        e->kind = cf::ElementKind::kEllipse;
        e->edge_count = el->GetEdgeCount();
        e->centre = {el->GetCentre().x, el->GetCentre().y};
        e->radius1 = el->GetRadiusA();
        e->radius2 = el->GetRadiusB();
        e->angle1 = el->GetRotation();
      }
      return true;
    }
    default:
      *why = "an object of an unknown kind";
      return false;
  }
}

// Renumbers groups per file: 1, 2, 3 ... in the order of their first member, which carries bit 24.
class CGroupNumbers {
 public:
  // Groups 40, 12, 40 give 16777217, 16777218 and 1: the first two are first members and carry the
  // bit, the third repeats number 1 without it.
  int32_t Value(int32_t group) {
    auto it = map_.find(group);
    if (it != map_.end()) return it->second;
    int32_t n = next_++;
    map_[group] = n;
    return n + 16777216;
  }

 private:
  std::map<int32_t, int32_t> map_;
  int32_t next_ = 1;
};

// Turns objects into records and passes them to the codec's writer. One instance must serve the
// whole file, since the group numbers run on from the instance section into the layers.
class CObjectWriter {
 public:
  explicit CObjectWriter(cf::CCellFileWriter* w) : w_(w) {}
  std::string error;

  bool Write(const CObj* o) {
    // The record is reused for every object; clearing it keeps texts, points or a group of the
    // previous object out of this one.
    e_.Clear();
    e_.id = o->GetId();
    e_.box = ToBox(NormalizedRect(o->GetBox()));
    e_.datatype = o->GetDatatype();
    if (!ToProperties(o->GetProperties(), &e_.properties)) return Fail(o, "a property without name or value");
    if (o->GetGroup() != 0) {
      e_.has_group = true;
      e_.group = groups_.Value(o->GetGroup());
    }
    switch (o->GetKind()) {
      case kKindBox: {
        const Rect b = NormalizedRect(o->GetBox());
        e_.kind = cf::ElementKind::kBoundary;
        // A closed ring of five points from the lower left corner along the bottom edge, which
        // IsAxisRectangle recognises, so a box comes back as a box.
        e_.points = {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}, {b.left, b.bottom}};
        break;
      }
      case kKindBoundary: {
        auto* p = static_cast<const CBoundary*>(o);
        if (p->GetVertexCount() < 1) return Fail(o, "a polygon without points");
        e_.kind = cf::ElementKind::kBoundary;
        FromPoints(p->GetVertices(), p->GetVertexCount(), &e_.points);
        // Pins are loaded with the kind of a polygon, so the kind alone cannot tell them apart;
        // the class decides whether a pin record is written, which keeps name, direction and
        // access.
        if (auto* pin = dynamic_cast<const CPin*>(o)) {
          e_.kind = cf::ElementKind::kPin;
          e_.pin_name = pin->GetName() ? pin->GetName() : "";
          e_.direction = pin->direction;
          e_.access = pin->access;
          const Point location = pin->GetLocation();
          e_.location = {location.x, location.y};
        }
        break;
      }
      case kKindText: {
        auto* t = static_cast<const CText*>(o);
        if (!t->GetText() || !ToRecordTransform(t->GetPlacement(), &e_.transform))
          return Fail(o, "a label without text or transform");
        e_.kind = cf::ElementKind::kLabel;
        e_.origin = {t->GetOriginX(), t->GetOriginY()};
        e_.justification = uint8_t(t->GetJustification());
        std::string_view text = t->GetText();
        // Always yields at least one string: an empty text gives one empty string, and "a\n" gives
        // "a" and an empty one, so joining them again restores the text exactly.
        for (size_t start = 0;;) {
          size_t nl = text.find('\n', start);
          e_.texts.emplace_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
          if (nl == std::string_view::npos) break;
          start = nl + 1;
        }
        break;
      }
      case kKindInstance: {
        auto* inst = static_cast<const CInstance*>(o);
        if (!ToRecordTransform(inst->GetTransform(), &e_.transform)) return Fail(o, "an instance without a valid transform");
        e_.kind = inst->IsArray() ? cf::ElementKind::kArray : cf::ElementKind::kInstance;
        e_.cell_name = inst->GetCellName();
        e_.columns = inst->GetColumns();
        e_.rows = inst->GetRows();
        e_.column_spacing = inst->GetColumnSpacing();
        e_.row_spacing = inst->GetRowSpacing();
        break;
      }
      default: {
        std::string why;
        if (!ToRecordElement(o, &e_, &why)) return Fail(o, why.c_str());
        break;
      }
    }
    if (!w_->WriteElement(e_)) return Fail(o, w_->Error().c_str());
    return true;
  }

 private:
  bool Fail(const CObj* o, const char* what) {
    if (error.empty()) error = platform::StrFormat("object %d: %s", o->GetId(), what);
    return false;
  }
  cf::CCellFileWriter* w_;
  cf::Element e_;
  CGroupNumbers groups_;
};

// Only the added box is normalized. Joining 20,5,15,-5 (left, bottom, right, top) to 0,0,10,10
// first orders it to 15,-5,20,5 and gives 0,-5,20,10.
void Union(Rect* u, const Rect& b) {
  const Rect n = NormalizedRect(b);
  *u = {std::min(u->left, n.left), std::min(u->bottom, n.bottom), std::max(u->right, n.right),
        std::max(u->top, n.top)};
}

}  // namespace

// On failure the sink may already hold part of a file; discarding it is up to the caller. Nothing
// in the cell is changed.
bool WriteCellBytes(const CCell& cell, const CLayerNames* layers, formats::CByteSink* sink, std::string* error) {
  auto fail = [&](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  cf::CCellFileWriter w(sink, cf::WriteOptions{5000, false});
  std::vector<cf::Property> props;
  if (!ToProperties(cell.GetProperties(), &props)) return fail("a cell property without name or value");
  // A cell without objects has no box of its own; every reader takes 0,0,0,0 for it.
  const Rect box = cell.CountObjects() ? NormalizedRect(cell.GetBox()) : Rect{0, 0, 0, 0};
  w.Begin(ToBox(box), props);
  CObjectWriter objects(&w);

  bool any = false;
  Rect u = kEmptyBox;
  for (const CObj* o : cell.Objects()) {
    // Slots of removed objects are null and are passed over, so the ids in a file can have gaps.
    if (!o || o->GetKind() != kKindInstance) continue;
    // The section is opened at the first instance, so a cell without instances gets no instance
    // section.
    if (!any) w.BeginSection(cf::kTagInstanceSection);
    any = true;
    if (!objects.Write(o)) return fail(objects.error);
    Union(&u, o->GetBox());
  }
  if (any) w.EndSection(ToBox(u));

  bool first = true;
  // Stands as the section's box when there are layer trees but no object in them; the first object
  // replaces it rather than being joined to it.
  Rect lu = {INT32_MIN, 0, 0, 0};
  bool lany = false;
  // Shared by all layers and keyed by id, so an object that a walk meets more than once is written
  // a single time.
  CIdMarks written;
  for (int layer = 0; layer < 256; ++layer) {
    const CQuadTree* tree = cell.GetLayerTree(layer);
    if (!tree) continue;
    const std::string name = layers ? layers->LayerName(layer) : std::string();
    // Shapes find their layer by name on loading, so a nameless layer ends the write. This also
    // applies when `layers` is null: a cell outside a project can be written only while it has no
    // layer trees.
    if (name.empty()) return fail(platform::StrFormat("layer %d has no name in the technology", layer));
    if (first) w.BeginSection(cf::kTagLayerSection);
    first = false;
    if (!w.Layer(name)) return fail(w.Error());
    bool ok = true;
    tree->ForEach([&](CObj* o) {
      // The walk is not stopped from here; after a failure the remaining visits simply do nothing
      // and `ok` is checked afterwards.
      if (!ok || !written.Mark(o->GetId())) return;
      if (o->GetKind() == kKindInstance) {
        ok = false;
        objects.error = "an instance in a layer tree";
        return;
      }
      ok = objects.Write(o);
      if (!lany) lu = NormalizedRect(o->GetBox());
      else Union(&lu, o->GetBox());
      lany = true;
    });
    if (!ok) return fail(objects.error);
  }
  if (!first) w.EndSection(ToBox(lu));
  if (!w.End()) return fail(w.Error().empty() ? "write failed" : w.Error());
  return true;
}

// ---- save sequence ----

namespace {

CellSaveFaultHook g_fault_hook;

// The step is the save result to provoke: a hook that answers true for 4 makes a save with an
// existing file end in kSaveBackupFailed. Without a hook no step is faulted.
bool Faulted(int step) { return g_fault_hook && g_fault_hook(step); }

class CFdSink : public formats::CByteSink {
 public:
  explicit CFdSink(int fd) : fd_(fd) {}
  bool Write(const void* data, size_t size) override {
    // An injected failure stands for the usual one, a full disk.
    if (Faulted(kSaveWriteFailed)) return Failed(ENOSPC);
    const char* p = static_cast<const char*>(data);
    // write may take fewer bytes than asked or be interrupted by a signal, so the rest is offered
    // again until all is out. No progress at all is reported as a full disk.
    while (size > 0) {
      ssize_t n = ::write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Failed(n == 0 ? ENOSPC : errno);
      p += n;
      size -= size_t(n);
      pos_ += uint64_t(n);
    }
    return true;
  }
  // Overwrites bytes already written. pwrite leaves the file offset where it is, so later calls of
  // Write go on at the end and `pos_` needs no change.
  bool Patch(uint64_t offset, const void* data, size_t size) override {
    const ssize_t n = ::pwrite(fd_, data, size, off_t(offset));
    return n == ssize_t(size) || Failed(n < 0 ? errno : ENOSPC);
  }
  uint64_t Position() const override { return pos_; }
  // The system's reason of the first failed write (0 when none failed).
  int Errno() const { return errno_; }

 private:
  bool Failed(int err) {
    // Later failures are often only consequences, so the first system error is the one kept for
    // the message.
    if (errno_ == 0) errno_ = err;
    return false;
  }

  int fd_;
  uint64_t pos_ = 0;
  int errno_ = 0;
};

// A rename changes the folder, not the file, so the folder itself has to be flushed for the new
// name to survive a power loss.
bool SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  ::fsync(fd);
  ::close(fd);
  return true;
}

}  // namespace

void SetCellSaveFaultHook(CellSaveFaultHook hook) { g_fault_hook = std::move(hook); }

int SaveCellFile(const CCell& cell, bool backup) { return SaveCellFileIn(cell, cell.GetFolderPath(), backup); }

// The steps run in a fixed order: write and flush the temporary file, keep the old file as the
// backup, rename, flush the folder. Until the rename, "layout.1" stays in place with its old
// contents, so each failure before it leaves the last saved cell readable.
int SaveCellFileIn(const CCell& cell, const std::string& folder, bool backup) {
  if (folder.empty()) return kSaveCannotCreate;
  const std::string target = platform::JoinPath(folder, kCellFileName);
  // In the same folder as the target because rename works only within one file system, where it
  // replaces the target in a single step.
  const std::string temp = platform::JoinPath(folder, kCellTempName);
  const std::string bak = platform::JoinPath(folder, kCellBackupName);
  CProject* project = cell.GetProject();
  const CLayerNames* layers = project ? project->GetLayerNames() : nullptr;

  int fd = Faulted(kSaveCannotCreate) ? (errno = EIO, -1) : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cannot create '%s': %s\r\n", temp.c_str(), std::strerror(errno));
    return kSaveCannotCreate;
  }
  std::string error;
  int err = 0;
  bool ok;
  {
    CFdSink sink(fd);
    ok = WriteCellBytes(cell, layers, &sink, &error);
    err = sink.Errno();
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the new name on
  // a file whose contents were never stored.
  if (ok && ::fsync(fd) != 0) ok = false, err = errno;
  // The descriptor is closed whatever happened before, but its error counts only when nothing
  // failed earlier, so the first cause is the one reported.
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (!ok) {
    // Half a file is of no use to anybody: only the kept "layout.1" stays.
    ::unlink(temp.c_str());
    if (error.empty()) error = "write failed";
    if (err != 0) error += platform::StrFormat(" (%s)", std::strerror(err));
    platform::LogMessage(platform::kLogError, "ERROR>  Failed to write the cell '%s': %s\r\n", cell.GetName().c_str(),
                         error.c_str());
    return kSaveWriteFailed;
  }
  if (backup && platform::FileExists(target)) {
    bool made = !Faulted(kSaveBackupFailed);
    if (made) {
      ::unlink(bak.c_str());
      // A hard link gives the old file a second name without copying it; the rename then replaces
      // only the name "layout.1", and the backup keeps the old contents. link fails when the name
      // exists, hence the unlink before it. The copy serves file systems without hard links.
      made = ::link(target.c_str(), bak.c_str()) == 0 || platform::CopyFile(target, bak, true);
    }
    if (!made) {
      ::unlink(temp.c_str());
      platform::LogMessage(platform::kLogError, "ERROR>  Cannot make '%s'.\r\n", bak.c_str());
      return kSaveBackupFailed;
    }
  }
  if (Faulted(kSaveCommitFailed) || ::rename(temp.c_str(), target.c_str()) != 0) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cannot move '%s' to '%s'.\r\n", temp.c_str(), target.c_str());
    return kSaveCommitFailed;
  }
  SyncFolder(folder);
  return kSaveOk;
}
