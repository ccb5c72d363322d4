/*
 * Gives the shared technology editor window its life as a separate program: what it opens at the
 * start, whom it tells about saves and how it starts the stipple editor. The window calls its host
 * for these, and the host sends records through the installed sender only while the process has a
 * parent handle. The handle and the sender are set after construction, so they must be in place
 * before the window runs. The stipple editor is started with this window's handle as its parent,
 * which is how its notices find their way back.
 */
#include "technology_editor/marlox_dlg.h"

#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "technology_editor/marlox_startup.h"

namespace records = formats::records;

bool ParseStartupTitle(const std::string& title, std::string* path, std::string* layer) {
  const std::string upper = platform::ToUpperAscii(title);
  const size_t at = upper.find(".TEC");
  if (at == std::string::npos) {
    *path = title;
    layer->clear();
  } else {
    *path = title.substr(0, at + 4);
    *layer = at + 5 < title.size() ? title.substr(at + 5) : std::string();
  }
  // Decides only for a title without ".tec", as a path cut above ends in it already. No dot is
  // asked for: "mytec" passes and "a.txt" does not.
  return path->size() >= 3 && platform::EqualsNoCase(path->substr(path->size() - 3), "tec");
}

std::string FindStippleEditor(const std::string& home) {
  std::vector<std::string> candidates;
  // An empty home would name a program at the root: skipped.
  if (!home.empty()) candidates.push_back(platform::JoinPath(platform::JoinPath(home, "bin"), "plendra"));
  // Second in the list, so the install's own copy wins when both exist.
  candidates.push_back(platform::JoinPath(platform::GetProgramDirectory(), "plendra"));
  for (const std::string& c : candidates)
    if (platform::FileExists(c)) return c;
  return "";
}

CMarloxHost::CMarloxHost(std::string home) : home_(std::move(home)) {}

bool CMarloxHost::Linked() const { return GetParentWindowHandle() != 0; }

std::string CMarloxHost::SeedProfileKey() const { return platform::kTechEditorProfileKey; }

bool CMarloxHost::SendToLayoutEditor(const records::Bytes& record) {
  const uint32_t parent = GetParentWindowHandle();
  // The sender is tested before the call because calling an empty std::function throws; without a
  // parent or a sender the answer is false.
  return parent != 0 && sender_ && sender_(parent, handle_, record);
}

void CMarloxHost::Saved(CTechEditorDlg& /*dlg*/, const std::string& path, bool renaming) {
  // The save that ends a rename is no news to the layout editor: it made the change itself.
  if (renaming || GetParentWindowHandle() == 0) return;
  // A path that cannot be encoded gives no record, and nothing is sent.
  if (auto record = records::EncodePathRecord(records::kTechnologySaved, path)) SendToLayoutEditor(*record);
}

// A technology that has no file yet must be saved first; answering No or leaving Save As ends the
// start here. With no technology at all the editor is started with an empty title.
void CMarloxHost::StartStippleEditor(CTechEditorDlg& dlg) {
  CTechEditorState& state = dlg.State();
  if (state.Tech() && state.CurrentPath().empty()) {
    if (platform::ShowMessageBox("Technology file does not exist. You should save current status. \nYes: Save File. No: Cancel",
                                 "", platform::MessageIcon::kExclamation, platform::MessageButtons::kYesNo) != platform::IDYES)
      return;
    if (!dlg.OnSaveAs()) return;
  }
  const std::string program = FindStippleEditor(home_.empty() ? GetMarloxHome() : home_);
  if (program.empty()) {
    platform::ShowMessageBox("Cannot Find Plendra.exe File");
    return;
  }
  const std::vector<std::string> args = {"-parent", platform::StrFormat("%u", handle_), "-title",
                                         state.Tech() ? state.Tech()->GetStippleFile() : std::string()};
  // An installed starter takes the place of the real start, so no process is made.
  if (starter_) {
    starter_(program, args);
    return;
  }
  platform::StartOptions options;
  options.detached = true;
  int pid = 0;
  platform::StartProcess(program, args, options, &pid);
}

CMarloxDlg::CMarloxDlg(std::string home, QWidget* parent)
    : CMarloxHostHolder(std::move(home)), CTechEditorDlg(marlox_host, parent) {}

void CMarloxDlg::SetStartupTitle(const std::string& title) {
  std::string path, layer;
  if (!ParseStartupTitle(title, &path, &layer)) return;
  SetStartFile(path, layer);
}
