#pragma once
// The question a large repeat asks before it makes its copies: recording the undo information of more
// than 10,000 new objects can take much memory and time, so the user may switch it off for this run.

#include <cstdint>

enum class RepeatRecording { kRecord, kSkip, kCancel };

// kRecord without asking for `copies` up to 10,000; above, the Yes/No/Cancel question ("Yes" skips the
// recording).
RepeatRecording AskRepeatRecording(int64_t copies);
