/*
 * Moves cell layouts between disk files and the in-memory cell database, in both directions.
 * Reading feeds a file's bytes through a sink that builds elements in a scratch cell, which is
 * spliced into the real cell once the whole file has parsed. Writing walks a cell's lists, encodes
 * them in the chosen release's order and hands the bytes to atomic files, either one cell at a
 * time or as a batch. The batch path reads its results back under the editor's limits, and its
 * durability comes from one file system sync after the files are written.
 */
#include "converter/core/cell_files.h"

#include <string>
#include <utility>
#include <vector>

#include "formats/cell_file_codec.h"
#include "formats/cell_file_limits.h"
#include "formats/project_file.h"
#include "platform/base/atomic_write.h"
#include "platform/base/file_batch.h"
#include "platform/base/file_sync.h"
#include "platform/base/files.h"
#include "platform/base/mapped_file.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace converter {

namespace cf = formats::cell_file;

namespace {

// `mark1` carries the orientation and `mark2` the display flag. CCellWriter::Properties maps them
// back, so a change to one mapping needs the same change in the other.
PropertyRecord ToProperty(const cf::Property& p) {
  PropertyRecord r;
  r.name = p.name;
  r.kind = p.kind;
  r.value = p.value;
  r.mark1 = p.orientation;
  r.mark2 = p.display;
  r.x = p.x;
  r.y = p.y;
  r.size = p.size;
  return r;
}

CTransform ToTransform(const cf::Transform& t) { return CTransform{t.magnification, t.reflection, t.angle, t.x, t.y}; }

CBox ToBox(const cf::Box& b) { return CBox{b.left, b.bottom, b.right, b.top}; }

// Views the codec's points as database points without copying. The assertion below compares sizes
// only, so the coordinates must also keep the same types and order in both structs. The pointer is
// valid just as long as the element's vector is left unchanged.
const CPoint* Points(const std::vector<cf::Point>& p) { return reinterpret_cast<const CPoint*>(p.data()); }
static_assert(sizeof(cf::Point) == sizeof(CPoint));

// Receives one file into a scratch cell.
class CConverterSink : public cf::CReadSink {
 public:
  // The sink fills `scratch` and leaves the destination cell alone, so a file that fails halfway
  // can be discarded. Layers are the exception: unknown names go straight into the shared table,
  // and ReadLayoutFile has to roll them back.
  CConverterSink(CRunContext& run, CCellDatabase& db, CLayerTable& table, CellRecord* scratch)
      : run_(run), db_(db), table_(table), cell_(scratch) {
    // Group numbers are dropped only when both conditions hold; the option has no effect in other
    // kinds of run.
    ignore_group_ = run.Values().kind == RunKind::kProjectToGdsii && run.Values().ignore_group;
    dxf_ = run.Values().kind == RunKind::kProjectToDxf;
  }

  bool OnHeader(const cf::Header& h) override {
    // Kept for Pin, which picks the fields it stores by the file's version.
    version_ = h.version;
    cell_->box = ToBox(h.box);
    for (const cf::Property& p : h.properties) cell_->notes.push_back(ToProperty(p));
    return true;
  }

  bool OnSectionBox(uint16_t tag, const cf::Box& box) override {
    if (tag == cf::kTagInstanceSection) cell_->instance_box = ToBox(box);
    else cell_->layer_section_box = ToBox(box);
    return true;
  }

  bool OnLayer(std::string_view name) override {
    // `layer_` stays current for the elements that follow, until the next layer record replaces
    // it.
    layer_ = table_.Find(name);
    if (layer_ >= 0) return true;
    // A name the table lacks is added on the fly, so its elements are converted rather than lost.
    // A negative result means the table is full, which ends the read.
    layer_ = table_.SetLayerEntry(name, name, -1, name, true);
    if (layer_ < 0) {
      run_.RunLogError("maximum number of layer is %d", kMaxLayers);
      reason_ = "too many layers";
      return false;
    }
    run_.RunLogWarning("%s layer isn't defined in technology", platform::ToUpperAscii(name).c_str());
    return true;
  }

  bool OnElement(cf::Element& e) override {
    run_.Progress();
    // Placements belong to the cell and not to a layer, so they are handled before the layer check
    // and are kept whatever layers are selected.
    const bool placed = e.kind == cf::ElementKind::kInstance || e.kind == cf::ElementKind::kArray;
    if (placed) return Placement(e);
    if (layer_ < 0) {
      reason_ = "an element before any layer record";
      return false;
    }
    // Elements on an unselected layer still go through the handlers, because some faults must be
    // warned about or must fail the read even when the element itself is not stored.
    const bool keep = table_.At(layer_).selected != 0;
    switch (e.kind) {
      case cf::ElementKind::kBoundary:
      case cf::ElementKind::kCircle:
      case cf::ElementKind::kEllipse:
        return Polygon(e, keep);
      case cf::ElementKind::kPath:
        return Path(e, keep);
      case cf::ElementKind::kLabel:
        return Text(e, keep);
      case cf::ElementKind::kPin:
        return Pin(e, keep);
      default:
        return false;
    }
  }

  const ElementCounters& Counters() const { return counters_; }
  const std::string& Reason() const { return reason_; }

