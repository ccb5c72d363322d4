/*
 * Converts the cells of listed projects to an older release, either in place or into new folders
 * with a new project file beside the old one. RunSkarvel walks the list and gives each usable
 * project to a CProjectRun, whose Run loads it, locks its cells, converts them into prepared files
 * and commits those at the end. CellWork carries a cell through these steps. A failure while
 * folders and files are being prepared goes through Undo. The progress position is shared by the
 * projects, so the bar runs on from one to the next.
 */
#include "translators/release/release_project.h"

#include <filesystem>
#include <memory>

#include "converter/core/hierarchy.h"
#include "converter/core/layer_map.h"
#include "converter/core/model.h"
#include "converter/core/project_files.h"
#include "converter/core/run_context.h"
#include "formats/project_file.h"
#include "platform/base/atomic_write.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/lock_file.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "translators/release/release_cell.h"

namespace translators::release {

// The order is tied to ReleaseForVersionEntry, which takes an index into this array: 0 gives 5000,
// 1 gives 4000 and 2 gives 3000.
const char* const kVersionEntries[3] = {"Kelvor Pro 2009/2011/2013/2015/2017", "Kelvor Pro 2004/2005/2007",
                                        "Kelvor Pro 2003"};

// An entry other than 1 or 2, a negative one included, gives 5000.
int32_t ReleaseForVersionEntry(int entry) {
  switch (entry) {
    case 1: return kRelease4000;
    case 2: return kRelease3000;
    default: return kRelease5000;
  }
}

namespace {

void Message(const std::string& text) { platform::ShowMessageBox(text, kSkarvelCaption); }

// The converter's project reading and technology table, with every error and warning as a box.
class CReleaseRunContext : public converter::CRunContext {
 protected:
  // Lines that start with one of the two prefixes are shown without it: "[Error] no cell" becomes
  // a box saying "no cell". Other lines are dropped.
  void WriteLine(std::string_view text) override {
    for (std::string_view prefix : {"[Error] ", "[Warning] "})
      if (text.substr(0, prefix.size()) == prefix) Message(std::string(text.substr(prefix.size())));
  }
};

struct CellWork {
  // Points into the run's database and is not owned here.
  converter::CellRecord* cell = nullptr;
  std::string input;   // the cell file read
  std::string folder;  // the output folder, as the project file will list it
  // Set when MakeFolders gave the cell a new folder. Undo goes by this flag, so folders the
  // project already had are left in place.
  bool made_folder = false;
  std::unique_ptr<platform::CAtomicFile> file;
};

// Unlocks when destroyed, so every way out of the run lets go of the lock. created tells Unlock
// whether the lock file was missing before this run.
struct Lock {
  platform::CLockFile lock;
  bool created = false;
  ~Lock() { lock.Unlock(created); }
};

// Keeps the line's own ending, so a file with "\r\n" stays that way, and a last line without a
// line end does not gain one.
std::string LineEnd(std::string_view line) {
  if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") return "\r\n";
  return line.empty() || line.back() != '\n' ? "" : "\n";
}

// A run of blanks counts as one separator, and a blank line gives no words.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
    size_t start = i;
    while (i < line.size() && !(line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// The old project text with each converted CELL line naming its output folder; every other line kept.
std::string RewriteProjectText(std::string_view old, std::vector<CellWork>& cells) {
  std::string out;
  out.reserve(old.size() + 64);
  // A cell is used for one line. When two cells share a name, the first matching line takes the
  // first cell's folder and the second line the second's.
  std::vector<bool> done(cells.size(), false);
  bool common = false;
  size_t at = 0;
  while (at < old.size()) {
    size_t end = old.find('\n', at);
    end = end == std::string_view::npos ? old.size() : end + 1;
    const std::string_view line = old.substr(at, end - at);
    at = end;
    // A line starting with '[' opens or ends the section, judged by its first seven characters, so
    // CELL lines in other sections are copied through.
    if (!line.empty() && line[0] == '[') common = line.substr(0, 7) == "[COMMON";
    std::vector<std::string> w = common && line[0] != '#' ? SplitWords(line) : std::vector<std::string>();
    if (w.size() >= 3 && platform::EqualsNoCase(w[0], "CELL")) {
      // Quotes are stripped before the comparison, so a quoted name in the file matches the bare
      // name in the cell record.
      std::erase(w[1], '"');
      std::erase(w[2], '"');
      bool replaced = false;
      for (size_t i = 0; i < cells.size() && !replaced; ++i) {
        if (done[i] || cells[i].cell->name != w[1]) continue;
        done[i] = replaced = true;
        out += "CELL\t" + cells[i].cell->name + "\t" + cells[i].folder + LineEnd(line);
      }
      // A CELL line that matches no unused cell falls through and is copied as it stands.
      if (replaced) continue;
    }
    out += line;
  }
  return out;
}

// Converts one project and is good for a single Run, since cells_ and locks_ are appended to and
// not reset. The locks last until the object is destroyed, past the commits and any Undo.
class CProjectRun {
 public:
  CProjectRun(const std::string& path, const ReleaseSettings& settings, const ReleaseProgress& progress,
              int64_t* position)
      : path_(path), settings_(settings), progress_(progress), position_(position) {}

  bool Run() {
    run_.Values().work_folder = platform::PathFolderOrDot(path_);
    converter::ProjectReadOptions quiet;
    // Warnings raised while loading would open boxes through CReleaseRunContext, so these are
    // switched off.
    quiet.warn_missing_sections = false;
    quiet.warn_nested_library_lines = false;
    quiet.announce_libraries = false;
    if (!converter::LoadProjectLibraries(run_, db_, path_, quiet)) return false;
    project_ = db_.Project();
    root_ = run_.ResolvePath(project_->folder);
    for (const auto& c : project_->cells) {
      CellWork w;
      w.cell = c.get();
      // Resolved now, because MakeFolders changes the cell's folder later: input goes on naming
      // the old file while folder names the new place.
      w.input = run_.ResolvePath(converter::CCellDatabase::CellFilePath(project_, *c));
      w.folder = c->folder;
      cells_.push_back(std::move(w));
    }
    // Gives each cell an equal share of the bar: 4 listed projects and 25 cells make a step of a
    // hundredth of kProgressMax. The lower bound of 1 and the test for no cells keep the divisions
    // from dividing by zero, and a very large product still gives a step of 1.
    const int64_t listed = settings_.listed_projects < 1 ? 1 : settings_.listed_projects;
    const int64_t count = int64_t(cells_.size());
    step_ = count == 0 ? 0 : (listed * count >= kProgressMax ? 1 : kProgressMax / listed / count);
    // A failure here or in the layer map returns plain false: no folder or output file has been
    // made yet, and the locks go with the object.
    if (!LockCells()) return false;
    if (!converter::ReadTechLayerMap(run_, project_->tech_path, &table_)) return false;
    if (!settings_.overwrite && !MakeFolders()) return Undo();
    // All cells and the project file are prepared before the first Commit, so a cell that cannot
    // be converted is found before a target is replaced.
    for (CellWork& w : cells_)
      if (!ConvertCell(&w)) return Undo();
    if (!PrepareProjectFile()) return Undo();
    for (CellWork& w : cells_) {
      if (!w.file->Commit()) {
        Message(platform::StrFormat("unable to open the %s layout file.", w.file->Target().c_str()));
        Message(w.file->Error());
        return Undo();
      }
    }
    // project_file_ is set in overwrite mode alone; otherwise PrepareProjectFile has already
    // created the new file. It is committed after the cells it lists.
    if (project_file_ && !project_file_->Commit()) {
      Message(platform::StrFormat("unable to write the %s library", project_->file_name.c_str()));
      return false;
    }
    committed_ = true;
    return true;
  }

 private:
  // Takes a lock beside each cell file before ConvertCell reads it. At the first refusal the run
  // ends, and the locks already taken are released with the object.
  bool LockCells() {
    for (const CellWork& w : cells_) {
      const std::string lock = platform::JoinPath(platform::PathFolder(w.input), "layout.lck");
      auto l = std::make_unique<Lock>();
      // Asked before TryLock: afterwards a lock file made by this run could not be told from one
      // that was there.
      l->created = platform::GetPathKind(lock, false) == platform::PathKind::kMissing;
      switch (l->lock.TryLock(lock)) {
        case platform::LockResult::kLocked:
          locks_.push_back(std::move(l));
          continue;
        case platform::LockResult::kHeldByOther:
          // The file belongs to the other holder, so Unlock must not be told that this run created
          // it.
          l->created = false;
          Message(platform::StrFormat("the %s cell is being edited: its lock is held.", w.cell->name.c_str()));
          return false;
        case platform::LockResult::kCannotCreate:
          l->created = false;
          Message(platform::StrFormat("unable to lock the %s cell : %s", w.cell->name.c_str(),
                                      l->lock.Error().c_str()));
          return false;
      }
    }
    return true;
  }

  bool MakeFolders() {
    // MakeCellDirectoryName puts new folders into the cell records; comparing with the old values
    // shows which cells got one.
    std::vector<std::string> before;
    for (const CellWork& w : cells_) before.push_back(w.cell->folder);
    const bool ok = converter::MakeCellDirectoryName(run_, db_, project_);
    // Recorded before ok is looked at, so that Undo still finds the folders made ahead of a
    // partial failure.
    for (size_t i = 0; i < cells_.size(); ++i) {
      CellWork& w = cells_[i];
      w.made_folder = w.cell->folder != before[i];
      w.folder = w.cell->folder;
    }
    if (!ok) return false;
    // The new names are checked against the project's root before ConvertCell writes beneath them.
    for (const CellWork& w : cells_) {
      std::string error;
      if (!formats::project_file::CheckCellFolder(root_, w.folder, &error)) {
        Message(error);
        return false;
      }
    }
    return true;
  }

  // Takes a cell as far as a prepared file, kept in w->file until Run commits it. The encoded
  // bytes are read back and compared before the output file is opened. table_ serves all cells of
  // the project, so a layer added by one cell keeps its index for the next.
  bool ConvertCell(CellWork* w) {
    std::string bytes;
    if (!platform::ReadWholeFile(w->input, &bytes)) return false;
    ReleaseCell cell;
    std::string error;
    if (!ReadReleaseCell(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), settings_.target_release,
                         &table_, &cell, &error)) {
      if (!error.empty()) Message(error);
      Message("fail to read VANTRIX file");
      return false;
    }
    std::string out;
    if (!WriteReleaseCell(cell, table_, settings_.target_release, &out, &error) ||
        !VerifyReleaseCell(out, cell, table_, &error)) {
      Message(error);
      Message(platform::StrFormat("unable to write the %s layout file.", w->input.c_str()));
      return false;
    }
    // Just the encoded output is needed from here on. shrink_to_fit follows because clear alone
    // may keep the memory.
    bytes.clear();
    bytes.shrink_to_fit();
    cell.Clear();
    const std::string target = platform::JoinPath(root_, platform::NormalizeSeparators(w->folder), "layout.1");
    platform::AtomicWriteOptions options;
    // In overwrite mode the target lies in the cell's existing folder, so the old content is kept
    // beside it as layout.old; a newly made folder has none to keep.
    if (settings_.overwrite) options.backup_path = platform::JoinPath(platform::PathFolder(target), "layout.old");
    w->file = std::make_unique<platform::CAtomicFile>();
    if (!w->file->Open(target, options) || !w->file->Write(out) || !w->file->Prepare()) {
      Message(platform::StrFormat("unable to open the %s layout file.", target.c_str()));
      Message(w->file->Error());
      return false;
    }
    *position_ = std::min(kProgressMax, *position_ + step_);
    if (progress_.set_position) progress_.set_position(*position_);
    return true;
  }

  bool PrepareProjectFile() {
    const std::string path = converter::LibraryFilePath(run_, *project_);
    std::string old;
    if (!platform::ReadWholeFile(path, &old)) {
      Message(platform::StrFormat("unable to write the %s library", project_->file_name.c_str()));
      return false;
    }
    const std::string text = RewriteProjectText(old, cells_);
    if (settings_.overwrite) {
      project_file_ = std::make_unique<platform::CAtomicFile>();
      if (project_file_->Open(path) && project_file_->Write(text) && project_file_->Prepare()) return true;
      Message(project_file_->Error());
      Message(platform::StrFormat("unable to write the %s library", project_->file_name.c_str()));
      return false;
    }
    // Beside the old file, under the first free "<stem>_NN.prj", created exclusively.
    std::string stem = project_->file_name;
    // Cut at the last dot, so "a.b.prj" gives the stem "a.b".
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem.resize(dot);
    // The number is written as two hex digits: 10 gives "_0a", and the last of the 255 tries is
    // "_ff". If "_01" is taken, kExists moves on to "_02".
    for (int n = 1; n <= 0xff; ++n) {
      const std::string name = platform::JoinPath(root_, stem + platform::StrFormat("_%02x.prj", n));
      std::string error;
      switch (platform::WriteNewFile(name, text, &error)) {
        case platform::CreateResult::kCreated:
          // Kept for Undo, because this file is on disk before the cells are committed.
          new_project_file_ = name;
          return true;
        case platform::CreateResult::kExists:
          continue;
        case platform::CreateResult::kError:
          Message(error);
          Message(platform::StrFormat("unable to write the %s library", project_->file_name.c_str()));
          return false;
      }
    }
    Message(platform::StrFormat("unable to write the %s library", project_->file_name.c_str()));
    return false;
  }

  // Puts the project back as it was before the run.
  bool Undo() {
    // Can be reached with cells that were not yet converted, hence the tests for files that were
    // never opened. The function returns false so that a failing step can end in "return Undo()".
    for (CellWork& w : cells_)
      if (w.file) w.file->Abandon();
    if (project_file_) project_file_->Abandon();
    if (!new_project_file_.empty()) platform::RemoveFile(new_project_file_);
    for (const CellWork& w : cells_)
      if (w.made_folder) platform::RemoveFolderTree(root_, platform::JoinPath(root_, w.folder));
    return false;
  }

  std::string path_;
  ReleaseSettings settings_;
  // Held by reference, so the caller's object has to outlive the run.
  const ReleaseProgress& progress_;
  // Must not be null; ConvertProjectLayouts puts in a local variable when the caller passes none.
  int64_t* position_;
  CReleaseRunContext run_;
  converter::CCellDatabase db_;
  converter::LibraryRecord* project_ = nullptr;
  converter::CLayerTable table_;
  std::string root_;
  std::vector<CellWork> cells_;
  // Held by pointer, so that a growing vector moves the pointers and not the Lock objects, whose
  // destructor unlocks.
  std::vector<std::unique_ptr<Lock>> locks_;
  std::unique_ptr<platform::CAtomicFile> project_file_;
  std::string new_project_file_;
  int64_t step_ = 0;
  bool committed_ = false;
};

}  // namespace

bool ConvertProjectLayouts(const std::string& project_path, const ReleaseSettings& settings,
                           const ReleaseProgress& progress, int64_t* position) {
  int64_t ignored = 0;
  CProjectRun run(project_path, settings, progress, position ? position : &ignored);
  return run.Run();
}

// Appends to projects without clearing it and skips blank lines. False can also mean that reading
// broke off, with the earlier lines already appended.
bool ReadProjectList(const std::string& list_path, std::vector<std::string>* projects) {
  platform::CLineReader reader;
  if (!reader.Open(list_path)) return false;
  // Each project runs against its own folder: a relative line is made absolute here, against the list
  // file's folder taken from the process's working folder when the list path is relative itself.
  std::string folder = platform::PathFolderOrDot(list_path);
  // With the process in /w and the list at lists/all.txt, the folder becomes /w/lists, and the
  // line chip/top.prj becomes /w/lists/chip/top.prj.
  if (!platform::IsAbsolutePath(folder)) {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (!ec) folder = platform::MakeAbsolutePath(here.string(), folder);
  }
  std::string line;
  while (reader.ReadLine(&line)) {
    size_t start = line.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) continue;
    size_t end = line.find_last_not_of(" \t\r");
    std::string path = platform::NormalizeSeparators(std::string_view(line).substr(start, end + 1 - start));
    if (!platform::IsAbsolutePath(path)) path = platform::JoinPath(folder, path);
    projects->push_back(std::move(path));
  }
  return !reader.Failed();
}

// A regular file returns true without a box. The other texts hold one %s, filled with the path
// below.
bool CheckProjectPath(const std::string& path) {
  const char* text = nullptr;
  switch (platform::GetPathKind(path)) {
    case platform::PathKind::kFile: return true;
    case platform::PathKind::kMissing: text = "'%s' file doesn't exist.\n Cannot open the project file."; break;
    case platform::PathKind::kFolder: text = "'%s' file is direcotry.\n Cannot open the project file."; break;
    case platform::PathKind::kOther: text = "'%s' file is special file.\n Cannot open the project file."; break;
  }
  platform::ShowMessageBox(platform::StrFormat(text, path.c_str()), "Skarvel 2011", platform::MessageIcon::kStop);
  return false;
}

// False means that the list could not be read. A project that fails gets a box and the next one is
// tried, so converted, not the return value, tells how many succeeded.
bool RunSkarvel(const std::string& list_path, int32_t target_release, bool overwrite, const ReleaseProgress& progress,
                int* converted) {
  if (converted) *converted = 0;
  std::vector<std::string> projects;
  if (!ReadProjectList(list_path, &projects)) {
    Message("This file doesn't exist. Cannot open the project list file.");
    return false;
  }
  if (progress.set_status) progress.set_status("Ready");
  ReleaseSettings settings;
  settings.target_release = target_release;
  settings.overwrite = overwrite;
  // Counts the listed paths, also those CheckProjectPath refuses, so a project's share of the bar
  // does not depend on the others being usable.
  settings.listed_projects = int(projects.size());
  int64_t position = 0;
  for (const std::string& p : projects) {
    if (!CheckProjectPath(p)) continue;
    if (progress.set_status) progress.set_status(p);
    if (ConvertProjectLayouts(p, settings, progress, &position)) {
      if (converted) ++*converted;
    } else {
      Message(platform::StrFormat("Fail to convert '%s' file.", p.c_str()));
    }
  }
  // Step sizes are rounded down and skipped or failed projects add less than their share, so the
  // bar is set to its end outright.
  if (progress.set_position) progress.set_position(kProgressMax);
  if (progress.set_status) progress.set_status("Completed");
  return true;
}

}  // namespace translators::release
