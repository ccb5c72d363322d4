/*
 * Turns a job's shapes into merged edge lists, one per symbol number, and runs the installed steps
 * over them to collect errors. Drawn and derived layers share layers_, so a derived layer can be
 * read by the steps after the one that wrote it. Edge checks work on a_ and b_, which earlier
 * check steps load and classify, and which are emptied once a check has used them. An error under
 * construction lives in current_ from BeginError to EndError and then waits in errors_ for
 * TakeErrors. BuildLayers has to come before Run, because Run empties the layers at its end.
 */
#include "editor/verification/rtdrc/rt_engine.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "editor/database/cell.h"
#include "editor/verification/rtdrc/edge_pairs.h"
#include "geometry/boolean_engine.h"
#include "geometry/layer_edge_classifier.h"
#include "geometry/polygon_builder.h"

namespace {

// Only ASCII letters are folded; other bytes stay as they are, so names that differ in the case of
// a non-ASCII letter count as different symbols.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// A value with another tag gives -1, which fails the range tests wherever the result is used as a
// layer number.
int IntegerOf(const RtDrcValue& v) { return v.tag == RtDrcValue::kInteger ? v.integer : -1; }
double RealOf(const RtDrcValue& v) { return v.tag == RtDrcValue::kReal ? v.real : 0.0; }

// Whether a measured value is selected by a comparison (LT to GE against `lower`, RANGE strictly between).
bool Selects(int condition, double v, double lower, double upper) {
  switch (condition) {
    case kRtLT: return v < lower;
    case kRtLE: return v <= lower;
    case kRtEQ: return v == lower;
    case kRtNE: return v != lower;
    case kRtGT: return v > lower;
    case kRtGE: return v >= lower;
    case kRtRange: return lower < v && v < upper;
    default: return false;
  }
}

// The closed outlines of merged edges as directed loops, with the edges' names.
void BuildLoops(BoolEdgeList& merged, BoolEdgeList& out) {
  PolygonBuilder builder;
  builder.SetKeepNames(1);
  builder.BuildEdgeLoops(merged, out);
}

void Merge(BoolEdgeList& edges, BoolEdgeList& out) {
  BooleanOperator op;
  op.SetKeepNames(1);
  op.MergeEdges(edges, out);
}

// [first, last) of each run of one loop number of a sorted list.
template <typename F>
void ForEachLoop(BoolEdgeList& list, F f) {
  BoolEdge* e = list.GetData();
  const int n = list.GetSize();
  // Only neighbouring edges are joined into a run: loop numbers 3, 3, 5 give the calls [0, 2) and
  // [2, 3). The pointers lead into the list's own storage, so f must not add or remove edges.
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && e[j].sourceId == e[i].sourceId) ++j;
    f(e + i, e + j);
    i = j;
  }
}

}  // namespace