 private:
  // Copies what every element kind shares. The handlers call it after the element is made and
  // before it is linked into the scratch cell.
  void Common(ElementBase* b, const cf::Element& e) {
    b->object_id = e.id;
    b->datatype = e.datatype;
    b->group = ignore_group_ ? 0 : e.group;
    for (const cf::Property& p : e.properties) b->AddProperty(ToProperty(p));
  }

  // Returns false so that a handler can log, record the reason and stop the read with a single
  // `return Memory()`.
  bool Memory() {
    run_.RunLogError("memory problem");
    reason_ = "memory problem";
    return false;
  }

  bool Polygon(const cf::Element& e, bool keep) {
    // A polygon the codec marked as dropped costs a warning and the read goes on; a dropped pin,
    // by contrast, fails the whole file.
    if (e.dropped) {
      run_.RunLogWarning("In polygon, %d of vertex count is abnormal. It's ignored.", int(e.points.size()));
      return true;
    }
    if (!keep) return true;
    const int32_t n = int32_t(e.points.size());
    // Circles stay circles only in a DXF run. In other runs they are stored as boundaries of their
    // points, as ellipses are in every run, and they are counted as boundaries too.
    if (e.kind == cf::ElementKind::kCircle && dxf_) {
      CircleElement* c = db_.MakeCircle(Points(e.points), n, e.centre.x, e.centre.y, e.radius1, e.radius2,
                                        e.angle1, e.angle2);
      if (!c) return Memory();
      if (e.has_edges) c->edge_count = e.edge_count;
      Common(c, e);
      db_.AddCircle(cell_, c, layer_);
      ++counters_.circles;
      return true;
    }
    BoundaryElement* b = db_.MakeBoundary(Points(e.points), n);
    if (!b) return Memory();
    Common(b, e);
    db_.AddBoundary(cell_, b, layer_);
    ++counters_.boundaries;
    return true;
  }

  bool Path(const cf::Element& e, bool keep) {
    // A usable path needs at least two centre points and an outline of at least three. With one
    // centre point, for example, the path is skipped with a warning and the read continues.
    if (e.points.size() <= 1) {
      run_.RunLogWarning("In Path, %d of vertex count is abnormal. It's ignored.", int(e.points.size()));
      return true;
    }
    if (e.outline.size() < 3) {
      run_.RunLogWarning("In Path, %d of boundary vertex count is abnormal. It's ignored.", int(e.outline.size()));
      return true;
    }
    if (!keep) return true;
    PathElement* p = db_.MakePath(e.path_type, e.begin_extension, e.end_extension, e.width, Points(e.points),
                                  int32_t(e.points.size()), Points(e.outline), int32_t(e.outline.size()), nullptr);
    if (!p) return Memory();
    if (e.path_type != 0 && e.path_type != 1 && e.path_type != 2 && e.path_type != 4) {
      // The path is not linked into the scratch cell yet, so releasing that cell would not reach
      // it; it has to be freed here.
      db_.Free(p);
      reason_ = "a path type other than 0, 1, 2 and 4";
      return false;
    }
    Common(p, e);
    db_.AddPath(cell_, p, layer_);
    ++counters_.paths;
    return true;
  }

  bool Text(const cf::Element& e, bool keep) {
    // Tests two neighbouring two-bit fields and refuses the value when both are 3: 15 (binary
    // 1111) fails the read, while 3 or 12 passes. The test comes before the `keep` check, so it
    // applies to unselected layers as well.
    if ((e.justification & 3) == 3 && ((e.justification >> 2) & 3) == 3) {
      reason_ = "a text justification out of range";
      return false;
    }
    if (!keep) return true;
    TextElement* t = db_.MakeText(ToTransform(e.transform), e.origin.x, e.origin.y, "");
    if (!t) return Memory();
    t->strings = e.texts;
    t->justification = e.justification;
    t->width = e.text_width;
    t->extra = e.text_type;
    t->box = ToBox(e.box);
    Common(t, e);
    db_.AddText(cell_, t, layer_);
    ++counters_.texts;
    return true;
  }

  bool Pin(const cf::Element& e, bool keep) {
    if (e.dropped) {
      reason_ = "a pin of 3 vertices or fewer";
      return false;
    }
    if (!keep) return true;
    PinElement* p = db_.MakePin(e.pin_name, Points(e.points), int32_t(e.points.size()));
    if (!p) return Memory();
    // Version 4000 files supply direction and access; for other versions the location is stored
    // instead. The fields not taken here keep what MakePin gave them.
    if (version_ == 4000) {
      p->direction = e.direction;
      p->access = e.access;
    } else {
      p->location_x = e.location.x;
      p->location_y = e.location.y;
    }
    Common(p, e);
    db_.AddPin(cell_, p, layer_);
    ++counters_.pins;
    return true;
  }

  bool Placement(const cf::Element& e) {
    // The placed name gets the run's letter case here, and this converted name is the one
    // ReadLayoutCells later uses to look up reference cells.
    const std::string name = ApplyNameCase(e.cell_name, run_.Values().name_case);
    if (e.kind == cf::ElementKind::kInstance) {
      InstanceElement* in = db_.MakeInstance(name, -1, ToTransform(e.transform));
      if (!in) return Memory();
      Common(in, e);
      in->box = ToBox(e.box);
      db_.AddInstance(cell_, in);
      ++counters_.instances;
      return true;
    }
    const CTransform t = ToTransform(e.transform);
    ArrayElement* a = db_.MakeArray(name, t, e.columns, e.rows, e.column_spacing, e.row_spacing, t.x, t.y, t.x, t.y,
                                    t.x, t.y, false);
    if (!a) return Memory();
    Common(a, e);
    a->box = ToBox(e.box);
    db_.AddArray(cell_, a);
    ++counters_.arrays;
    return true;
  }

