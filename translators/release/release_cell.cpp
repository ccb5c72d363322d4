/*
 * Reads a cell file into a ReleaseCell, writes that cell in a target release and checks the
 * written bytes against it. CReadInto receives the codec's records and has Normalise reduce the
 * kept elements to what the target holds, so the later comparison can be exact. WriteReleaseCell
 * and CCompareSink both take their record order from VisitWritten. The layer table links the
 * steps: lists are kept by table index and reading may add names, so the write and the check need
 * the table used for the read, and the write needs the same target release.
 */
#include "translators/release/release_cell.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/text.h"

namespace translators::release {

void ReleaseCell::Clear() {
  header = cf::Header();
  layers.clear();
  instances.clear();
  arrays.clear();
  element_count = 0;
}

// Scales to millionths, rounds and scales back: 45.1234567 becomes 45123456.7, then 45123457, then
// 45.123457. Infinite and not-a-number values come back unchanged, since llround has no defined
// result for them.
double RoundReleaseAngle(double degrees) {
  const double scaled = degrees * 1e6;
  // Beyond what 64 bits hold the value is already coarser than a millionth.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18) return degrees;
  return double(std::llround(scaled)) / 1e6;
}

namespace {

// The element as the target release holds it, so that a read of the written bytes gives it back equal.
void Normalise(cf::Element* e, int32_t target) {
  if (e->kind == cf::ElementKind::kCircle || e->kind == cf::ElementKind::kEllipse) {
    // Copied before Clear wipes the element. Only the fields restored below survive, and the steps
    // further down then see a boundary.
    const cf::Element keep = *e;
    e->Clear();
    e->kind = cf::ElementKind::kBoundary;
    e->id = keep.id;
    e->box = keep.box;
    e->points = keep.points;
    e->has_datatype = keep.has_datatype;
    e->datatype = keep.datatype;
    e->properties = keep.properties;
    e->has_group = keep.has_group;
    e->group = keep.group;
  }
  if (e->kind == cf::ElementKind::kLabel || e->kind == cf::ElementKind::kInstance ||
      e->kind == cf::ElementKind::kArray)
    e->transform.angle = RoundReleaseAngle(e->transform.angle);
  if (e->kind == cf::ElementKind::kLabel) {
    e->has_font = e->has_text_width = e->has_text_type = false;
    e->font.clear();
    e->text_width = 0;
    e->text_type = 0;
  }
  // The part the target does not write is zeroed; a value left in it would make VerifyReleaseCell
  // report a difference.
  if (e->kind == cf::ElementKind::kPin) {
    // 4000 keeps the direction and access bytes before the vertices; the others the two integers after.
    if (target == kRelease4000) e->location = {};
    else e->direction = e->access = 0;
  }
  std::erase_if(e->properties, [](const cf::Property& p) { return p.name.empty() || p.value.empty(); });
  // A kind outside 48 to 51 becomes 48: 52 turns into 48, while 50 stays.
  for (cf::Property& p : e->properties)
    if (p.kind < 48 || p.kind > 51) p.kind = 48;
  // Group 0 counts as no group, whatever the flag said on input.
  e->has_group = e->group != 0;
  if (!e->has_group) e->group = 0;
  // Set from the kind alone: a path counts as having both records even if the input lacked them,
  // and other kinds as having neither.
  e->has_path_type = e->has_extensions = e->kind == cf::ElementKind::kPath;
}

// The property rules of Normalise, applied to the cell header; the two have to be changed
// together.
void NormaliseProperties(std::vector<cf::Property>* properties) {
  std::erase_if(*properties, [](const cf::Property& p) { return p.name.empty() || p.value.empty(); });
  for (cf::Property& p : *properties)
    if (p.kind < 48 || p.kind > 51) p.kind = 48;
}

// Sorts the codec's records into the cell. A callback that returns false leaves its reason in
// error for ReadReleaseCell to pass on. layer_ carries the current layer from OnLayer to the
// elements that follow.
class CReadInto : public cf::CReadSink {
 public:
  CReadInto(int32_t target, converter::CLayerTable* table, ReleaseCell* cell)
      : target_(target), table_(table), cell_(cell) {}

