#pragma once
// The editor's application: the start-up decisions (which project opens, whether the shell's file type
// is written), the main window, the keyboard filter ahead of every widget (Esc cancels, Shift+Ctrl gives
// a temporary zoom tool), and the end of the run.

#include <QObject>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class QApplication;

// The application's name: message boxes, the profile and the main window's title.
inline constexpr char kApplicationName[] = "Kelvor Pro 2017";

struct StartupInput {
  std::vector<std::string> args;  // argv[1...]
  bool shift_held = false;
  int64_t auto_loading_flag = 0;  // "AutoLoadingProject" / "Flag"
  std::string most_recent;        // entry 0 of the recent list, "" when empty
};

struct StartupDecision {
  std::string project;  // "" : none
  bool automation = false;
  // The shell's ".prj" file type is written (not with automation).
  bool register_file_type = true;
};

// A project named on the command line opens whatever Shift and the flag say; without one the most
// recent project opens when Shift is up and the last run ended with a project open. Automation,
// embedding and the other shell commands (print, DDE, unregister) choose nothing.
StartupDecision DecideStartup(const StartupInput& input);

// Writes the ".prj" file type into the profile store's classes root, skipping values that read the same
// already. Returns false when a value could not be written (the rest are skipped).
bool RegisterProjectFileType(const std::string& program_path);

class CKelvorApp : public QObject {
 public:
  CKelvorApp();
  ~CKelvorApp() override;

  // Creates the main frame, shows it and opens the chosen project. The frame lives until Shutdown.
  CMainFrame* Start(const StartupDecision& decision);
  // Destroys the main frame (its close handling has run).
  void Shutdown();
  CMainFrame* MainFrame() const { return frame_.get(); }

  // The keyboard filter (public for tests): true when the event was consumed.
  bool FilterKey(QObject* target, QEvent* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<CMainFrame> frame_;
};