  CRunContext& run_;
  CCellDatabase& db_;
  CLayerTable& table_;
  CellRecord* cell_;
  // OnHeader replaces this with the file's own version.
  int32_t version_ = 5000;
  // -1 means no layer record has been seen yet; OnElement refuses layer elements in that state.
  int layer_ = -1;
  bool ignore_group_ = false;
  bool dxf_ = false;
  ElementCounters counters_;
  std::string reason_;
};

// Moves the scratch cell's content into `cell`, keeping the visible order of each list: the scratch
// list (reverse of reading) goes in front of what the cell holds.
template <typename T>
void Prepend(T*& head, T* scratch) {
  // Without this check a null scratch list would be dereferenced below; the cell's list simply
  // stays as it is.
  if (!scratch) return;
  T* last = scratch;
  while (last->next) last = last->next;
  // The tail must be linked to the old head before `head` moves. With scratch D, C and a cell
  // holding B, A, the result is D, C, B, A.
  last->next = head;
  head = scratch;
}

bool MoveInto(CCellDatabase& db, CellRecord* cell, CellRecord* scratch) {
  cell->box = scratch->box;
  cell->instance_box = scratch->instance_box;
  cell->layer_section_box = scratch->layer_section_box;
  for (PropertyRecord& p : scratch->notes) cell->notes.push_back(std::move(p));
  for (LayerLists& from : scratch->layers) {
    LayerLists* to = cell->ListsFor(from.layer);
    // The splices below carry linked lists only, so `boxes` on either side has to be expanded on
    // both sides first; otherwise those shapes would not move with the rest.
    if ((from.boxes || to->boxes) && !(db.ExpandBoxes(&from) && db.ExpandBoxes(to))) return false;
    Prepend(to->boundaries, from.boundaries);
    Prepend(to->paths, from.paths);
    Prepend(to->texts, from.texts);
    Prepend(to->pins, from.pins);
    Prepend(to->circles, from.circles);
    Prepend(to->ellipses, from.ellipses);
  }
  // The elements now belong to `cell`. Emptying the scratch lists keeps the caller's
  // ReleaseCellElements from freeing them.
  scratch->layers.clear();
  Prepend(cell->instances, scratch->instances);
  Prepend(cell->arrays, scratch->arrays);
  scratch->instances = nullptr;
  scratch->arrays = nullptr;
  return true;
}

}  // namespace

// Parses one file's bytes and either merges all of its content into `cell` or reports an error.
// With a null `cell` the data is still parsed and counted, and then the elements are thrown away.
CellReadResult ReadLayoutFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, CellRecord* cell,
                              const uint8_t* data, size_t size) {
  CellReadResult result;
  CellRecord scratch;
  // Remembered so that layers added by a failing file can be removed: if the table had 10 layers
  // and the file added 2 before the fault, it is cut back to 10.
  const int layers_before = table.LayerCount();
  CConverterSink sink(run, db, table, &scratch);
  cf::ReadResult r = cf::ReadCellFile(data, size, cf::ReadOptions::Converter(), &sink);
  result.counters = sink.Counters();
  if (!r.ok) {
    // The sink's own reason is preferred, with the byte offset added, because it says why the sink
    // stopped the parser. The codec's message is used when the sink recorded nothing.
    result.error = sink.Reason().empty() ? r.error : platform::StrFormat("%s at byte %zu", sink.Reason().c_str(), r.offset);
    db.ReleaseCellElements(&scratch);
    table.Truncate(layers_before);
    return result;
  }
  if (cell && !MoveInto(db, cell, &scratch)) {
    result.error = "memory problem";
    db.ReleaseCellElements(&scratch);
    return result;
  }
  // After a merge the scratch lists are already empty; without a destination cell, this is where
  // the parsed elements are freed.
  db.ReleaseCellElements(&scratch);
  result.ok = true;
  return result;
}

// A false result has two meanings. With `*missing` true, the folder check failed or the file could
// not be found or loaded, and ReadLayoutCells skips the cell with a warning. With `*missing`
// false, the bytes were loaded but could not be converted, and for cells it reads directly
// ReadLayoutCells ends the run.
bool ReadCellFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, LibraryRecord* lib, CellRecord* cell,
                  bool* missing) {
  *missing = false;
  std::string error;
  const std::string folder = run.ResolvePath(lib->folder);
  if (!formats::project_file::CheckCellFolder(folder, platform::NormalizeSeparators(cell->folder), &error)) {
    run.RunLogWarning("%s", error.c_str());
    *missing = true;
    return false;
  }
  const std::string path = run.ResolvePath(CCellDatabase::CellFilePath(lib, *cell));
  std::string bytes;
  if (!platform::FileExists(path) || !platform::ReadWholeFile(path, &bytes)) {
    *missing = true;
    return false;
  }
  run.RunLogMessage("%s", "");
  run.RunLogMessage("++ Read Vantrix file (%s).", path.c_str());
  CellReadResult r = ReadLayoutFile(run, db, table, cell, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!r.ok) {
    run.RunLogError("fail to read VANTRIX file");
    run.RunLogError("%s: %s", path.c_str(), r.error.c_str());
    return false;
  }
  // The read mark keeps ReadReferencedCell from loading the cell again and lets the search in
  // ReadLayoutCells follow this cell's placements.
  cell->read = 1;
  cell->selected = 1;
  WriteCellReport(run, *cell, r.counters, false);
  return true;
}