  bool OnHeader(const cf::Header& header) override {
    cell_->header = header;
    NormaliseProperties(&cell_->header.properties);
    return true;
  }
  bool OnLayer(std::string_view name) override {
    int index = table_->Find(name);
    if (index < 0) {
      // An unknown name joins the table, so later cells read with the same table find it under the
      // same index.
      index = table_->SetLayerEntry(name, "", -1, "", true);
      if (index < 0) {
        error = platform::StrFormat("maximum number of layer is %d", kMaxReleaseLayers);
        return false;
      }
    }
    layer_ = index;
    // Gaps get empty lists: index 4 with two lists present grows the vector to five. VisitWritten
    // passes over the empty ones.
    if (cell_->layers.size() <= size_t(index)) cell_->layers.resize(size_t(index) + 1);
    return true;
  }
  bool OnElement(cf::Element& e) override {
    // Skipped elements return true so that the read goes on, and they are not counted in
    // element_count.
    if (e.dropped) return true;
    if ((e.kind == cf::ElementKind::kInstance || e.kind == cf::ElementKind::kArray) && e.cell_name.empty())
      return true;
    if (e.kind == cf::ElementKind::kLabel && (e.texts.empty() || e.texts[0].empty())) return true;
    // Has to come before the moves below, which hand the element's content to the cell.
    Normalise(&e, target_);
    ++cell_->element_count;
    if (e.kind == cf::ElementKind::kInstance) {
      cell_->instances.push_back(std::move(e));
      return true;
    }
    if (e.kind == cf::ElementKind::kArray) {
      cell_->arrays.push_back(std::move(e));
      return true;
    }
    // Instances and arrays have returned by now, as they belong to no layer; the other kinds need
    // a layer record before them.
    if (layer_ < 0) {
      error = "an object outside any layer";
      return false;
    }
    ReleaseLayerLists& lists = cell_->layers[size_t(layer_)];
    switch (e.kind) {
      case cf::ElementKind::kPath: lists.paths.push_back(std::move(e)); break;
      case cf::ElementKind::kLabel: lists.texts.push_back(std::move(e)); break;
      case cf::ElementKind::kPin: lists.pins.push_back(std::move(e)); break;
      default: lists.boundaries.push_back(std::move(e)); break;
    }
    return true;
  }

  std::string error;

 private:
  int32_t target_;
  converter::CLayerTable* table_;
  ReleaseCell* cell_;
  int layer_ = -1;
};

// With first set, a is ignored, so the starting box does not stretch the union to its own corners.
cf::Box Union(const cf::Box& a, const cf::Box& b, bool first) {
  if (first) return b;
  return {std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right),
          std::max(a.top, b.top)};
}

// Puts the corners in order, as Union compares like sides: left 10 and right 0 become left 0 and
// right 10.
cf::Box Ordered(const cf::Box& b) {
  return {std::min(b.left, b.right), std::min(b.bottom, b.top), std::max(b.left, b.right), std::max(b.bottom, b.top)};
}

// Visits the cell's records in the order they are written: instances, arrays, then each written
// layer's name and its boundaries, paths, pins and texts.
template <class OnLayer, class OnElement>
bool VisitWritten(const ReleaseCell& cell, const converter::CLayerTable& table, OnLayer on_layer,
                  OnElement on_element) {
  for (const cf::Element& e : cell.instances)
    if (!on_element(e)) return false;
  for (const cf::Element& e : cell.arrays)
    if (!on_element(e)) return false;
  for (size_t i = 0; i < cell.layers.size(); ++i) {
    const ReleaseLayerLists& l = cell.layers[i];
    // A layer without objects gets no record, nor does one the table has no name for.
    // WriteReleaseCell repeats this test.
    if (l.Empty() || int(i) >= table.LayerCount() || table.At(int(i)).name.empty()) continue;
    if (!on_layer(table.At(int(i)).name)) return false;
    for (const auto* list : {&l.boundaries, &l.paths, &l.pins, &l.texts})
      for (const cf::Element& e : *list)
        if (!on_element(e)) return false;
  }
  return true;
}

}  // namespace

// Clears the cell first, so nothing of an earlier read stays. After a failure the cell can be
// partly filled, and names already added remain in the table.
bool ReadReleaseCell(const uint8_t* data, size_t size, int32_t target_release, converter::CLayerTable* table,
                     ReleaseCell* cell, std::string* error) {
  cell->Clear();
  CReadInto sink(target_release, table, cell);
  cf::ReadResult r = cf::ReadCellFile(data, size, cf::ReadOptions::Release(), &sink);
  if (r.ok) return true;
  *error = sink.error.empty() ? r.error : sink.error;
  return false;
}

