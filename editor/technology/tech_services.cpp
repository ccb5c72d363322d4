/*
 * Connects the technology code to the platform layer: option presets, paths under the home
 * directory, whole-file reading and writing, plug-in listing and loading, and the dialog for a
 * missing file. The options decide the home directory, and the data file and hatch folder paths
 * are both built from that one lookup. The functions keep no state between calls. Failures come
 * back as false, null or an empty optional, and error text is stored only where the caller passed
 * a pointer for it.
 */
#include "editor/technology/tech_services.h"

#include <filesystem>
#include <new>

#include "platform/base/atomic_write.h"
#include "platform/base/dynamic_library.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"

// An empty `home` is allowed: TechHomeDirectory then looks the directory up under the `home_key`
// set here.
TecOptions TecOptions::TechnologyEditor(const std::string& home) {
  TecOptions o;
  o.map_path_is_next_data_line = true;
  o.default_map_without_prompt = true;
  o.old_colors_index_default_table = true;
  o.full_colormap_index_range = true;
  o.missing_list_reads_none = true;
  o.reader_messages_as_boxes = true;
  o.short_stipple_lines = true;
  o.fill_style_box_no_write = true;
  o.temp_change_refuses_saves = false;
  o.paths_as_read = true;
  o.priority_from_order = true;
  o.confirmed_system_slots = true;
  o.failure_box_blank_for_save_as = true;
  o.home_key = platform::kTechEditorHomeKey;
  o.home = home;
  return o;
}

// Sets neither `home` nor `home_key`, so both keep the defaults of TecOptions, as do the reader
// settings that TechnologyEditor switches on.
TecOptions TecOptions::BuiltInTechnologyEditor() {
  TecOptions o;
  o.temp_change_refuses_saves = false;
  o.priority_from_order = true;
  o.confirmed_system_slots = true;
  o.failure_box_blank_for_save_as = true;
  o.report_update = false;
  return o;
}

// An explicit home wins over the lookup by key, which is repeated on each call.
std::string TechHomeDirectory(const TecOptions& options) {
  if (!options.home.empty()) return options.home;
  return platform::GetHomeDirectory(options.home_key);
}

std::string TechDataFile(std::string_view name, const TecOptions& options) {
  return platform::GetDataFilePath(TechHomeDirectory(options), name);
}

std::string TechHatchFolder(const TecOptions& options) {
  return platform::JoinPath(TechHomeDirectory(options), "bin", "hatches");
}

// The profile is read afresh on each call; the default of 0 means off, and any other number means
// on.
bool TechTempChangeEnabled() {
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, kTechProfileKey);
  return profile.GetInt("TempTechChange", "ChangeEnable", 0) != 0;
}

std::string TechAbsoluteFolder(const std::string& path) {
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(platform::NormalizeSeparators(path), ec).string();
  // When no absolute path can be formed, the folder is taken from the path as given, with only its
  // separators normalized.
  if (ec) absolute = platform::NormalizeSeparators(path);
  std::string folder = platform::PathFolder(absolute);
  // Callers can append a file name directly; the test keeps a folder that already ends in "/" from
  // getting a second one.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool TechFileExists(const std::string& path) { return platform::FileExists(path); }

// A failed open leaves `lines` untouched; after that the old contents are gone.
bool TechReadLines(const std::string& path, std::vector<std::string>* lines) {
  platform::CLineReader reader;
  if (!reader.Open(path)) return false;
  lines->clear();
  std::string line;
  try {
    while (reader.ReadLine(&line)) lines->push_back(line);
  } catch (const std::bad_alloc&) {
    lines->clear();
    return false;  // refused like any unreadable file
  }
  // The loop also ends on a read error, which only this check tells from the end of the file. The
  // lines read before the error stay in the list, so test the result before using them.
  return !reader.Failed();
}

bool TechWriteFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string* error) {
  // Every file is written and flushed to its temporary before the first rename.
  std::vector<platform::CAtomicFile> open(files.size());
  // A failure in this loop returns before any target has been replaced.
  for (size_t i = 0; i < files.size(); ++i) {
    if (!open[i].Open(files[i].first) || !open[i].Write(files[i].second)) {
      if (error) *error = open[i].Error();
      return false;  // the destructors abandon every temporary
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!open[i].Commit()) {
      if (error) *error = open[i].Error();
      return false;
    }
  }
  return true;
}

// Gives bare file names without the folder, and skips directories that happen to end in ".so". A
// folder with no match yields true and an empty list.
bool TechListPlugins(const std::string& folder, std::vector<std::string>* names) {
  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(folder, "*.so", &entries)) return false;
  names->clear();
  for (const platform::FolderEntry& e : entries)
    if (e.kind == platform::PathKind::kFile) names->push_back(e.name);
  return true;
}

CTechLibrary* CTechLibrary::Open(const std::string& path, std::string* error) {
  auto* library = new platform::CDynamicLibrary;
  if (!library->Load(path)) {
    if (error) *error = library->Error();
    delete library;
    return nullptr;
  }
  // The new object takes over the loaded library and deletes it in its destructor; the caller owns
  // the object.
  return new CTechLibrary(library);
}

CTechLibrary::~CTechLibrary() { delete static_cast<platform::CDynamicLibrary*>(impl_); }

void* CTechLibrary::Symbol(const char* name) const {
  return static_cast<platform::CDynamicLibrary*>(impl_)->Symbol(name);
}

// The file chooser opens only after OK; any other answer returns an empty optional.
std::optional<std::string> TechBrowseForMissing(const std::string& text, const char* caption, const char* title,
                                                const char* extension, const char* filter,
                                                const std::string& folder) {
  int answer = platform::ShowMessageBox(text, caption, platform::MessageIcon::kQuestion,
                                        platform::MessageButtons::kOkCancel);
  if (answer != platform::IDOK) return std::nullopt;
  platform::FileDialogRequest request;
  request.title = title;
  request.default_extension = extension;
  request.filter = filter;
  request.initial_folder = folder;
  return platform::Prompts().ChooseFile(request);
}