// Returns true only when this call loaded the cell. An unknown name, a cell already read and a
// failed read all give false, so the caller's loop does not count them as progress.
bool ReadReferencedCell(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& name) {
  LibraryRecord* lib = nullptr;
  CellRecord* cell = db.FindReferenceLibraryCell(name, &lib);
  if (!cell || cell->read) return false;
  bool missing;
  if (ReadCellFile(run, db, table, lib, cell, &missing)) return true;
  if (missing)
    run.RunLogWarning("layout data of %s cell in %s library doesn't exist", cell->name.c_str(), lib->file_name.c_str());
  // Marking a failed cell as read stops each further placement of it from repeating the attempt
  // and its log lines. It also guarantees that the search in ReadLayoutCells ends.
  cell->read = 1;  // tried once
  return false;
}

// Has two modes. When merging, each cell of each library in the chain is read, whether selected or
// not. Otherwise the project's selected cells are read first and, if reference libraries are
// included, the cells they place are then pulled in step by step.
bool ReadLayoutCells(CRunContext& run, CCellDatabase& db, CLayerTable& table) {
  LibraryRecord* project = db.Project();
  if (!project) return false;
  bool missing;
  if (run.Values().merge_reference_libraries) {
    for (const auto& lib : db.Chain()) {
      for (const auto& cell : lib->cells) {
        if (ReadCellFile(run, db, table, lib.get(), cell.get(), &missing)) continue;
        if (!missing) return false;
        run.RunLogWarning("layout data of %s cell in %s library doesn't exist", cell->name.c_str(),
                          lib->file_name.c_str());
      }
    }
    return true;
  }
  for (const auto& cell : project->cells) {
    if (!cell->selected) continue;
    if (ReadCellFile(run, db, table, project, cell.get(), &missing)) continue;
    if (!missing) return false;
    run.RunLogWarning("layout data of %s cell doesn't exist", cell->name.c_str());
  }
  if (!run.Values().include_reference_libraries) return true;
  // Repeats until a full pass loads nothing new, since a loaded cell may place further cells. If A
  // places B, B places C and B's library comes before A's in the chain, pass 1 loads B through A,
  // pass 2 loads C through B, and the search ends with the first pass that finds nothing more.
  for (bool more = true; more;) {
    more = false;
    for (const auto& lib : db.Chain()) {
      for (size_t i = 0; i < lib->cells.size(); ++i) {
        CellRecord* cell = lib->cells[i].get();
        if (!cell->read) continue;
        // The names are copied out first, so the placement lists are not being walked while other
        // cells are loaded.
        std::vector<std::string> names;
        for (InstanceElement* in = cell->instances; in; in = in->next) names.push_back(in->cell_name);
        for (ArrayElement* a = cell->arrays; a; a = a->next) names.push_back(a->cell_name);
        for (const std::string& n : names)
          if (ReadReferencedCell(run, db, table, n)) more = true;
      }
    }
  }
  return true;
}

// --- writer ---

namespace {

// Encodes one cell. `e_` is a single element reused for each record, and `next_id_` is not reset
// by Write, so each cell needs a writer of its own for its ids to start at 1.
class CCellWriter {
 public:
  CCellWriter(CRunContext& run, const CLayerTable& table, const CellRecord& cell, formats::CByteSink* sink,
              ElementCounters* counters)
      : run_(run), table_(table), cell_(cell), version_(run.Values().older_release ? 2500 : 5000),
        writer_(sink, cf::WriteOptions{version_, true}), counters_(counters) {}

  // Release 5000 puts placements in a section ahead of the layer section; release 2500 has no
  // sections and writes layers first, then placements. After a failure `ok` skips the remaining
  // content, but open sections and the file are still ended and the report is still written.
  bool Write(std::string* error) {
    *counters_ = ElementCounters();
    std::vector<cf::Property> notes;
    Properties(cell_.notes, &notes);
    bool ok = writer_.Begin(Box(cell_.box), notes);
    if (version_ > 2500) {
      // Instances live inside the 43 section, so it is written whenever the cell places anything, even
      // when no box computation ran (the section box is then the union of the placements' own boxes).
      if (cell_.instances || cell_.arrays) {
        writer_.BeginSection(cf::kTagInstanceSection);
        ok = ok && Placements();
        writer_.EndSection(Box(cell_.has_instances ? cell_.instance_box : PlacementsBox()));
      }
      writer_.BeginSection(cf::kTagLayerSection);
      ok = ok && Layers();
      writer_.EndSection(Box(cell_.has_elements ? cell_.element_box : CBox()));
    } else {
      ok = ok && Layers() && Placements();
    }
    // End comes first in the expression so that it runs even when an earlier step has failed.
    ok = writer_.End() && ok;
    if (!ok && error) *error = writer_.Error();
    WriteCellReport(run_, cell_, *counters_, false);
    return ok;
  }