// Encodes into a memory sink and fills bytes after End has succeeded, so a failed write leaves
// bytes empty.
bool WriteReleaseCell(const ReleaseCell& cell, const converter::CLayerTable& table, int32_t target_release,
                      std::string* bytes, std::string* error) {
  bytes->clear();
  formats::CMemorySink sink;
  cf::CCellFileWriter w(&sink, cf::WriteOptions::Release(target_release));
  w.Begin(cell.header.box, cell.header.properties);
  if (!cell.instances.empty() || !cell.arrays.empty()) {
    w.BeginSection(cf::kTagInstanceSection);
    cf::Box box;
    bool first = true;
    for (const auto* list : {&cell.instances, &cell.arrays})
      for (const cf::Element& e : *list) {
        // A refused element ends this loop without setting an error; the outcome is taken from
        // w.End() below.
        if (!w.WriteElement(e)) break;
        box = Union(box, Ordered(e.box), first);
        first = false;
      }
    // Closed with the union of the boxes written, which is not known until the elements have been
    // gone through.
    w.EndSection(box);
  }
  bool any = false;
  // Must agree with the test in VisitWritten, or the section could be opened for nothing or named
  // layers left unwritten.
  for (size_t i = 0; i < cell.layers.size() && !any; ++i)
    any = !cell.layers[i].Empty() && int(i) < table.LayerCount() && !table.At(int(i)).name.empty();
  if (any) {
    w.BeginSection(cf::kTagLayerSection);
    cf::Box box;
    bool first = true;
    // VisitWritten begins with the instances and arrays, which already have their own section. The
    // flag turns at the first layer name, and elements are written from there on.
    bool in_layers = false;
    VisitWritten(
        cell, table,
        [&](const std::string& name) {
          in_layers = true;
          return w.Layer(name);
        },
        [&](const cf::Element& e) {
          if (!in_layers) return true;  // instances were written above
          if (!w.WriteElement(e)) return false;
          box = Union(box, Ordered(e.box), first);
          first = false;
          return true;
        });
    w.EndSection(box);
  }
  if (!w.End()) {
    *error = w.Error();
    return false;
  }
  *bytes = sink.TakeBytes();
  return true;
}

namespace {

// Lists the expected records when built, then steps through them as the codec reads the bytes
// back. expected_ holds pointers and not copies, so the cell and the table must stay alive and
// unchanged while the sink is in use.
class CCompareSink : public cf::CReadSink {
 public:
  CCompareSink(const ReleaseCell& cell, const converter::CLayerTable& table) : cell_(cell) {
    VisitWritten(
        cell, table,
        [&](const std::string& name) {
          expected_.push_back({&name, nullptr});
          return true;
        },
        [&](const cf::Element& e) {
          expected_.push_back({nullptr, &e});
          return true;
        });
  }
  bool OnHeader(const cf::Header& h) override {
    if (h.box != cell_.header.box || h.properties != cell_.header.properties) return Differ("the cell header");
    return true;
  }
  bool OnLayer(std::string_view name) override {
    // Position counts as well as content: a layer record arriving where an object is expected is a
    // difference.
    if (next_ >= expected_.size() || !expected_[next_].layer || *expected_[next_].layer != name)
      return Differ("a layer record");
    ++next_;
    return true;
  }
  bool OnElement(cf::Element& e) override {
    if (next_ >= expected_.size() || !expected_[next_].element) return Differ("an extra object");
    const cf::Element& want = *expected_[next_].element;
    if (!(e == want)) return Differ(platform::StrFormat("object %d", int(want.id)));
    ++next_;
    return true;
  }
  // The callbacks notice wrong and surplus records but not missing ones: with five expected and
  // four read, next_ stops at 4 and this gives false.
  bool Complete() const { return next_ == expected_.size(); }
  std::string error;

 private:
  bool Differ(const std::string& what) {
    error = "the written file reads back differently at " + what;
    return false;
  }
  // Exactly one of the two is set: layer for a layer name, element for an object.
  struct Record {
    const std::string* layer;
    const cf::Element* element;
  };
  const ReleaseCell& cell_;
  std::vector<Record> expected_;
  size_t next_ = 0;
};

}  // namespace

// Compares with the normalised cell, not with the input file, so it checks the encoding and not
// the reductions made while reading.
bool VerifyReleaseCell(const std::string& bytes, const ReleaseCell& cell, const converter::CLayerTable& table,
                       std::string* error) {
  CCompareSink sink(cell, table);
  cf::ReadResult r = cf::ReadCellFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                      cf::ReadOptions::Release(), &sink);
  // sink.error is filled when a callback stopped the read; otherwise the codec's own error is
  // reported.
  if (!r.ok) {
    *error = sink.error.empty() ? "the written file does not read back: " + r.error : sink.error;
    return false;
  }
  if (!sink.Complete()) {
    *error = "the written file reads back with fewer records";
    return false;
  }
  return true;
}

}  // namespace translators::release
