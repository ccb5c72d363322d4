#pragma once
// The real-time check's errors of each open cell document: the list the last result left (none before
// the first result, while a result is being merged and when the last result found nothing), its current
// error, stepping through it, centring the view on one, and following the cell's origin. All of it runs
// on the user-interface thread; a document's list goes when the document does.

#include <cstdint>
#include <functional>
#include <memory>

#include "editor/document/rt_drc_errors.h"

class CCellDoc;

// What the lists need of the main frame.
struct RtDrcDocHooks {
  // Fills the Real Time DRC dialog's error tree from the list (empties it for null) when it is open.
  std::function<void(CCellDoc* doc, const RtDrcErrorList* list)> fill_tree;
  // The checker's label size, or a negative value when there is no checker.
  std::function<double()> label_size;
};
RtDrcDocHooks& CurrentRtDrcDocHooks();

// The document's list, or null.
RtDrcErrorList* GetRealTimeDrcErrors(const CCellDoc* doc);
// Takes the new list (an empty one is dropped); the current error goes back to none.
void SetRealTimeDrcErrors(CCellDoc* doc, std::unique_ptr<RtDrcErrorList> list);
// Hands the list over and keeps none.
std::unique_ptr<RtDrcErrorList> TakeRealTimeDrcErrors(CCellDoc* doc);
int GetCurrentRealTimeDrcError(const CCellDoc* doc);
// Lays out every label not laid out yet: its box at `font_magnification`, drawn at `label_size`.
void LayOutRealTimeDrcLabels(CCellDoc* doc, double font_magnification, double label_size);
// Every label drawn at `label_size`.
void SetRealTimeDrcLabelSize(CCellDoc* doc, double label_size);
// 1 when the list has errors: all shown (hidden), none current, the view redrawn.
int ShowAllRealTimeDrcErrors(CCellDoc* doc);
int HideAllRealTimeDrcErrors(CCellDoc* doc);
// 1 when the list has errors: only the next (previous) one shown, wrapping, the view centred on it.
int NextRealTimeDrcError(CCellDoc* doc);
int PreviousRealTimeDrcError(CCellDoc* doc);
// Only error n shown and current (false when there is none with a message); centred on it with `scroll`.
bool SelectRealTimeDrcError(CCellDoc* doc, int n, bool scroll);
// Centres the view on error n's message, zoom kept; nothing for an error without one.
void CenterOnRealTimeDrcError(CCellDoc* doc, int n);
// The dialog's tree from the list (emptied for null).
void FillErrorTree(CCellDoc* doc, const RtDrcErrorList* list);
// Drops the list and empties the dialog's tree.
void FreeRealTimeDrcErrors(CCellDoc* doc);
// The edit cell's objects moved by (-dx, -dy): the markers and labels follow (only with a checker).
void MoveRealTimeDrcErrors(CCellDoc* doc, int32_t dx, int32_t dy);
// The document is going.
void ForgetRealTimeDrcErrors(CCellDoc* doc);