 private:
  CBox PlacementsBox() const {
    // `first` makes the first placement set the box instead of being united with the default one.
    // It carries over from instances to arrays, so an array starts the box only when there are no
    // instances.
    bool first = true;
    CBox box;
    for (const InstanceElement* in = cell_.instances; in; in = in->next, first = false) UniteBox(&box, in->box, first);
    for (const ArrayElement* a = cell_.arrays; a; a = a->next, first = false) UniteBox(&box, a->box, first);
    return box;
  }

  static cf::Box Box(const CBox& b) { return cf::Box{b.left, b.bottom, b.right, b.top}; }

  void Properties(const PropertyList& from, std::vector<cf::Property>* to) {
    for (const PropertyRecord& p : from) {
      // A property needs both a name and a value to be written; a missing one costs a warning and
      // the element or cell keeps its other properties.
      if (p.name.empty()) {
        run_.RunLogWarning("ignored the property element of VANTRIX because the name of property is null.");
        continue;
      }
      if (p.value.empty()) {
        run_.RunLogWarning("ignored the property element of VANTRIX because the value of property is null.");
        continue;
      }
      cf::Property q;
      q.name = p.name;
      // Kinds 49 to 51 pass through and anything else becomes 48: 50 stays 50, while 0 or 52 turns
      // into 48.
      q.kind = int16_t(p.kind >= 49 && p.kind <= 51 ? p.kind : 48);
      q.value = p.value;
      q.x = p.x;
      q.y = p.y;
      q.size = p.size;
      q.orientation = p.mark1;
      q.display = p.mark2;
      to->push_back(std::move(q));
    }
  }

  // Must run before a record's own fields are set, because it clears what the previous element
  // left in `e_`. Placements pass false for `with_datatype`, and a group is marked present only
  // when it is not zero.
  void Start(cf::ElementKind kind, const ElementBase& b, bool with_datatype = true) {
    run_.Progress();
    e_.Clear();
    e_.kind = kind;
    // Ids are handed out only to elements that reach this point. For instances named A, empty and
    // B, the ids are 1 and 2 although the instance counter reaches 3.
    e_.id = ++next_id_;
    e_.box = Box(b.box);
    e_.datatype = with_datatype ? b.datatype : 0;
    e_.has_datatype = with_datatype;
    e_.has_group = b.group != 0;
    e_.group = b.group;
    if (b.properties) Properties(*b.properties, &e_.properties);
  }

  static void PointsOf(const CPointList& from, std::vector<cf::Point>* to) {
    to->resize(size_t(from.Count()));
    for (int32_t i = 0; i < from.Count(); ++i) (*to)[size_t(i)] = {from[i].x, from[i].y};
  }

  bool Emit() { return writer_.WriteElement(e_); }

  bool Placements() {
    for (const InstanceElement* in = cell_.instances; in; in = in->next) {
      // Counted before the name check, so the report includes placements that are then skipped.
      ++counters_->instances;
      if (in->cell_name.empty()) {
        run_.RunLogWarning("ignore the sref element because its name is null string");
        continue;
      }
      Start(cf::ElementKind::kInstance, *in, false);
      e_.cell_name = in->cell_name;
      e_.transform = Transform(in->transform);
      if (!Emit()) return false;
    }
    for (const ArrayElement* a = cell_.arrays; a; a = a->next) {
      ++counters_->arrays;
      if (a->cell_name.empty()) {
        run_.RunLogWarning("ignore the aref element because its name is null string");
        continue;
      }
      Start(cf::ElementKind::kArray, *a, false);
      e_.cell_name = a->cell_name;
      e_.columns = a->columns;
      e_.rows = a->rows;
      e_.column_spacing = a->column_step;
      e_.row_spacing = a->row_step;
      e_.transform = Transform(a->transform);
      if (!Emit()) return false;
    }
    return true;
  }

  static cf::Transform Transform(const CTransform& t) {
    return cf::Transform{t.magnification, t.reflection, t.angle, t.x, t.y};
  }

  bool Layers() {
    for (const LayerLists& l : cell_.layers) {
      if (l.Empty()) continue;
      // A layer number at or past the end of the table is treated like a nameless layer: its
      // elements are skipped with a warning instead of indexing outside the table.
      const std::string name = l.layer < table_.LayerCount() ? table_.At(l.layer).name : std::string();
      if (name.empty()) {
        run_.RunLogWarning("ignore the %d layer elements of VANTRIX because the name of %d layer is NULL string",
                           int(l.layer), int(l.layer));
        continue;
      }
      // The layer record has to precede its elements, since the reader assigns elements to the
      // latest layer and refuses any that come before one.
      if (!writer_.Layer(platform::ToLowerAscii(name)) || !LayerElements(l)) return false;
    }
    return true;
  }

