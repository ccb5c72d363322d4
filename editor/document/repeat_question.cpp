/*
 * Decides whether a repeat records its undo information, and asks the user only when the number of
 * copies is large.
 */
#include "editor/document/repeat_question.h"

#include <algorithm>
#include <limits>

#include "platform/base/prompts.h"
#include "platform/base/text.h"

RepeatRecording AskRepeatRecording(int64_t copies) {
  if (copies <= 10000) return RepeatRecording::kRecord;
  // The count is capped at the int32 maximum because the text prints it as an int.
  const int answer = platform::ShowMessageBox(
      platform::StrFormat("Creating %d instances.\n\nRecording UNDO information for this operation can consume \n"
                          "large amount of memory and running time.\n\nDo you want to temporarily disable UNDO "
                          "information recording? ",
                          int(std::min<int64_t>(copies, std::numeric_limits<int32_t>::max()))),
      "", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNoCancel);
  if (answer == platform::IDCANCEL) return RepeatRecording::kCancel;
  // Only a Yes gives up the recording; an answer other than Yes or Cancel keeps it.
  return answer == platform::IDYES ? RepeatRecording::kSkip : RepeatRecording::kRecord;
}
