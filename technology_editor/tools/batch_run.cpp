/*
 * Applies a list of edits to a technology file without a window: it loads the file into a
 * CTechEditorState, edits it, saves it and prints a summary. RunMarloxBatch first splits off the
 * answer and the trailing save pair, then hands the words between to ApplyEdit through an Args
 * cursor that both of them advance. Boxes raised meanwhile go to a CBatchPrompts, which has to be
 * in place before the load. A malformed edit ends the run before the save, while one the state
 * refuses is printed and the run goes on.
 */
#include "technology_editor/tools/batch_run.h"

#include <optional>

#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "technology_editor/marlox_startup.h"
#include "editor/technology/tech_editor_state.h"

namespace {

const char kUsage[] =
    "usage: marlox_batch IN.tec [-set LAYER SECTION FIELD...] [-insert NAME] [-delete NAME]\n"
    "       [-rename OLD NEW] [-move NAME -1|+1] [-sys KEYWORD R G B] [-confirm-sys] [-answer yes|no]\n"
    "       (-save OUT.tec | -save-old OUT.tec)\n";

// One line per box: line ends shown as "\n".
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// Answers every box with the one answer given and cancels every chooser.
class CBatchPrompts : public platform::PromptHandler {
 public:
  // Installs itself for the object's lifetime and puts the former handler back on destruction, so
  // nested handlers must end in the reverse order of their making.
  CBatchPrompts(std::ostream& out, bool yes) : out_(out), yes_(yes) { previous_ = platform::SetPromptHandler(this); }
  ~CBatchPrompts() override { platform::SetPromptHandler(previous_); }
  // A copy's destructor would set the previous handler a second time.
  CBatchPrompts(const CBatchPrompts&) = delete;
  CBatchPrompts& operator=(const CBatchPrompts&) = delete;

  int MessageBox(const std::string& text, const std::string&, platform::MessageIcon,
                 platform::MessageButtons buttons) override {
    out_ << "box: " << OneLine(text) << "\n";
    // A box with just an OK button returns IDOK under either answer. For kOkCancel a "no" becomes
    // IDCANCEL, and the remaining button sets get IDYES or IDNO.
    switch (buttons) {
      case platform::MessageButtons::kOk: return platform::IDOK;
      case platform::MessageButtons::kOkCancel: return yes_ ? platform::IDOK : platform::IDCANCEL;
      default: return yes_ ? platform::IDYES : platform::IDNO;
    }
  }
  std::optional<std::string> ChooseFile(const platform::FileDialogRequest& request, int*) override {
    out_ << "file dialog cancelled: " << request.title << "\n";
    return std::nullopt;
  }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<uint32_t> ChooseColor(uint32_t) override { return std::nullopt; }
  int AskSaveCell(const std::string&) override { return platform::kSaveCancel; }
  void SetWaitCursor(bool) override {}