  bool LayerElements(const LayerLists& l) {
    const bool boundaries = ForEachBoundary(l, [&](const BoundaryElement& b) {
      ++counters_->boundaries;
      Start(cf::ElementKind::kBoundary, b);
      PointsOf(b.points, &e_.points);
      return Emit();
    });
    if (!boundaries) return false;
    for (const PathElement* p = l.paths; p; p = p->next) {
      ++counters_->paths;
      Start(cf::ElementKind::kPath, *p);
      PointsOf(p->centre, &e_.points);
      PointsOf(p->outline, &e_.outline);
      e_.width = p->width;
      e_.path_type = p->end_type;
      e_.begin_extension = p->begin_extension;
      e_.end_extension = p->end_extension;
      if (!Emit()) return false;
    }
    for (const PinElement* p = l.pins; p; p = p->next) {
      ++counters_->pins;
      Start(cf::ElementKind::kPin, *p);
      e_.pin_name = p->terminal;
      PointsOf(p->points, &e_.points);
      e_.location = {p->location_x, p->location_y};
      e_.direction = p->direction;
      e_.access = p->access;
      if (!Emit()) return false;
    }
    for (const TextElement* t = l.texts; t; t = t->next) {
      ++counters_->texts;
      // Only the first string decides: a text whose first string is empty is skipped even if later
      // ones hold something. It has already been counted, but it uses up no id.
      if (t->strings.empty() || t->strings[0].empty()) {
        run_.RunLogWarning("ignore the text element because its name is null string");
        continue;
      }
      Start(cf::ElementKind::kLabel, *t);
      e_.origin = {t->x, t->y};
      e_.transform = Transform(t->transform);
      e_.justification = t->justification;
      e_.texts = t->strings;
      e_.has_text_width = e_.has_text_type = true;
      e_.text_width = t->width;
      e_.text_type = t->extra;
      if (!Emit()) return false;
    }
    // Release 2500 readers refuse circle and ellipse records: there they go as boundaries of their points.
    const bool curves = version_ > 2500;
    for (const CircleElement* c = l.circles; c; c = c->next) {
      // Counted as a circle even when the older release makes it go out as a boundary.
      ++counters_->circles;
      Start(curves ? cf::ElementKind::kCircle : cf::ElementKind::kBoundary, *c);
      PointsOf(c->points, &e_.points);
      e_.edge_count = c->edge_count;
      e_.centre = {c->centre_x, c->centre_y};
      e_.radius1 = c->inner_radius;
      e_.radius2 = c->outer_radius;
      e_.angle1 = c->start_angle;
      e_.angle2 = c->end_angle;
      if (!Emit()) return false;
    }
    for (const EllipseElement* c = l.ellipses; c; c = c->next) {
      ++counters_->ellipses;
      Start(curves ? cf::ElementKind::kEllipse : cf::ElementKind::kBoundary, *c);
      PointsOf(c->points, &e_.points);
      e_.edge_count = c->edge_count;
      e_.centre = {c->centre_x, c->centre_y};
      e_.radius1 = c->radius1;
      e_.radius2 = c->radius2;
      // An ellipse has just a rotation, which travels in `angle1`; `angle2` keeps its cleared
      // value.
      e_.angle1 = c->rotation;
      if (!Emit()) return false;
    }
    return true;
  }

  CRunContext& run_;
  const CLayerTable& table_;
  const CellRecord& cell_;
  int32_t version_;
  cf::CCellFileWriter writer_;
  ElementCounters* counters_;
  cf::Element e_;
  int32_t next_id_ = 0;
};

}  // namespace

bool WriteLayoutFile(CRunContext& run, const CLayerTable& table, const CellRecord& cell, formats::CByteSink* sink,
                     ElementCounters* counters, std::string* error) {
  // Gives the writer something to count into when the caller passes no counters, because Write
  // resets and updates them unconditionally.
  ElementCounters local;
  CCellWriter w(run, table, cell, sink, counters ? counters : &local);
  return w.Write(error);
}

// `*fatal` is set only when the output file cannot be opened; a bad folder or a failed write
// returns false with it clear. `folders` is optional: given a listing, the folder check uses it
// instead of working from the project folder path alone.
bool WriteLayoutCell(CRunContext& run, const CLayerTable& table, const LibraryRecord& project, const CellRecord& cell,
                     bool* fatal, const formats::project_file::CCellFolderListing* folders) {
  *fatal = false;
  std::string error;
  const std::string project_folder = run.ResolvePath(project.folder);
  if (!(folders ? formats::project_file::CheckCellFolder(*folders, project_folder, cell.folder, &error)
                : formats::project_file::CheckCellFolder(project_folder, cell.folder, &error))) {
    run.RunLogWarning("%s", error.c_str());
    return false;
  }
  const std::string path = run.ResolvePath(CCellDatabase::CellFilePath(&project, cell));
  platform::CAtomicFile file;
  // Each file is still replaced by a rename; WriteLayoutCells makes the whole batch durable at once.
  platform::AtomicWriteOptions options;
  options.sync = false;
  if (!file.Open(path, options)) {
    run.RunLogError("unable to open the %s layout file.", path.c_str());
    *fatal = true;
    return false;
  }
  run.RunLogMessage("%s", "");
  run.RunLogMessage("++ Write Vantrix file (%s).", path.c_str());
  formats::CAtomicFileSink sink(&file);
  // Commit is reached only after the cell has been encoded in full, so a partly written file does
  // not replace the existing one.
  if (!WriteLayoutFile(run, table, cell, &sink, nullptr, &error) || !file.Commit()) {
    run.RunLogWarning("unable to write the layout data of %s cell", cell.name.c_str());
    if (!error.empty() || !file.Error().empty())
      run.RunLogWarning("%s", error.empty() ? file.Error().c_str() : error.c_str());
    file.Abandon();
    return false;
  }
  // Cells that came from GDSII keep their recorded time; zero means none was recorded. The value
  // is scaled by 10^9, seconds to nanoseconds, and is applied after the commit, when the file is
  // in place under its final name.
  if (run.Values().kind == RunKind::kGdsiiToProject && cell.modification_time != 0)
    platform::SetFileTime(path, cell.modification_time * 1000000000);
  // The new file is writable already: CAtomicFile creates it so, or with the rights of the file it
  // replaces, which it refuses to replace when read-only.
  return true;
}