int32_t RtDrcRound(double v) {
  const double r = std::round(v);
  // The limits are tested before the cast because converting a double outside the int32 range is
  // undefined. So 2.5 gives 3, -2.5 gives -3 and 3e9 gives INT32_MAX.
  if (r >= double(INT32_MAX)) return INT32_MAX;
  if (r <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(r);
}

// All lists exist from the start, so a number returned by FindSymbol is a valid index into layers_
// even before anything was drawn or derived for it.
CRtDrcEngine::CRtDrcEngine() : layers_(std::make_unique<BoolEdgeList[]>(size_t(kRtDrcMaxSymbols))) {}
CRtDrcEngine::~CRtDrcEngine() = default;

void CRtDrcEngine::ResetSymbols(const std::vector<std::string>& layer_names) {
  if (layer_names.empty()) return;
  symbols_.clear();
  index_.clear();
  // A symbol's number equals its position in layer_names only if no name is empty or repeated,
  // since a refused name takes no number.
  for (const std::string& name : layer_names) AddSymbol(name);
}

int CRtDrcEngine::AddSymbol(std::string_view name) {
  if (name.empty() || int(symbols_.size()) >= kRtDrcMaxSymbols) return 0;
  std::string key = Upper(name);
  if (index_.count(key)) return 0;
  // The number is read before symbols_ grows, so it is the position the name gets below. The index
  // holds the folded key, while symbols_ keeps the spelling as given.
  index_.emplace(std::move(key), int(symbols_.size()));
  symbols_.emplace_back(name);
  return 1;
}

int CRtDrcEngine::FindSymbol(std::string_view name) const {
  if (name.empty()) return -1;
  auto it = index_.find(Upper(name));
  return it == index_.end() ? -1 : it->second;
}

void CRtDrcEngine::InstallProgram(std::unique_ptr<RtDrcProgram> program) {
  if (!program) return;
  program_ = std::move(program);
  reads_.assign(size_t(kRtDrcMaxSymbols), false);
  // FindSymbol's -1 for an unknown name is ignored here. Boolean and error steps refer to layers
  // by name and are resolved now, so their symbols must be in the table before the program is
  // installed.
  auto mark = [this](int index) {
    if (index >= 0 && index < kRtDrcMaxSymbols) reads_[size_t(index)] = true;
  };
  for (const RtDrcStepGroup& group : program_->groups)
    for (const RtDrcStep& step : group.steps) switch (group.type) {
        // Only the two inputs are marked; the output in values[3] is written, not read.
        case kRtGroupBoolean:
          mark(FindSymbol(step.values[1].text));
          mark(FindSymbol(step.values[2].text));
          break;
        case kRtGroupError: mark(FindSymbol(step.values[1].text)); break;
        case kRtGroupPerimeter: mark(IntegerOf(step.values[1])); break;
        case kRtGroupCheck:
          // Only the load step, code 16, has a layer in values[1]; the edge-pair checks keep their
          // option bits there.
          if (IntegerOf(step.values[0]) == 16) mark(IntegerOf(step.values[1]));
          break;
        default: break;
      }
}

void CRtDrcEngine::BuildLayers(std::vector<CRtDrcShape>& shapes, std::vector<std::string>* names) {
  if (shapes.empty()) return;
  std::vector<std::vector<size_t>> by_layer(256);
  for (size_t i = 0; i < shapes.size(); ++i) {
    by_layer[shapes[i].layer].push_back(i);
    if (names) names->push_back(shapes[i].name);
  }
  BoolEdgeList scratch;
  for (int layer = 0; layer < 256; ++layer) {
    if (by_layer[size_t(layer)].empty()) continue;
    // One reservation for the layer: a reservation per shape grows the list by that shape alone, and
    // copying the whole list every few shapes made a check of 10^5 shapes quadratic.
    size_t edges = 0;
    for (size_t i : by_layer[size_t(layer)]) edges += shapes[i].points.size();
    // The point count is an upper bound for the edges added below, and the cap keeps the request
    // within an int.
    scratch.Reserve(int(std::min<size_t>(edges, size_t(INT32_MAX / 2))));
    for (size_t i : by_layer[size_t(layer)]) {
      CRtDrcShape& s = shapes[i];
      const int n = int(s.points.size());
      // All outlines enter the merge counter-clockwise, clockwise ones by swapping the ends of
      // each edge, so overlapping shapes add up rather than cancel.
      const bool ccw = BooleanEngine::IsPointListCounterClockwise(s.points.data(), n) != 0;
      // Vertical edges are left out: the closed rectangle (0,0), (10,0), (10,5), (0,5), (0,0) adds
      // just its two horizontal edges. No closing edge is made up, so an outline whose last side
      // is not vertical must repeat its first point at the end.
      for (int k = 1; k < n; ++k) {
        const Point& p = s.points[size_t(k - 1)];
        const Point& q = s.points[size_t(k)];
        if (p.x == q.x) continue;
        if (ccw)
          scratch.AddNamedEdge(p.x, p.y, q.x, q.y, s.name.c_str());
        else
          scratch.AddNamedEdge(q.x, q.y, p.x, p.y, s.name.c_str());
      }
      // Swapping with an empty vector frees the points at once, where clear() would keep their
      // memory until the whole job is built.
      std::vector<Point>().swap(s.points);
    }
    Merge(scratch, layers_[size_t(layer)]);
    // The scratch list serves the next layer too, so edges left in it would be merged into that
    // layer.
    scratch.Clear(1);
  }
  shapes.clear();
}

int CRtDrcEngine::Run() {
  if (program_) {
    for (const RtDrcStepGroup& group : program_->groups) {
      for (const RtDrcStep& step : group.steps) {
        switch (group.type) {
          case kRtGroupBoolean: RunBoolean(step); break;
          case kRtGroupError: RunErrorOutput(step); break;
          case kRtGroupPerimeter: RunPerimeter(step); break;
          case kRtGroupCheck: RunCheckStep(step); break;
          default: break;
        }
      }
    }
  }
  // BuildLayers writes only the layers that have shapes, so edges left here would show up in the
  // next job. The errors are not touched; they stay until TakeErrors.
  for (int i = 0; i < kRtDrcMaxSymbols; ++i) layers_[size_t(i)].Clear(1);
  ClearOperands();
  return 1;
}

std::vector<RtDrcError> CRtDrcEngine::TakeErrors() {
  std::vector<RtDrcError> out;
  out.swap(errors_);
  return out;
}

// Derived layers: the inputs' merged outlines combined into the output's, names kept.
void CRtDrcEngine::RunBoolean(const RtDrcStep& step) {
  const int op = IntegerOf(step.values[0]);
  const int a = FindSymbol(step.values[1].text), b = FindSymbol(step.values[2].text);
  const int out = FindSymbol(step.values[3].text);
  if (a < 0 || b < 0 || out < 0) return;
  // Working on copies leaves the inputs intact for later steps and lets the output be the same
  // symbol as an input.
  BoolEdgeList first, second, result;
  first.CopyFrom(layers_[size_t(a)]);
  second.CopyFrom(layers_[size_t(b)]);
  auto subtract = [](BoolEdgeList& from, const BoolEdgeList& what, BoolEdgeList& into) {
    BoolEdgeList both, reversed;
    both.CopyFrom(from);
    reversed.CopyFrom(what);
    // With its edges reversed, the area of `what` counts against that of `from` in the merge. Both
    // arguments are copied first, which lets case 4 call this twice with the roles exchanged.
    BooleanEngine::ReverseDirections(reversed);
    both.AppendTake(reversed);
    Merge(both, into);
  };
  switch (op) {
    case 1: {
      BooleanOperator and_op;
      and_op.SetKeepNames(1);
      // An empty input leaves the result empty, which is already the answer for an intersection.
      if (first.GetSize() && second.GetSize()) and_op.AndEdges(first, second, result);
      break;
    }
    case 2:
      first.AppendTake(second);
      Merge(first, result);
      break;
    case 3:
      subtract(first, second, result);
      break;
    // The symmetric difference is built as (first minus second) joined with (second minus first).
    case 4: {
      BoolEdgeList both;
      subtract(first, second, both);
      BoolEdgeList other;
      subtract(second, first, other);
      both.AppendTake(other);
      Merge(both, result);
      break;
    }
    default:
      return;
  }
  // An empty result replaces the old content as well. An unknown operation has returned above and
  // leaves the output layer unchanged.
  layers_[size_t(out)].Clear(1);
  layers_[size_t(out)].TakeFrom(result);
}

// An error output: every loop of the layer is an error.
void CRtDrcEngine::RunErrorOutput(const RtDrcStep& step) {
  const int layer = FindSymbol(step.values[1].text);
  if (layer < 0 || layers_[size_t(layer)].GetSize() == 0) return;
  BoolEdgeList loops;
  BuildLoops(layers_[size_t(layer)], loops);
  loops.Sort();
  ForEachLoop(loops, [&](const BoolEdge* first, const BoolEdge* last) { ReportLoop(first, last, step.message); });
}

void CRtDrcEngine::RunPerimeter(const RtDrcStep& step) {
  const int layer = IntegerOf(step.values[1]);
  if (layer < 0 || layer >= kRtDrcMaxSymbols || layers_[size_t(layer)].GetSize() == 0) return;
  const int condition = IntegerOf(step.values[3]);
  const double lower = RealOf(step.values[4]), upper = RealOf(step.values[5]);
  BoolEdgeList loops;
  BuildLoops(layers_[size_t(layer)], loops);
  ForEachLoop(loops, [&](const BoolEdge* first, const BoolEdge* last) {
    double p = 0;
    for (const BoolEdge* e = first; e != last; ++e) {
      const double len = std::hypot(e->x2 - e->x1, e->y2 - e->y1);
      if (len > 0) p += len;
    }
    // The sum is in database units and the bounds are in micrometres: a loop of 10000 by 5000 has
    // p = 30000 and is compared as 30. A step without a message reports nothing.
    if (!Selects(condition, p * 0.001, lower, upper) || step.message.empty()) return;
    BeginError();
    // The first edge's direction decides for the whole loop which end each segment starts from.
    // The order of the edges and the label's place do not depend on it.
    const bool forward = first->direction == 1;
    for (const BoolEdge* e = first; e != last; ++e) {
      if (forward)
        AddErrorSegment(RtDrcRound(e->x1), RtDrcRound(e->y1), RtDrcRound(e->x2), RtDrcRound(e->y2), e->name);
      else
        AddErrorSegment(RtDrcRound(e->x2), RtDrcRound(e->y2), RtDrcRound(e->x1), RtDrcRound(e->y1), e->name);
    }
    SetErrorLabel(RtDrcRound(first->x1), RtDrcRound(first->y1), step.message);
    EndError();
  });
}

void CRtDrcEngine::ClearOperands() {
  a_.Clear(1);
  b_.Clear(1);
}

void CRtDrcEngine::Load(int layer, BoolEdgeList& operand) {
  if (layer < 0 || layer >= kRtDrcMaxSymbols) return;
  BoolEdgeList& source = layers_[size_t(layer)];
  // An empty layer returns before the operand is cleared, so the operand keeps what it held; after
  // ClearOperands that is nothing.
  if (source.GetSize() == 0) return;
  operand.Clear(1);
  operand.Reserve(2 * source.GetSize());
  BuildLoops(source, operand);
  // Code 0 marks an edge as unclassified, and RunEdgePairs lets it through its class filter. A
  // check without a classify step therefore measures from all edges.
  for (int i = 0; i < operand.GetSize(); ++i) operand.GetData()[i].classCode = 0;
}

void CRtDrcEngine::Classify() {
  if (a_.GetSize() == 0 || b_.GetSize() == 0) return;
  BoolEdgeList a, b;
  LayerEdgeClassifier classifier;
  classifier.SetKeepNames(1);
  classifier.ClassifyEdges(a_, b_, a, b, 1);
  // The classified lists are taken only as a pair. Otherwise both operands keep their edges with
  // the codes they had.
  if (a.GetSize() && b.GetSize()) {
    a_.Clear(1);
    b_.Clear(1);
    a_.TakeFrom(a);
    b_.TakeFrom(b);
  }
}

void CRtDrcEngine::RunCheckStep(const RtDrcStep& step) {
  const int code = IntegerOf(step.values[0]);
  switch (code) {
    // Codes 16 and 1 return without reaching ClearOperands, because they prepare the operands for
    // a later step. A typical run is 16 for a_, 16 for b_, 1, then the check itself.
    case 16:
      Load(IntegerOf(step.values[1]), IntegerOf(step.values[2]) == 0 ? a_ : b_);
      return;
    case 1:
      Classify();
      return;
    case 6:
      RunLength(step);
      break;
    case kRtPairEnclosure:
    case kRtPairSpacing:
    case kRtPairSeparation:
    case kRtPairOverlap:
    case kRtPairWidth:
      RunEdgePairs(code, step);
      break;
    default:
      break;
  }
  // Reached by unknown codes too, so the next check starts from its own loads alone.
  ClearOperands();
}

void CRtDrcEngine::RunLength(const RtDrcStep& step) {
  const int condition = IntegerOf(step.values[4]);
  // The squared bounds are rounded to a tenth of a square database unit.
  auto squared = [](double bound) {
    const double v = 1000.0 * bound;
    return std::round(v * v * 10.0) / 10.0;
  };
  // Lengths are compared squared, which needs no root and keeps whole coordinates exact. A bound
  // of 0.5 becomes 500 and then 250000, which equals the 90000 + 160000 of an edge from (0,0) to
  // (300,400), so even an equality condition can hit.
  const double l2 = squared(RealOf(step.values[5])), u2 = squared(RealOf(step.values[6]));
  for (int i = 0; i < a_.GetSize(); ++i) {
    const BoolEdge& e = a_.GetData()[i];
    const double s = (e.x1 - e.x2) * (e.x1 - e.x2) + (e.y1 - e.y2) * (e.y1 - e.y2);
    if (Selects(condition, s, l2, u2)) ReportEdge(e, step.message);
  }
}

void CRtDrcEngine::RunEdgePairs(int kind, const RtDrcStep& step) {
  const uint32_t options = uint32_t(IntegerOf(step.values[1]));
  const bool two_layers = kind == kRtPairEnclosure || kind == kRtPairSeparation || kind == kRtPairOverlap;
  // With a needed operand empty the step ends here, before the pre-passes. Width and spacing need
  // only a_.
  if (a_.GetSize() == 0 || (two_layers && b_.GetSize() == 0)) return;
  const std::string& message = step.message;
  // Class codes are tested as bits, so `classes` may combine several of them.
  auto class_edges = [&](BoolEdgeList& list, int classes) {
    for (int i = 0; i < list.GetSize(); ++i)
      if (list.GetData()[i].classCode & classes) ReportEdge(list.GetData()[i], message);
  };
  auto has_class = [](const BoolEdge* first, const BoolEdge* last, int classes) {
    for (const BoolEdge* e = first; e != last; ++e)
      if (e->classCode & classes) return true;
    return false;
  };
  // The pre-passes.
  if (kind == kRtPairEnclosure) {
    if (options & kRtOptT) class_edges(b_, 8);
    if (options & kRtOptO) class_edges(b_, 2);
    if (options & kRtOptE) {
      a_.Sort();
      ForEachLoop(a_, [&](const BoolEdge* first, const BoolEdge* last) {
        // One edge of another class spares the loop; the return leaves only this loop's callback,
        // and the next loop is still examined.
        for (const BoolEdge* e = first; e != last; ++e)
          if (e->classCode != 1) return;
        ReportLoop(first, last, message);
      });
    }
  } else if (kind == kRtPairSeparation) {
    if (options & kRtOptT) class_edges(a_, 4);
    if (options & (kRtOptE | kRtOptO)) {
      for (BoolEdgeList* list : {&a_, &b_}) {
        list->Sort();
        ForEachLoop(*list, [&](const BoolEdge* first, const BoolEdge* last) {
          // The two options never report the same edge. A loop with classes 2, 2, 2, 2 is one
          // error under kRtOptE; one with 1, 2, 2, 1 gives two single-edge errors under kRtOptO.
          const bool outside = has_class(first, last, 1 | 4);
          if (!outside) {
            if (options & kRtOptE) ReportLoop(first, last, message);
          } else if (options & kRtOptO) {
            for (const BoolEdge* e = first; e != last; ++e)
              if (e->classCode == 2 || e->classCode == 8) ReportEdge(*e, message);
          }
        });
      }
    }
  } else if (kind == kRtPairOverlap) {
    if (options & kRtOptT) class_edges(a_, 4);
  }

  CRtDrcCheck check(*this, kind, options, IntegerOf(step.values[4]), RealOf(step.values[5]), RealOf(step.values[6]),
                    message);
  // Tested only after the pre-passes, so their class reports appear even when the condition
  // measures nothing.
  if (!check.Measures()) return;
  // The searched operand and the reference edges with the classes they are measured from.
  BoolEdgeList& searched = (kind == kRtPairEnclosure) ? a_ : (two_layers ? b_ : a_);
  // For width and spacing both references name a_, so Prepare sorts and numbers the very list
  // walked below. It must run before the first reference edge is taken.
  BoolEdgeList& references = (kind == kRtPairEnclosure) ? b_ : a_;
  int classes = -1;  // any
  if (kind == kRtPairEnclosure || kind == kRtPairSeparation) classes = 1;
  if (kind == kRtPairOverlap) classes = 2;
  if (!check.Prepare(searched)) return;
  for (int i = 0; i < references.GetSize(); ++i) {
    const BoolEdge& r = references.GetData()[i];
    // With classes = 1, codes 0, 1 and 3 are measured and 2 is skipped.
    if (classes != -1 && r.classCode != 0 && !(r.classCode & classes)) continue;
    check.CheckEdge(r);
  }
}

void CRtDrcEngine::BeginError() {
  // Starting a new error discards one that was begun but not ended.
  current_.emplace();
}

void CRtDrcEngine::AddErrorSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* name) {
  if (!current_) return;
  RtDrcError& e = *current_;
  e.segments.push_back({{x1, y1}, {x2, y2}});
  GrowBox(e.box, x1, y1);
  GrowBox(e.box, x2, y2);
  if (!name) return;
  // Keeps the names in order of first appearance; "A&B&A" adds A and B.
  auto add = [&e](std::string_view part) {
    if (std::find(e.names.begin(), e.names.end(), part) == e.names.end()) e.names.emplace_back(part);
  };
  std::string_view rest(name);
  // An empty name or one that starts with "&" is kept whole as a single part.
  if (rest.empty() || rest.front() == '&') {
    add(rest);
    return;
  }
  // For "A&&B" the first pass adds "A" and leaves "&B", which ends the loop and is added below as
  // it stands.
  for (;;) {
    const size_t amp = rest.find('&');
    if (amp == std::string_view::npos) break;
    add(rest.substr(0, amp));
    rest.remove_prefix(amp + 1);
    // Two "&" in a row end the splitting: the rest is one part.
    if (!rest.empty() && rest.front() == '&') break;
  }
  add(rest);
}

