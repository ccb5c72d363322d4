#pragma once
// The main frame's side of the real-time check: the documents' queued edits go into the runner's
// pending change sets; at the end of the event, while no job is out, one job per view is cut from them
// on this thread (the shapes of the grown areas as the view shows them, each object once, extended by
// connected closure over the layers the program reads, up to kMaxJobShapes shapes); the worker's results
// come back here, are merged with the view's errors, laid out, listed and drawn, and the next jobs are
// cut.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/geo_types.h"

class CMainFrame;
class CRtDrcDlg;
struct RtDrcOptions;
class CCellDoc;
class CCellView;
class CRtDrcRunner;
struct CRtDrcJob;
struct CRtDrcResult;
struct CRtDrcShape;
struct RtDrcError;

// The dialog's tree from the list (emptied for null): the state "Start", the count of all errors, then
// in list order, up to the display limit when it is set, a root item per run of one message and an
// "Error point(x, y)" item per error with a message under it (at the top level when the message is
// empty and no root came before).
void FillRtDrcTree(CRtDrcDlg& dialog, const std::vector<RtDrcError>* list, const RtDrcOptions& options);

class CRtDrcJobs {
 public:
  static constexpr size_t kMaxJobShapes = 50000;

  explicit CRtDrcJobs(CMainFrame& frame) : frame_(frame) {}

  // A new runner hands its results to this frame.
  void Attach(CRtDrcRunner& runner);
  // The documents' reports while the runner runs (edit-cell coordinates); anything else is ignored.
  void QueueArea(CCellDoc* doc, const Rect& area);
  void QueueObject(CCellDoc* doc, int32_t id);
  void QueueMove(CCellDoc* doc, const Rect& from, const Rect& to);
  // Cuts the jobs now when no job is out (the posted call at the end of an event does this).
  void CutJobs();
  // A result back on this thread.
  void OnResult(const std::shared_ptr<CRtDrcResult>& result);

  // The shapes of the last job, and how many of them the closure added.
  size_t LastJobShapes() const { return last_shapes_; }
  size_t LastClosureShapes() const { return last_closure_; }

  // The shapes a job for `view` gathers over `areas`: each object once, then the connected closure over
  // the layers `reads` marks (shapes whose boxes meet a gathered one's box); false when it stopped at
  // `limit` shapes.
  static bool GatherShapes(CCellView& view, const std::vector<Rect>& areas, const bool* reads, size_t limit,
                           std::vector<CRtDrcShape>* out, size_t* closure);

 private:
  CCellView* FindView(uint64_t view_id) const;
  void ScheduleCut();

  CMainFrame& frame_;
  bool cut_posted_ = false;
  bool warning_open_ = false;
  uint64_t warned_generation_ = 0;  // the generation whose results exceed the limit since the warning
  size_t last_shapes_ = 0;
  size_t last_closure_ = 0;
};
