/*
 * Sorts command-line words into the fields of CUserCommandLineInfo with a small state machine:
 * value_expected tells whether a plain word is awaited, value_target which field it goes to.
 * ParseArguments lets the platform's splitter cut the arguments and hands the words to ParseParam
 * in order, so the state carries over from word to word. AsksForUsage stands apart from this state
 * and looks at the raw arguments, which lets a program test for help before it parses.
 */
#include "engine/app/checker_command_line.h"

#include "platform/base/command_line.h"
#include "platform/base/text.h"

namespace engine {

// For "-p a.prj -s -r deck" the word a.prj goes to project_path; then -s sets the target to 1, -r
// changes it to 2 before a word has come, and deck lands in rule_path while cell_name stays empty.
void CUserCommandLineInfo::ParseParam(const std::string& word, bool is_switch) {
  if (!is_switch) {
    if (!value_expected) return;
    // The order must match the numbers given to expect() below. Targets 5 and 6 have no string
    // here, so the range test drops a word that arrives for them.
    std::string* targets[] = {&project_path, &cell_name, &rule_path, &include_path, &output_path};
    if (value_target >= 0 && value_target < 5) *targets[value_target] = word;
    // A switch takes one word, so a second plain word is ignored. Giving the same switch again
    // later overwrites its earlier value.
    value_expected = 0;
    return;
  }
  auto is = [&word](const char* name) { return platform::EqualsNoCase(word, name); };
  auto expect = [this](int target) {
    value_expected = 1;
    value_target = target;
  };
  if (is("p") || is("l")) {
    expect(0);
  } else if (is("s") || is("c")) {
    expect(1);
  } else if (is("r")) {
    expect(2);
  } else if (is("ok")) {
    close_after_run = 1;
    run_at_start = 1;
  } else if (is("autorun")) {
    run_at_start = 1;
  } else if (extractor_ && is("i")) {
    expect(3);
  } else if (extractor_ && is("o")) {
    expect(4);
  } else if (extractor_ && is("shape")) {
    // Only the target changes, not value_expected: in "-o -shape x" the word x is still consumed,
    // but goes to target 5 and is stored nowhere.
    value_target = 5;
    shapes = 1;
    shapes_given = true;
  } else if (extractor_ && (is("passive") || is("model"))) {
    value_target = 6;
    passive_models = 1;
    passive_given = true;
  } else {
    // The extractor's switches also end here when extractor_ is false, so for the checker "-p -i
    // a.prj" leaves project_path empty.
    value_expected = 0;
  }
}

void CUserCommandLineInfo::ParseArguments(const std::vector<std::string>& args) {
  // These are the switch names ParseParam tests for, so a new switch has to be entered in both
  // places.
  std::vector<std::string_view> known = {"P", "L", "S", "C", "R", "OK", "AUTORUN"};
  if (extractor_) known.insert(known.end(), {"I", "O", "SHAPE", "PASSIVE", "MODEL"});
  for (const platform::CommandWord& w : platform::SplitCommandLine(args, known)) ParseParam(w.text, w.is_switch);
}

// Both usage texts are written out by hand: a change to the switches, the log names or the exit
// statuses must be carried over here.
const char* CheckerUsage() {
  return "usage: pradexpro [-autorun] [-ok] [-p <project>] [-s <cell>] [-r <rule file>]\n"
         "  -p, -l      the project file\n"
         "  -s, -c      the top cell to check\n"
         "  -r          the rule file (default: the DRC_RULE line of the project's technology)\n"
         "  -autorun    start the run at once; the window stays open afterwards\n"
         "  -ok         start the run at once and close after it\n"
         "  -h          print this text\n"
         "Without a display the check runs only with -ok, -p and -s; it then logs to drc.log and standard\n"
         "output and exits with 0 (completed), 1 (rule deck errors), 2 (failed), 3 (aborted) or 4 (no run).\n";
}

const char* ExtractorUsage() {
  return "usage: brenmopro [-autorun] [-ok] [-p <project>] [-s <cell>] [-r <rule file>] [-i <include file>]\n"
         "                 [-o <output file>] [-shape] [-passive | -model]\n"
         "  -p, -l      the project file\n"
         "  -s, -c      the top cell to extract\n"
         "  -r          the rule file (default: the EXTRACTION_RULE line of the project's technology)\n"
         "  -i          the SPICE include file (its %%HEADER and %%END sections go into the netlist)\n"
         "  -o          a copy of the netlist EXTRACT.1 (relative to the project folder)\n"
         "  -shape      also write the net and device shape files netshape.1 and devshape.1\n"
         "  -passive    passive devices carry their model names (also -model)\n"
         "  -autorun    start the run at once; the window stays open afterwards\n"
         "  -ok         start the run at once and close after it\n"
         "  -h          print this text\n"
         "Without a display the extraction runs only with -ok, -p and -s; it then logs to brenmo.log and\n"
         "standard output and exits with 0 (completed), 1 (rule deck errors), 2 (failed), 3 (aborted) or 4\n"
         "(no run). An existing output file is replaced under -ok and refused under -ok -autorun.\n";
}

// Whole arguments are compared wherever they stand, so "-h" counts even directly after a switch
// that takes a value.
bool AsksForUsage(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    for (const char* word : {"-h", "/h", "-?", "/?", "-help", "--help", "/help"})
      if (platform::EqualsNoCase(a, word)) return true;
  return false;
}

}  // namespace engine
