// Copying the open project into a fresh backup folder: the cell folders of its own cells with the files
// the suite writes there, the project-level result files, and optionally the technology with its
// stipple and rule files. Links are never followed and nothing outside the project is read as a cell
// folder; the technology file is rewritten to name the copied files.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/database/project_seams.h"
#include "formats/project_file.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace pf = formats::project_file;

namespace {

// The only file names copied from a cell folder; Listed compares them without regard to case, and
// a file with another name is skipped without a message. The size is spelled out, so adding a name
// means raising 19 as well. A size larger than the list would leave null pointers, which
// BackupFolder would then turn into strings.
constexpr std::array<const char*, 19> kCellFiles = {
    "layout.1",   "ruler.1",    "DRC.1",      "DRC_bin.1",  "lvs_bin.1", "match.1",   "TOP_p1.net",
    "TOP_p2.net", "TOP_r1.net", "TOP_r1.rep", "TOP_r2.net", "TOP_r2.rep", "ERC.1",    "ERC_bin.1",
    "coord.1",    "coord.tmp",  "devshape.1", "netshape.1", "EXTRACT.1"};

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (platform::EqualsNoCase(n, name)) return true;
  return false;
}

// Separators are normalized first, so a path written with either kind yields the part after the
// last one.
std::string FileNameOf(const std::string& path) {
  std::string folder, name;
  platform::SplitPath(platform::NormalizeSeparators(path), &folder, &name);
  return name;
}

// `path` made absolute against the project folder (the current folder is never changed for it).
std::string Absolute(const std::string& project_folder, const std::string& path) {
  // An empty path stays empty instead of becoming the project folder, so callers can still test
  // for "not set".
  const std::string p = platform::NormalizeSeparators(std::string(platform::TrimBlanks(path)));
  if (p.empty() || platform::IsAbsolutePath(p)) return p;
  return platform::MakeAbsolutePath(project_folder, p);
}

// substr clamps the length, so a line shorter than the prefix compares unequal and needs no size
// check.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// Works at two levels: on the project folder with cell_folder 0, then on each accepted cell folder
// with 1, where subfolders are skipped, so the recursion ends there. The first failure stops the
// copy, and what was copied before it stays in the destination.
bool CProject::BackupFolder(const std::string& source, const std::string& destination, int cell_folder) {
  std::vector<platform::FolderEntry> entries;
  std::string error;
  if (!platform::ListFolder(source, "*", &entries, &error)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cannot copy the file!\r\n%s\r\n", source.c_str());
    return false;
  }
  std::vector<std::string> files;
  if (cell_folder) {
    files.assign(kCellFiles.begin(), kCellFiles.end());
  } else {
    // The project file and the technology file are not in this list because BackupTechnology
    // writes them anew with adjusted paths.
    files = {"brenmo.log", base_name_ + ".ini", "BRENMO.REP", base_name_ + ".mlh", "BRENMO.sum", base_name_ + ".con",
             "drc.log",    "Verification.flt", "DRC.REP",  "lvs.log",          "DRC.sum",    "RESULT.GDS"};
  }
  for (const platform::FolderEntry& e : entries) {
    const std::string from = platform::JoinPath(source, e.name);
    const std::string to = platform::JoinPath(destination, e.name);
    if (e.kind == platform::PathKind::kFolder) {
      if (cell_folder) continue;  // only cell folders are copied, and they hold none
      bool is_cell = false;
      // A subfolder counts only when a non-placeholder cell of this project's own list names it
      // and the folder passes the check against the project folder. Other subfolders are passed
      // over without an error.
      for (CCell* c : cells_)
        if (c && !c->HasFlags(kCellPlaceholder) && platform::EqualsNoCase(c->GetFolder(), e.name) &&
            pf::CheckCellFolder(folder_, c->GetFolder(), nullptr)) {
          is_cell = true;
          break;
        }
      if (!is_cell) continue;
      // A creation error is tolerated when the folder exists anyway.
      if (platform::CreateFolder(to, &error) == platform::CreateResult::kError && !platform::FolderExists(to)) {
        platform::LogText(platform::kLogError, "ERROR>  Invalid Path!\r\n");
        return false;
      }
      if (!BackupFolder(from, to, 1)) return false;
      continue;
    }
    // Links and devices are not copied.
    if (e.kind != platform::PathKind::kFile || !Listed(files, e.name)) continue;
    if (!platform::CopyFile(from, to, true, &error)) {
      platform::LogMessage(platform::kLogError, "ERROR>  Cannot copy the file!\r\n%s\r\n", from.c_str());
      return false;
    }
  }
  return true;
}

