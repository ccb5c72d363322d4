#pragma once
// How a job's new errors and the errors a window showed before it come together. The old errors of
// changed objects go (an error names an object when one of its names, up to the first "_" or "[" after
// the first character, is the object's id text "_%d"); so do the old errors all of whose shapes the job
// re-checked, since the job found them again if they still exist. What is left of the old list follows
// the new errors in its order.

#include <string>
#include <vector>

#include "editor/document/rt_drc_errors.h"

// The key of a shape name: its text before the first "_" or "[" found from its second character on.
std::string_view RtDrcNameKey(std::string_view name);

// The merged list: `fresh` followed by what remains of `previous`. `ids` are the changed objects' id
// texts, `names` the names of every shape of the job.
std::vector<RtDrcError> MergePreviousErrors(std::vector<RtDrcError> previous, const std::vector<std::string>& ids,
                                            const std::vector<std::string>& names, std::vector<RtDrcError> fresh);
