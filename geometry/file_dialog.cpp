/*
 * Fills an open-file request, hands it to the platform's prompt and turns a missing answer into
 * empty text.
 */
#include "geometry/file_dialog.h"

#include <optional>

#include "platform/base/prompts.h"

namespace {
// Shared by every call of the user-interface thread, never reset.
int g_filter_index = 1;
}  // namespace

std::string RunFileDialog(std::string_view title, std::string_view filter, std::string_view default_extension,
                          std::string_view initial_name) {
  platform::FileDialogRequest request;
  request.save = false;
  request.title = std::string(title);
  request.filter = std::string(filter);
  request.default_extension = std::string(default_extension);
  // A name that is too long is dropped, not shortened.
  if (!initial_name.empty() && initial_name.size() < 260) request.initial_name = std::string(initial_name);
  request.filter_index = g_filter_index;
  request.must_exist = true;
  int chosen = 0;
  std::optional<std::string> path = platform::Prompts().ChooseFile(request, &chosen);
  if (!path) return std::string();
  // A cancel has already returned, and an index of 0 leaves the remembered filter as it was.
  if (chosen > 0) g_filter_index = chosen;
  return *path;
}