 private:
  std::ostream& out_;
  bool yes_;
  platform::PromptHandler* previous_ = nullptr;
};

void PrintSummary(const CTechEditorState& state, std::ostream& out) {
  const CTechFile* tech = state.Tech();
  if (!tech) return;
  out << "form: " << (tech->IsOldForm() ? "old" : "current") << "\n";
  out << "layers: " << tech->GetLayerCount() << "\n";
  out << "stipples: " << tech->GetStippleCount() << "\n";
  out << "stipple_file: '" << tech->GetStippleFile() << "' as '" << tech->GetStippleFileText() << "'\n";
  out << "colormap_file: '" << tech->GetColormapFile() << "' as '" << tech->GetColormapFileText() << "'\n";
  for (const TechErrorLog::Entry& e : tech->Diagnostics().Entries())
    out << "log: " << e.level << " " << e.operation << ": " << OneLine(e.text) << "\n";
}

// Has to name the same switches as ApplyEdit: one missing here would be swallowed as a field by a
// -set standing before it.
bool IsEditSwitch(const std::string& word) {
  for (const char* s : {"-set", "-insert", "-delete", "-rename", "-move", "-sys", "-confirm-sys"})
    if (word == s) return true;
  return false;
}

// Cursor over the edit words. Take does no bounds check, so Has must have confirmed the words
// first.
struct Args {
  std::vector<std::string> words;
  size_t next = 0;
  bool Has(size_t n) const { return next + n <= words.size(); }
  const std::string& Take() { return words[next++]; }
};

// Applies one edit starting at the word after its switch; false on a malformed edit.
bool ApplyEdit(const std::string& edit, Args& a, CTechEditorState& state, std::ostream& out) {
  // Gives true even for a refused edit, because false from ApplyEdit means bad syntax and ends the
  // run.
  auto refused = [&](int ok) {
    if (!ok) out << "refused: -" << edit << "\n";
    return true;
  };
  if (edit == "set") {
    if (!a.Has(3)) return false;
    std::string layer = a.Take();
    std::string section = a.Take();
    // The layer goes in front of the fields and the section is passed apart: "-set M1 S 5 -1"
    // gives section "S" and line "M1 5 -1".
    std::string line = layer;
    // Values may be negative ("-1" for no GDS number): only an edit's own switch ends the fields.
    while (a.Has(1) && !IsEditSwitch(a.words[a.next])) line += " " + a.Take();
    return refused(state.ApplyDataLine(section, line));
  }
  if (edit == "insert" || edit == "delete") {
    if (!a.Has(1)) return false;
    const std::string& name = a.Take();
    return refused(edit == "insert" ? state.InsertLayer(name) : state.DeleteLayer(name));
  }
  if (edit == "rename") {
    if (!a.Has(2)) return false;
    // Taken in a statement of its own: two Take calls in one argument list have no fixed order,
    // and the names could swap.
    std::string old_name = a.Take();
    return refused(state.RenameLayer(old_name, a.Take()));
  }
  if (edit == "move") {
    if (!a.Has(2)) return false;
    std::string name = a.Take();
    std::string offset = a.Take();
    if (offset != "-1" && offset != "+1" && offset != "1") return false;
    return refused(state.MoveLayer(name, offset == "-1" ? -1 : 1));
  }
  if (edit == "sys") {
    if (!a.Has(4)) return false;
    std::string keyword = a.Take();
    int c[3];
    for (int& v : c) {
      auto n = platform::ParseInt32(a.Take());
      // Leaves before SetSysColor, so a bad number changes no colour.
      if (!n) return false;
      v = static_cast<int>(*n);
    }
    return refused(state.SetSysColor(keyword, RGBValue{c[0], c[1], c[2]}));
  }
  if (edit == "confirm-sys") {
    state.ConfirmSystemColors();
    return true;
  }
  return false;
}

}  // namespace

int RunMarloxBatch(const std::vector<std::string>& args, std::ostream& out) {
  // The answer holds for every box, the read's included, wherever it stands on the line.
  bool yes = false;
  std::vector<std::string> words;
  // Pulled out first, so that a trailing -answer does not hide the save pair and one after a -set
  // does not become a field. The last one given wins.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-answer" && i + 1 < args.size() && (args[i + 1] == "yes" || args[i + 1] == "no")) {
      yes = args[++i] == "yes";
      continue;
    }
    words.push_back(args[i]);
  }
  // The size test comes first because the others index words. The shortest valid line has three
  // words: input, save switch, output.
  if (words.size() < 3 || words[0].rfind('-', 0) == 0 ||
      (words[words.size() - 2] != "-save" && words[words.size() - 2] != "-save-old")) {
    out << kUsage;
    return 1;
  }
  const bool old_form = words[words.size() - 2] == "-save-old";
  const std::string out_path = words.back();
  // Made before the state, so it is there for the load and is destroyed after the state.
  CBatchPrompts prompts(out, yes);
  CTechEditorState state(TecOptions::TechnologyEditor(GetMarloxHome()));
  if (!state.LoadTechnology(words[0])) {
    out << "read failed: " << words[0] << "\n";
    return 1;
  }
  // Empty when there are exactly three words, which makes the run a plain load and save.
  Args a{std::vector<std::string>(words.begin() + 1, words.end() - 2)};
  while (a.Has(1)) {
    const std::string& word = a.Take();
    if (word.size() < 2 || word[0] != '-' || !ApplyEdit(word.substr(1), a, state, out)) {
      out << "bad edit at '" << word << "'\n" << kUsage;
      return 1;
    }
  }
  int saved = old_form ? state.WriteOldTechFile(out_path) : state.WriteTechFile(out_path);
  // Printed after a failed save too, so the log accompanies exit status 2.
  PrintSummary(state, out);
  return saved ? 0 : 2;
}