namespace {

// Reads a written file as the editor does and applies the limits every reader of the suite applies.
class CReadBackSink : public cf::CReadSink {
 public:
  std::string error;
  bool OnHeader(const cf::Header&) override { return true; }
  bool OnLayer(std::string_view name) override {
    if (std::string why = cf::LayerNameFault(name); !why.empty()) return Fail(why);
    // Counts layer records and allows exactly `kMaxLayers`; the next one is refused.
    if (++layers_ > cf::kMaxLayers) return Fail("more layers than a cell can name");
    return true;
  }
  bool OnElement(cf::Element& e) override {
    if (std::string why = cf::ElementFault(e); !why.empty())
      return Fail(platform::StrFormat("object %d: %s", e.id, why.c_str()));
    return true;
  }

 private:
  bool Fail(std::string text) {
    // The first fault is the one kept, and returning false stops the parser. If `error` is still
    // empty after a failed read, the codec found the fault and its own message is logged.
    if (error.empty()) error = std::move(text);
    return false;
  }
  int layers_ = 0;
};

// The read-back of one cell file's bytes; the fault, naming the cell, is logged.
bool CellBytesReadBack(CRunContext& run, const CellRecord& cell, const uint8_t* data, size_t size) {
  CReadBackSink sink;
  // Uses the editor's read options, not the converter's options that ReadLayoutFile works with.
  const cf::ReadResult r = cf::ReadCellFile(data, size, cf::ReadOptions::Editor(), &sink);
  if (r.ok) return true;
  run.RunLogError("the written cell %s does not read back: %s", cell.name.c_str(),
                  sink.error.empty() ? r.error.c_str() : sink.error.c_str());
  return false;
}

}  // namespace

namespace {

// A cell's bytes, held in memory for the write-behind batch; a cell that grows past the limit goes
// straight into its own file instead, so a big flat cell is never held twice.
class CSpillSink : public formats::CByteSink {
 public:
  CSpillSink(std::string path, size_t limit) : path_(std::move(path)), limit_(limit) {}
  bool Write(const void* data, size_t size) override {
    if (!spilled_) {
      // The limit is inclusive and is tested before the write. With a limit of 4194304 and 4194300
      // bytes held, 4 more bytes stay in memory, while 5 more move everything to the file.
      if (memory_.Position() + size <= limit_) return memory_.Write(data, size);
      if (!Spill()) return false;
    }
    // Also covers a spill whose open failed: the sink stays in the spilled state and each later
    // write returns false.
    return file_.IsOpen() && file_.Write(data, size);
  }
  bool Patch(uint64_t offset, const void* data, size_t size) override {
    // Offsets stay valid across a spill because the held bytes are written first, at the start of
    // the file, so a position noted earlier still points at the same byte.
    if (!spilled_) return memory_.Patch(offset, data, size);
    return file_.IsOpen() && file_.WriteAt(offset, data, size);
  }
  uint64_t Position() const override { return spilled_ ? file_.Size() : memory_.Position(); }

  bool Spilled() const { return spilled_; }
  // Tells a file that could not be opened from other write failures, as the caller treats the
  // first as fatal to the whole batch.
  bool OpenFailed() const { return spilled_ && !opened_; }
  platform::CAtomicFile& File() { return file_; }
  // Meant for a cell that did not spill; after a spill the held bytes have already been handed to
  // the file.
  std::string TakeBytes() { return memory_.TakeBytes(); }

 private:
  bool Spill() {
    // Set before the open so that a failed attempt is remembered: no second spill is tried and
    // OpenFailed can report it.
    spilled_ = true;
    platform::AtomicWriteOptions options;
    options.sync = false;
    opened_ = file_.Open(path_, options);
    return opened_ && file_.Write(memory_.TakeBytes());
  }

  std::string path_;
  size_t limit_;
  formats::CMemorySink memory_;
  platform::CAtomicFile file_;
  bool spilled_ = false, opened_ = false;
};

// 4194304 bytes. The limit applies to each cell, not to the batch as a whole.
constexpr size_t kHeldCellBytes = size_t(4) << 20;

}  // namespace