bool CProject::Backup(const std::string& source, const std::string& destination, int cell_folder, int with_tech,
                      int with_verification) {
  // With a source, just that one folder is copied and no technology or project file is written.
  // Without one, the whole project is backed up and cell_folder is ignored.
  if (!source.empty()) return BackupFolder(source, destination, cell_folder);
  if (destination.empty()) return false;
  std::string error;
  if (!platform::CreateFolders(destination, &error)) {
    platform::LogText(platform::kLogError, "ERROR>  Invalid Path!\r\n");
    return false;
  }
  // The files go first and the project file is written near the end of BackupTechnology, so a
  // backup that fails earlier writes no project file.
  if (!BackupFolder(folder_, destination, 0)) return false;
  return BackupTechnology(destination, with_tech, with_verification);
}

bool CProject::BackupTechnology(const std::string& destination, int with_tech, int with_verification) {
  CDbTechnology* tech = DbTechnology();
  // Without a loaded technology the path comes from the project. It is absolute, so a backup that
  // does not copy the technology still refers to the original file from its new folder.
  const std::string tech_path = tech ? Absolute(folder_, tech->TechFilePath()) : GetTechFileFullPath();
  std::string tech_reference = tech_path;
  if (with_tech && tech) {
    // Both rule paths start absolute and become bare file names only when copied. Without
    // with_verification the rewritten technology file therefore points at the original rule files.
    std::string drc = Absolute(folder_, tech->DrcRulePath());
    std::string extraction = Absolute(folder_, tech->ExtractionRulePath());
    const std::string stipple = Absolute(folder_, tech->StippleFilePath());
    std::string error;
    if (with_verification) {
      bool missing_drc = false, missing_erc = false;
      // Returns false only when a copy fails. An unset rule is fine, and a missing file sets its
      // flag and keeps its absolute path, so the backup goes on with a warning. `failure` is a
      // format string taking one path.
      auto copy_rule = [&](std::string* rule, bool* missing, const char* failure) {
        if (rule->empty()) return true;
        if (!platform::FileExists(*rule)) {
          *missing = true;
          return true;
        }
        const std::string name = FileNameOf(*rule);
        if (!platform::CopyFile(*rule, platform::JoinPath(destination, name), true, &error)) {
          platform::LogMessage(platform::kLogError, failure, rule->c_str());
          return false;
        }
        *rule = name;
        return true;
      };
      if (!copy_rule(&drc, &missing_drc, "ERROR>  Cannot copy the DRC file!\r\n%s\r\n") ||
          !copy_rule(&extraction, &missing_erc, "ERROR>  Cannot copy the ERC file!\r\n%s\r\n"))
        return false;
      if (missing_drc || missing_erc) {
        const std::string what = std::string("Cannot find the ") +
                                 (missing_drc && missing_erc ? "DRC and ERC " : missing_drc ? "DRC " : "ERC ") + "file";
        platform::LogMessage(platform::kLogError, "WARNING>  %s! Please check the technology file!\r\n", what.c_str());
      }
    }
    const std::string stipple_name = FileNameOf(stipple);
    // Copied whether or not rule files were asked for. There is no exception for a missing file as
    // there is for the rules: a failed copy ends the backup.
    if (!stipple.empty() && !platform::CopyFile(stipple, platform::JoinPath(destination, stipple_name), true, &error)) {
      platform::LogMessage(platform::kLogError, "ERROR>  Cannot copy the the stipple file!\r\n%s\r\n", stipple.c_str());
      return false;
    }
    const std::string tech_name = FileNameOf(tech_path);
    if (!tech_path.empty()) {
      std::string text;
      if (!platform::ReadWholeFile(tech_path, &text)) {
        platform::LogMessage(platform::kLogError, "ERROR>  Cannot open the technology file!\r\n%s\r\n", tech_path.c_str());
        return false;
      }
      // Only the lines that name the copied files change: the stipple file line of its section and the
      // two rule keys; blank lines, comments and other keys stay.
      std::string out;
      enum { kNone, kStipple, kRule } section = kNone;
      size_t at = 0;
      while (at < text.size()) {
        // A last line without a newline ends at the text size. For "a\nb" the lines end at 1 and
        // 3, `at` becomes 2 and then 4, and the loop stops. The output is "a\nb\n", and CRLF
        // endings become LF.
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // This is a view into `line`, so it must not be read once `line` has been assigned below.
        const std::string_view trimmed = platform::TrimBlanks(line);
        if (StartsWith(trimmed, "%")) {
          // Headers are matched by their ending, and any other "%" line closes the current
          // section, so rule keys outside a rule section stay untouched.
          section = EndsWith(trimmed, "stipple_file") ? kStipple : EndsWith(trimmed, "rule") ? kRule : kNone;
        } else if (!trimmed.empty() && !StartsWith(trimmed, "#")) {
          if (section == kStipple) {
            line = stipple_name;
            section = kNone;  // one stipple file per section
          } else if (section == kRule && StartsWith(trimmed, "EXTRACTION_RULE")) {
            // The value is the bare name of a copied rule, or the absolute path of one that was
            // not copied.
            line = "EXTRACTION_RULE\t\t" + extraction;
          } else if (section == kRule && StartsWith(trimmed, "DRC_RULE")) {
            line = "DRC_RULE\t\t" + drc;
          }
        }
        out += line;
        out += '\n';
      }
      if (!platform::AtomicWriteFile(platform::JoinPath(destination, tech_name), out, &error)) {
        platform::LogMessage(platform::kLogError, "ERROR>  Cannot write the technology file!\r\n%s\\%s\r\n",
                             destination.c_str(), tech_name.c_str());
        return false;
      }
    }
    // A bare name resolves against the project folder, so the backup uses its own copy of the
    // technology.
    tech_reference = tech_name;
  }

  pf::ProjectFileData data;
  data.other_lines = other_lines_;
  data.tech_file = tech_reference;
  for (CProject* lib : libraries_) {
    if (!lib) return false;
    platform::FileInfo info;
    platform::GetFileInfo(lib->GetFullPath(), &info);
    // Libraries are not copied; the backup refers to them by full path. The time is cut from
    // nanoseconds to whole seconds: 5,900,000,000 becomes 5.
    data.libraries.push_back({lib->library_number_, lib->GetFullPath(), true, info.mtime_ns / 1000000000});
  }
  for (CCell* c : cells_) {
    if (!c) return false;
    // Placeholders have no files of their own, so they get no line.
    if (!c->HasFlags(kCellPlaceholder)) data.cells.push_back({c->GetName(), c->GetFolder()});
  }
  std::string text, error;
  const std::string prj = platform::JoinPath(destination, file_name_);
  // The text is formatted completely before anything is written, and either step leaves its reason
  // in `error`.
  if (!pf::FormatProjectFile(data, pf::FormatOptions(), &text, &error) || !platform::AtomicWriteFile(prj, text, &error)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Failed to write the project file: %s\r\n", error.c_str());
    return false;
  }
  // The mark is set last, once the file has its content, so the backup of a read-only project has
  // a read-only project file too.
  if (read_only_ && !platform::SetReadOnly(prj, true)) return false;
  return true;
}