void CRtDrcEngine::SetErrorLabel(int32_t x, int32_t y, const std::string& message) {
  if (!current_) return;
  current_->has_message = true;
  // Resetting first means that a second call replaces the earlier label entirely.
  current_->message = RtDrcMessage{};
  current_->message.x = x;
  current_->message.y = y;
  current_->message.text = message.substr(0, kRtDrcMaxMessage);
}

void CRtDrcEngine::EndError() {
  if (!current_) return;
  // The counter is not reset between jobs, so numbers keep rising over the engine's life.
  current_->number = counter_++;
  errors_.push_back(std::move(*current_));
  // A moved-from optional still holds a value, so without the reset later segments would go into
  // the spent error.
  current_.reset();
}

void CRtDrcEngine::ReportEdge(const BoolEdge& e, const std::string& message) {
  BeginError();
  AddErrorSegment(RtDrcRound(e.x1), RtDrcRound(e.y1), RtDrcRound(e.x2), RtDrcRound(e.y2), e.name);
  SetErrorLabel(RtDrcRound(e.x1), RtDrcRound(e.y1), message);
  EndError();
}

void CRtDrcEngine::ReportLoop(const BoolEdge* first, const BoolEdge* last, const std::string& message) {
  // An empty range has no first edge to take the label's position from.
  if (first == last) return;
  BeginError();
  for (const BoolEdge* e = first; e != last; ++e)
    AddErrorSegment(RtDrcRound(e->x1), RtDrcRound(e->y1), RtDrcRound(e->x2), RtDrcRound(e->y2), e->name);
  SetErrorLabel(RtDrcRound(first->x1), RtDrcRound(first->y1), message);
  EndError();
}