// Writes the selected project cells and returns true only if each one was written, synced and
// verified. `fatal` stops the loop and makes the call return before the sync; a cell that merely
// fails clears `all`, and the others are still written and synced before false is returned.
bool WriteLayoutCells(CRunContext& run, CCellDatabase& db, const CLayerTable& table) {
  LibraryRecord* project = db.Project();
  if (!project) return false;
  WriteLayerMappingReport(run, table);
  // A few log lines a cell: written in large pieces, and whole before the batch is synced.
  struct Batch {
    CRunContext& run;
    // Turns log batching off on every way out of the function, including an early return.
    ~Batch() { run.SetLogBatching(false); }
  } batch{run};
  run.SetLogBatching(true);
  const std::string project_folder = run.ResolvePath(project->folder);
  formats::project_file::CCellFolderListing folders;
  folders.Read(project_folder);
  // The cells are encoded here, in order, with their log lines; their files are written behind by a few
  // threads, since every file costs a create and a rename the file system makes one at a time.
  platform::CFileWriteBatch files;
  // `queued` grows in step with `files`, one entry per Add, because the results are matched to
  // cells by index below. `spilled` lists the cells whose files still have to be checked on disk.
  std::vector<const CellRecord*> queued, spilled;
  const bool keep_times = run.Values().kind == RunKind::kGdsiiToProject;
  bool all = true, any = false, fatal = false;
  for (const auto& cell : project->cells) {
    if (!cell->selected) continue;
    std::string error;
    if (!formats::project_file::CheckCellFolder(folders, project_folder, cell->folder, &error)) {
      run.RunLogWarning("%s", error.c_str());
      all = false;
      continue;
    }
    const std::string path = run.ResolvePath(CCellDatabase::CellFilePath(project, *cell));
    run.RunLogMessage("%s", "");
    run.RunLogMessage("++ Write Vantrix file (%s).", path.c_str());
    CSpillSink sink(path, kHeldCellBytes);
    const bool encoded = WriteLayoutFile(run, table, *cell, &sink, nullptr, &error);
    // Tested before `encoded`, since a failed open also makes the encoding fail and would
    // otherwise be logged as an ordinary write failure.
    if (sink.OpenFailed()) {
      run.RunLogError("unable to open the %s layout file.", path.c_str());
      fatal = true;
      break;
    }
    // A spilled cell is committed here, in this thread; a held one has no file yet and is left to
    // the batch.
    if (!encoded || (sink.Spilled() && !sink.File().Commit())) {
      run.RunLogWarning("unable to write the layout data of %s cell", cell->name.c_str());
      if (!error.empty() || !sink.File().Error().empty())
        run.RunLogWarning("%s", error.empty() ? sink.File().Error().c_str() : error.c_str());
      sink.File().Abandon();
      all = false;
      continue;
    }
    // Zero tells the steps below that there is no time to set, either because the run does not
    // keep times or because the cell has none recorded.
    const int64_t mtime = keep_times && cell->modification_time != 0 ? cell->modification_time * 1000000000 : 0;
    if (sink.Spilled()) {
      if (mtime != 0) platform::SetFileTime(path, mtime);
      spilled.push_back(cell.get());
      any = true;
      continue;
    }
    // A held cell is read back from the bytes that go to its file; reopening 10^5 files after the sync
    // cost more than writing them.
    std::string bytes = sink.TakeBytes();
    // Checked before the cell is queued, so bytes that do not read back are not put into the
    // batch; the fault ends the loop.
    if (!CellBytesReadBack(run, *cell, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
      fatal = true;
      break;
    }
    files.Add({path, std::move(bytes), mtime});
    queued.push_back(cell.get());
  }
  // Reached after a `break` as well, so cells queued before a fatal fault still get their files
  // and their results are still logged.
  const std::vector<platform::BatchResult> results = files.Finish();
  for (size_t i = 0; i < results.size(); ++i) {
    const platform::BatchResult& r = results[i];
    if (r.Ok()) {
      any = true;
    } else if (!r.opened) {
      run.RunLogError("unable to open the %s layout file.",
                      run.ResolvePath(CCellDatabase::CellFilePath(project, *queued[i])).c_str());
      fatal = true;
    } else {
      run.RunLogWarning("unable to write the layout data of %s cell", queued[i]->name.c_str());
      run.RunLogWarning("%s", r.error.c_str());
      all = false;
    }
  }
  // Done explicitly, ahead of the destructor, so the log is complete before the sync begins.
  run.SetLogBatching(false);
  if (fatal) return false;
  // Runs even when some cells failed, so that the files that were written become durable; with
  // nothing written there is nothing to sync.
  if (any && !SyncLayoutCells(run, *project)) return false;
  if (!all) return false;
  // Held cells were checked from memory before queuing. Spilled ones had no complete copy there,
  // so they are read back from disk once the sync has succeeded.
  for (const CellRecord* cell : spilled) {
    if (!VerifyLayoutCell(run, *project, *cell)) return false;
  }
  return true;
}

// Stops at the first selected cell that fails; cells after it are not checked.
bool VerifyLayoutCells(CRunContext& run, const LibraryRecord& project) {
  for (const auto& cell : project.cells) {
    if (cell->selected && !VerifyLayoutCell(run, project, *cell)) return false;
  }
  return true;
}

// Maps the file on disk and parses it through the same check the batch applies to bytes in memory.
// A file that cannot be opened counts as a failure, not as a missing cell to skip.
bool VerifyLayoutCell(CRunContext& run, const LibraryRecord& project, const CellRecord& cell) {
  const std::string path = run.ResolvePath(CCellDatabase::CellFilePath(&project, cell));
  platform::CMappedFile file;
  if (!file.Open(path)) {
    run.RunLogError("the written cell %s cannot be read back from %s", cell.name.c_str(), path.c_str());
    return false;
  }
  return CellBytesReadBack(run, cell, file.Data(), file.Size());
}

// One call covers the whole batch, because the cell files are opened with `sync` off and rely on
// this step to reach the disk.
bool SyncLayoutCells(CRunContext& run, const LibraryRecord& project) {
  std::string error;
  if (platform::SyncFileSystem(run.ResolvePath(project.folder), &error)) return true;
  run.RunLogError("%s", error.c_str());
  return false;
}

}  // namespace converter
