#pragma once
// The polygon engines the document's commands share. Every polygon command runs them a few times, many
// per object; kept per thread, their record pools stay warm instead of being allocated afresh for each
// small outline. A caller sets the operator's post mode it needs before each run.

#include <vector>

#include "editor/database/bool_adapters.h"
#include "geometry/boolean_engine.h"
#include "geometry/polygon_builder.h"
#include "geometry/polygon_checker.h"
#include "platform/base/large_memory.h"

BooleanOperator& ReusedOperator();
PolygonBuilder& ReusedBuilder();
PolygonChecker& ReusedChecker();

// Room in an empty `built` for the objects the builder makes of `edges`: a region closes at least two of
// the edges (the vertical sides aside), so half the count bounds them and the list never moves. A list
// for hundreds of thousands of results is marked for huge pages, which it fills a hundred times faster.
inline void ReserveBuilt(std::vector<BuiltObject>& built, const BoolEdgeList& edges, size_t apart = 0) {
  built.reserve(size_t(edges.GetSize()) / 2 + 1 + apart);
  platform::AdviseHugePages(built.data(), built.capacity() * sizeof(BuiltObject));
}

// The lists a layer or cell boolean reads its two operands' outlines into and builds its objects into,
// kept per thread with their room from run to run: a run over millions of shapes then fills memory the
// run before left in place instead of waiting for the system to clear fresh pages (hundreds of
// megabytes at 10^6 shapes a layer, the outlines' marked for huge pages, which the system may first
// have to gather). All are empty when the scope starts and emptied again, their room kept, when it
// ends; a scope opened while the thread's lists are taken gets lists of its own.
class KeptBuildLists {
 public:
  KeptBuildLists();
  ~KeptBuildLists();
  KeptBuildLists(const KeptBuildLists&) = delete;
  KeptBuildLists& operator=(const KeptBuildLists&) = delete;

  std::vector<ApartObject>& Apart() { return *apart_; }
  std::vector<BuiltObject>& Built() { return *built_; }
  // The outlines of operand 0 or 1.
  CBoolOutlines& Outlines(int operand) { return outlines_[operand != 0]; }

 private:
  bool taken_ = false;  // the thread's lists
  std::vector<ApartObject> own_apart_;
  std::vector<BuiltObject> own_built_;
  std::vector<ApartObject>* apart_ = &own_apart_;
  std::vector<BuiltObject>* built_ = &own_built_;
  CBoolOutlines own_outlines_[2];
  CBoolOutlines* outlines_ = own_outlines_;
};

// The objects the operator builds apart from its sweep while the scope lasts (small clusters of
// rectangles in the merges) go to `objects`, for PolygonBuilder::BuildSeparated to place among the rest.
class ApartScope {
 public:
  ApartScope(BooleanEngine& engine, std::vector<ApartObject>* objects) : engine_(engine) {
    engine_.BuildApartInto(objects);
  }
  ~ApartScope() { engine_.BuildApartInto(nullptr); }
  ApartScope(const ApartScope&) = delete;
  ApartScope& operator=(const ApartScope&) = delete;

 private:
  BooleanEngine& engine_;
};

// The operator's post mode for one run, with the hole flag cleared; the mode in force before comes back
// afterwards (the other commands expect the default).
class PostModeScope {
 public:
  PostModeScope(BooleanEngine& engine, int mode) : engine_(engine), saved_(engine.PostMode()) {
    engine_.SetPostMode(mode);
    engine_.ResetHoleFound();
  }
  ~PostModeScope() { engine_.SetPostMode(saved_); }
  PostModeScope(const PostModeScope&) = delete;
  PostModeScope& operator=(const PostModeScope&) = delete;

 private:
  BooleanEngine& engine_;
  int saved_;
};
