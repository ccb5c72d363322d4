#pragma once
// The technology editor program's window: the shared technology editor window with the program's
// host. It edits a file; with a parent (the layout editor's window given with "-parent") it opens the
// file of its start-up title, reports every save (10000), asks before deleting layers (10200),
// announces renames (10300) and takes the stipple editor's notices (10050). It starts the stipple
// editor program.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/technology/ui/tech_editor_dlg.h"
#include "formats/program_records.h"

// The start-up title: the path up to and with the first ".tec" (any case), and the layer after it and
// one blank; a title without ".tec" is the path whole. False when the path does not end in "tec" (any
// case; nothing is opened then).
bool ParseStartupTitle(const std::string& title, std::string* path, std::string* layer);

// How records reach another program's window: (to, from, bytes) -> delivered. Installed by the program
// (the record endpoints) or by a test standing for the layout editor.
using RecordSender = std::function<bool(uint32_t to, uint32_t from, const formats::records::Bytes& record)>;
// How a program is started: (program path, arguments) -> started. Installed by tests; the default
// starts it detached.
using ProgramStarter = std::function<bool(const std::string& program, const std::vector<std::string>& args)>;

// The stipple editor program for the install `home`: "plendra" in the home's "bin" folder, else beside
// this program; "" when neither exists.
std::string FindStippleEditor(const std::string& home);

class CMarloxHost : public CTechEditorHost {
 public:
  explicit CMarloxHost(std::string home);
  std::string Caption() const override { return "Marlox"; }
  TecOptions Options() const override { return TecOptions::TechnologyEditor(home_); }
  bool Linked() const override;
  uint32_t Handle() const override { return handle_; }
  bool SendToLayoutEditor(const formats::records::Bytes& record) override;
  void Saved(CTechEditorDlg& dlg, const std::string& path, bool renaming) override;
  void StartStippleEditor(CTechEditorDlg& dlg) override;
  std::string SeedProfileKey() const override;
  std::string InUseText() const override { return "Selected layers are used in KelvorPro Opened or Loaded Cell"; }

  void SetHandle(uint32_t handle) { handle_ = handle; }
  void SetRecordSender(RecordSender sender) { sender_ = std::move(sender); }
  void SetProgramStarter(ProgramStarter starter) { starter_ = std::move(starter); }

 private:
  std::string home_;
  uint32_t handle_ = 0;
  RecordSender sender_;
  ProgramStarter starter_;
};

// The host is a base so that it exists before the window asks it for its caption and options.
struct CMarloxHostHolder {
  explicit CMarloxHostHolder(std::string home) : marlox_host(std::move(home)) {}
  CMarloxHost marlox_host;
};

class CMarloxDlg : private CMarloxHostHolder, public CTechEditorDlg {
 public:
  explicit CMarloxDlg(std::string home, QWidget* parent = nullptr);
  // The start-up title (parent mode only): the file it names and the layer to select.
  void SetStartupTitle(const std::string& title);
  CMarloxHost& MarloxHost() { return marlox_host; }
};
