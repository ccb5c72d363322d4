/*
 * Finds cells whose layout file carries an old release number and rewrites them after asking the
 * user once for the whole batch. ConvertOldCells gathers the old cells, using file facts already
 * held by a cell before it opens a file, then passes each to ConvertOldCell. That one loads
 * through a temporary cell and replaces the file atomically, so the cell object passed in keeps
 * its contents and loses only its file facts. Progress goes through one global pointer, which may
 * be null.
 */
#include "editor/database/old_cells.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/db_frame_seams.h"
#include "editor/database/project.h"
#include "formats/big_endian.h"
#include "formats/project_file.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {
COldCellProgress* g_progress = nullptr;
}

COldCellProgress* OldCellProgress() { return g_progress; }
// Hands back the previous receiver so that the caller can restore it; nothing here deletes either
// one.
COldCellProgress* SetOldCellProgress(COldCellProgress* progress) { return std::exchange(g_progress, progress); }

int IsOldLayoutData(const std::string& path) { return IsOldRelease(ReadLayoutRelease(path)); }

int32_t ReadLayoutRelease(const std::string& path) {
  if (path.empty()) return 0;
  const int fd = platform::OpenRegularFile(path, nullptr);
  if (fd < 0) return 0;
  unsigned char b[6];
  size_t got = 0;
  while (got < sizeof b) {
    // A read may return fewer bytes than asked, so the loop resumes at 4 + got. End of file and
    // errors both stop it: a 9-byte file leaves got at 5, which answers 0.
    const ssize_t n = ::pread(fd, b + got, sizeof b - got, off_t(4 + got));
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  if (got < sizeof b) return 0;
  if (b[0] != 0 || b[1] != 3) return 0;
  // Big-endian: the bytes 00 00 07 D0 give 7 x 256 + 208 = 2000.
  return int32_t(uint32_t(b[2]) << 24 | uint32_t(b[3]) << 16 | uint32_t(b[4]) << 8 | b[5]);
}

int ConvertOldCell(CCell* cell) {
  if (!cell) return 0;
  platform::LogMessage(platform::kLogWarning, "Convert To 3.0>  %s\r\n", cell->GetName().c_str());
  CCell scratch;
  scratch.SetName(cell->GetName());
  scratch.SetProject(cell->GetProject());
  scratch.SetFolder(cell->GetFolder());
  if (!scratch.LoadFile()) return 0;  // reported by the reader; the file is left alone
  const std::string path = cell->GetFilePath();
  CProject* project = cell->GetProject();
  const CLayerNames* layers = project ? project->GetLayerNames() : nullptr;
  platform::AtomicWriteOptions options;
  options.backup_path = path + kOldCellBackupSuffix;
  platform::CAtomicFile file;
  std::string error;
  bool ok = file.Open(path, options);
  if (ok) {
    formats::CAtomicFileSink sink(&file);
    // Commit runs only after a complete write, so a failed write never replaces the file.
    ok = WriteCellBytes(scratch, layers, &sink, &error) && file.Commit();
  }
  // Done before the result is tested, so a failed conversion drops the remembered facts too.
  cell->SetFileFacts({});  // the file changed (or may have)
  if (!ok) {
    // The writer's own message wins; a failed open or commit leaves it empty, and the file's error
    // is used.
    if (error.empty()) error = file.Error();
    platform::LogMessage(platform::kLogError, "ERROR>  Failed to convert the cell '%s': %s\r\n",
                         cell->GetName().c_str(), error.c_str());
    return 0;
  }
  return 1;
}

// Answers 0 only when the user cancels. No, nothing to convert, and cells that failed to convert
// all give 1.
int ConvertOldCells(const CItemArray<CCell*>& cells) {
  if (cells.GetSize() == 0) return 1;
  std::vector<CCell*> old;
  {
    platform::WaitCursor wait;
    CDbShell* shell = DbShell();
    // Many cells: each project folder is listed once, so a cell whose folder is not there costs no
    // failed open (a new project's cells have none yet).
    std::vector<std::pair<const CProject*, formats::project_file::CCellFolderListing>> listings;
    // Null means "no listing to consult", and the caller then opens the file. An unusable listing
    // stays in the vector so its folder is not read again. The pointer is good only until the next
    // emplace_back, so use it within the same iteration.
    auto listing_of = [&](const CProject* project) -> const formats::project_file::CCellFolderListing* {
      if (!project || size_t(cells.GetSize()) < CProject::kListFolderFromCells) return nullptr;
      for (const auto& [p, listing] : listings)
        if (p == project) return listing.IsUsable() ? &listing : nullptr;
      listings.emplace_back(project, formats::project_file::CCellFolderListing());
      listings.back().second.Read(project->GetFolder());
      return listings.back().second.IsUsable() ? &listings.back().second : nullptr;
    };
    // Pumping is throttled by time: a project of thousands of cells must not pay a pump per cell.
    auto last = std::chrono::steady_clock::now();
    for (CCell* c : cells) {
      if (!c || !c->IsPlainCell()) continue;
      if (shell) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last > std::chrono::milliseconds(50)) {
          shell->PumpMessages();
          last = now;
        }
      }
      // A release already read (by the hierarchy scan or from the cache) needs no second look, nor the
      // folder listing.
      const CCell::FileFacts& facts = c->GetFileFacts();
      // A file seen to exist but with release 0 is not settled by the facts and goes on to the
      // checks below.
      if (facts.seen && (!facts.exists || facts.release)) {
        if (facts.exists && IsOldRelease(facts.release)) old.push_back(c);
        continue;
      }
      const formats::project_file::CCellFolderListing* listing = listing_of(c->GetProject());
      if (listing && !listing->Find(c->GetFolder(), nullptr)) continue;
      if (IsOldLayoutData(c->GetFilePath())) old.push_back(c);
    }
  }
  if (old.empty()) return 1;
  const std::string question =
      old.size() == 1 ? std::string("1 cell is old layout data.\n\nDo you want to convert to new cell?")
                      : platform::StrFormat("%d cells are old layout data.\n\nDo you want to convert to new cells?",
                                            int(old.size()));
  const int answer = platform::ShowMessageBox(question, "", platform::MessageIcon::kQuestion,
                                              platform::MessageButtons::kYesNoCancel);
  if (answer == platform::IDCANCEL) return 0;
  if (answer != platform::IDYES) return 1;
  platform::WaitCursor wait;
  if (g_progress) g_progress->Begin(int(old.size()));
  for (size_t i = 0; i < old.size(); ++i) {
    if (g_progress) g_progress->Step(int(i + 1), old[i]->GetName());
    // The result is ignored, so one failure does not stop the remaining cells.
    ConvertOldCell(old[i]);
  }
  if (g_progress) g_progress->End();
  return 1;
}
