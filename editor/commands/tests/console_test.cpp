// command_console end to end: its output and the journal it writes equal checked-in golden files (the
// test's folder written as "<dir>"); on a mismatch the actual text is left beside the test's files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editor/commands/command_interpreter.h"
#include "formats/verification_error_file.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

namespace {

const std::string kData = std::string(SUITE_TEST_DATA_DIR) + "/console/";

class ConsoleTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_EQ(platform::RunProcess(DEMO_GENERATE, {TempDir()}), 0);
  }
  // Runs the console in the test's folder; returns its exit status, the output in `out`.
  int Run(const std::vector<std::string>& args, std::string* out) {
    platform::StartOptions options;
    options.working_folder = TempDir();
    options.output_file = TempPath("console.out");
    int status = platform::RunProcess(COMMAND_CONSOLE, args, options);
    *out = Normalize(ReadFileBytes(options.output_file));
    return status;
  }
  std::string Normalize(std::string text) const {
    for (size_t pos; (pos = text.find(TempDir())) != std::string::npos;) text.replace(pos, TempDir().size(), "<dir>");
    return text;
  }
  void ExpectGolden(const std::string& actual, const std::string& golden) {
    std::string expected = ReadFileBytes(kData + golden);
    if (actual != expected) {
      std::string kept = TempPath(golden + ".actual");
      platform::WriteWholeFile(kept, actual);
      ADD_FAILURE() << golden << " differs; actual output in " << kept << ":\n" << actual;
    }
  }
  std::string JournalPath() const { return platform::JoinPath(TempDir(), "top._00/Journaling.pro"); }
  // Runs a script that types each of `words` bare and with a bad argument: every word is echoed twice
  // and none answers that it is not available or needs the editor's window. Each typed line echoes
  // itself first, so the messages after it are its own; usage texts without a line end of their own
  // (ReferencePoint's) run into the next echo and are split off.
  void ExpectEveryWordRan(const std::string& script, const std::vector<std::string>& words) {
    std::string out;
    Run({script}, &out);
    for (size_t at = out.find("Command>  ", 1); at != std::string::npos; at = out.find("Command>  ", at + 11))
      if (out[at - 1] != '\n') out.insert(at, "\n");
    std::string word;
    size_t walked = 0;
    for (size_t at = 0; at < out.size();) {
      size_t end = out.find('\n', at);
      if (end == std::string::npos) end = out.size();
      const std::string line = out.substr(at, end - at);
      at = end + 1;
      if (line.rfind("Command>  ", 0) == 0) {
        const std::string typed = line.substr(10, line.find(' ', 10) - 10);
        if (std::find(words.begin(), words.end(), typed) != words.end()) {
          word = typed;
          ++walked;
        }
        continue;
      }
      EXPECT_EQ(line.find("is not available in this version"), std::string::npos) << word << ": " << line;
      EXPECT_EQ(line.find("works in the editor's window only"), std::string::npos) << word << ": " << line;
    }
    EXPECT_GE(walked, 2 * words.size());
  }
};

}  // namespace

TEST_F(ConsoleTest, TypedWordsEchoAndSayWhatIsMissing) {
  std::string out;
  EXPECT_EQ(Run({kData + "words.script"}, &out), 1);
  ExpectGolden(out, "words.out");
}

TEST_F(ConsoleTest, RecordingHandlersSeeCompletedWordsAndNeedACell) {
  std::string out;
  EXPECT_EQ(Run({"--record", kData + "record.script"}, &out), 1);
  ExpectGolden(out, "record.out");
  // Journaling is off by default: nothing was written.
  EXPECT_FALSE(platform::FileExists(JournalPath()));
}

TEST_F(ConsoleTest, AJournalSurvivesACrashAndReplays) {
  std::string out;
  EXPECT_EQ(Run({"--record", kData + "journal.script"}, &out), 0);
  ExpectGolden(out, "journal.out");
  ExpectGolden(Normalize(ReadFileBytes(JournalPath())), "journal.pro");
  EXPECT_EQ(Run({"--record", kData + "replay.script"}, &out), 0);
  ExpectGolden(out, "replay.out");
  // Closing the project normally deletes the journal.
  EXPECT_FALSE(platform::FileExists(JournalPath()));
}

// The options the booleans read travel in the journal: a Punch made with holes allowed replays with
// holes allowed though the preference says otherwise when the replay runs, and the reference point a
// turn used comes back with it.
TEST_F(ConsoleTest, AReplaySeesTheHoleOptionAndReferencePointTheCommandsSaw) {
  platform::WriteWholeFile(TempPath("live.script"),
                           ".set SDisableJournaling 0\n.project demo.prj\nNewCell holes\n.open holes\n"
                           ".set Layer metal1\nSAllowHole on\nRectangle metal1 0,0 10,10\nRectangle metal1 4,4 6,6\n"
                           "SelectAll\nPunch\nDeselectAll\nRectangle metal1 20,0 30,2\nReferencePoint 20,0\n"
                           "Rotate 90\n.dump live.dump\n.crash\n");
  platform::WriteWholeFile(TempPath("again.script"), ".set SDisableJournaling 0\n.project demo.prj\nSAllowHole off\n"
                                                     ".answer ok\n.open holes\n.dump replayed.dump\n");
  std::string out;
  ASSERT_EQ(Run({TempPath("live.script")}, &out), 0) << out;
  const std::string live = ReadFileBytes(TempPath("live.dump"));
  EXPECT_NE(live.find("CBoundary"), std::string::npos) << live;  // the punched square
  EXPECT_NE(live.find("box=18000,0,20000,10000"), std::string::npos) << live;  // turned about (20, 0)
  ASSERT_EQ(Run({TempPath("again.script")}, &out), 0) << out;
  EXPECT_EQ(ReadFileBytes(TempPath("replayed.dump")), live);
}

TEST_F(ConsoleTest, CancelDeletesAPendingJournal) {
  std::string out;
  ASSERT_EQ(Run({"--record", kData + "journal.script"}, &out), 0);
  ASSERT_TRUE(platform::FileExists(JournalPath()));
  EXPECT_EQ(Run({"--record", kData + "cancel.script"}, &out), 0);
  EXPECT_FALSE(platform::FileExists(JournalPath()));
  EXPECT_EQ(out.find("Handled"), std::string::npos) << out;
}

// The dump without its counters: undo gives the objects back, the ids handed out stay used.
std::string WithoutCounters(std::string dump) {
  size_t at = dump.rfind("next id");
  return at == std::string::npos ? dump : dump.substr(0, at);
}

// The objects of a dump as a sorted list without their ids: the cell file stores objects by layer and
// kind, so a fresh read numbers them in that order.
std::vector<std::string> ObjectsWithoutIds(const std::string& dump) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = dump.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = dump.substr(start, end - start);
    const size_t blank = line.find(' ');
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) || blank == std::string::npos) {
      if (!line.empty() && !lines.empty() && line.rfind("group ", 0) != 0 && line.rfind("box ", 0) != 0 &&
          line.rfind("next id", 0) != 0 && line.rfind("cell ", 0) != 0)
        lines.back() += "\n" + line;  // a label text's second line
      continue;
    }
    lines.push_back(line.substr(blank + 1));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(ConsoleTest, DocumentCreatesEveryKindSavesReopensUndoesAndRedoes) {
  std::string out;
  EXPECT_EQ(Run({kData + "doc.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "doc.out");
  ExpectGolden(ReadFileBytes(TempPath("created.dump")), "doc_created.dump");
  EXPECT_EQ(WithoutCounters(ReadFileBytes(TempPath("undone.dump"))),
            WithoutCounters(ReadFileBytes(TempPath("initial.dump"))));
  EXPECT_EQ(ReadFileBytes(TempPath("redone.dump")), ReadFileBytes(TempPath("reopened.dump")));
  EXPECT_EQ(ReadFileBytes(TempPath("grouped.dump")), ReadFileBytes(TempPath("reopened.dump")));
  // A fresh process reads what was saved.
  EXPECT_EQ(Run({kData + "doc_fresh.script"}, &out), 0);
  const std::string fresh = ReadFileBytes(TempPath("fresh.dump")), saved = ReadFileBytes(TempPath("saved.dump"));
  EXPECT_EQ(ObjectsWithoutIds(fresh), ObjectsWithoutIds(saved));
  EXPECT_EQ(ObjectsWithoutIds(fresh).size(), 30u);
  EXPECT_NE(fresh.find("box -3000,-4000,120000,215800"), std::string::npos) << fresh;
}

TEST_F(ConsoleTest, DocumentJournalReplaysTheCreationsAfterACrash) {
  std::string out;
  ASSERT_EQ(Run({kData + "doc_crash.script"}, &out), 0) << out;
  ASSERT_TRUE(platform::FileExists(JournalPath()));
  EXPECT_EQ(Run({kData + "doc_replay.script"}, &out), 0) << out;
  EXPECT_EQ(ReadFileBytes(TempPath("replayed.dump")), ReadFileBytes(TempPath("live.dump")));
  // The save renewed the journal; the next creation starts it with the saved next id.
  const std::string journal = ReadFileBytes(JournalPath());
  EXPECT_NE(journal.find("setitemnumber"), std::string::npos) << journal;
  EXPECT_NE(journal.find("rectangle metal1 20,20 25,25"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("instance"), std::string::npos) << journal;
}

TEST_F(ConsoleTest, BadCommandLinesAndScripts) {
  std::string out;
  EXPECT_EQ(Run({"--bogus"}, &out), 2);
  EXPECT_EQ(Run({"a", "b"}, &out), 2);
  EXPECT_EQ(Run({TempPath("missing.script")}, &out), 2);
}

TEST_F(ConsoleTest, ProjectCommandsMakeBindMergeExportBackUpAndRefuse) {
  ASSERT_TRUE(platform::CreateFolders(TempPath("lib")));
  std::string out;
  EXPECT_EQ(Run({kData + "project.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "project.out");
  EXPECT_EQ(ReadFileBytes(TempPath("lib/lib.prj")), "[CHIP]\nTECH_FILE\t../demo.tec\n[COMMON]\nCELL\tLIBCELL\tLIBCELL._00\n");
  const std::string options = ReadFileBytes(TempPath("lib/lib.ini"));
  EXPECT_EQ(options.rfind("#\n#Vantrix Station Layout Editor Project Configuration\n#\nSGscale 0.1 0.1\n", 0), 0u);
  EXPECT_NE(options.find("VKind OFF SO PR\nSKind ON BD CB EB PB PC TX TO SE\nSKind OFF SO PR\nSCirclesize 50\n"),
            std::string::npos);
  // The merge brought the library's cell in; the backup went into a stamped folder of the chosen one.
  EXPECT_NE(ReadFileBytes(TempPath("demo.prj")).find("CELL\tLIBCELL\t"), std::string::npos);
  std::vector<platform::FolderEntry> backups;
  ASSERT_TRUE(platform::ListFolder(TempPath("lib"), "demo_backup*", &backups));
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(platform::FileExists(TempPath("lib/" + backups[0].name + "/demo.prj")));
  EXPECT_TRUE(platform::FileExists(TempPath("lib/" + backups[0].name + "/top._00/layout.1")));
}

TEST_F(ConsoleTest, CellCommandsCreateRenameDeleteAndToggleReadOnly) {
  std::string out;
  EXPECT_EQ(Run({kData + "cells.script"}, &out), 1);
  ExpectGolden(out, "cells.out");
  const std::string project = ReadFileBytes(TempPath("demo.prj"));
  const std::string hundred(100, 'a');
  for (const std::string& line : {std::string("CELL\tCOM10\t"), std::string("CELL\tvia\t"), std::string("CELL\trow\t"), hundred})
    EXPECT_NE(project.find(line), std::string::npos) << line;
  for (const char* gone : {"A_1$", "B-2", "B_2"}) EXPECT_EQ(project.find(gone), std::string::npos) << gone;
  // The deleted row came back as a new, empty cell that top still places.
  EXPECT_EQ(ReadFileBytes(TempPath("made.dump")), "cell row\nselection\nbox 0,0,0,0\nnext id 0 group 1\n");
}

TEST_F(ConsoleTest, EditCommandsSelectMoveFlattenPasteAndReplayAfterACrash) {
  std::string out;
  EXPECT_EQ(Run({kData + "edit.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "edit.out");
  for (const char* step : {"select", "movetox", "origin", "move", "flattenwidth", "flatten", "paste", "fit", "fillet",
                           "same", "top_live", "via_live"})
    ExpectGolden(ReadFileBytes(TempPath(std::string(step) + ".dump")), std::string("edit_") + step + ".dump");
  // A paste in the cell it was copied from is one line; into another cell one line per object.
  ExpectGolden(Normalize(ReadFileBytes(JournalPath())), "edit_top.pro");
  ExpectGolden(Normalize(ReadFileBytes(TempPath("via._00/Journaling.pro"))), "edit_via.pro");
  EXPECT_EQ(Run({kData + "edit_replay.script"}, &out), 0) << out;
  EXPECT_EQ(ReadFileBytes(TempPath("top_replayed.dump")), ReadFileBytes(TempPath("top_live.dump")));
  EXPECT_EQ(ReadFileBytes(TempPath("via_replayed.dump")), ReadFileBytes(TempPath("via_live.dump")));
}

TEST_F(ConsoleTest, GridFittingOriginMovesLabelFlatteningInstanceListAndCellFromSelection) {
  std::string out;
  EXPECT_EQ(Run({kData + "edit_grid.script"}, &out), 1) << out;  // the refusals fail
  ExpectGolden(out, "edit_grid.out");
  for (const char* step : {"origin", "grid200", "grid200_undone", "grid3", "flatlabel_group", "flatlabel_undone",
                           "saved_as_cell"})
    ExpectGolden(ReadFileBytes(TempPath(std::string(step) + ".dump")), std::string("edit_grid_") + step + ".dump");
  ExpectGolden(ReadFileBytes(TempPath("instances.txt")), "edit_grid_instances.txt");
  // The new cell was written and entered in the project.
  EXPECT_TRUE(platform::FileExists(TempPath("NEWCELL._00/layout.1")));
  EXPECT_NE(ReadFileBytes(TempPath("demo.prj")).find("CELL\tNEWCELL\t"), std::string::npos);
}

TEST_F(ConsoleTest, AttributesPatternsAndLabelsJournalThemselvesAndReplay) {
  std::string out;
  EXPECT_EQ(Run({kData + "edit_more.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "edit_more.out");
  for (const char* step : {"refl1", "refl2", "flatlabel", "pattern", "curve", "attributes", "coordinates"})
    ExpectGolden(ReadFileBytes(TempPath(std::string(step) + ".dump")), std::string("edit_more_") + step + ".dump");
  ExpectGolden(Normalize(ReadFileBytes(JournalPath())), "edit_more.pro");
  EXPECT_EQ(Run({kData + "edit_more_replay.script"}, &out), 0) << out;
  EXPECT_EQ(ReadFileBytes(TempPath("more_replayed.dump")), ReadFileBytes(TempPath("coordinates.dump")));
}

TEST_F(ConsoleTest, SelectionByPolygonFilterObjectInsideAndOverlap) {
  std::string out;
  EXPECT_EQ(Run({kData + "edit_select.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "edit_select.out");
  for (const char* step : {"enhanced", "withobj", "inside", "overlap"})
    ExpectGolden(ReadFileBytes(TempPath(std::string(step) + ".dump")), std::string("edit_select_") + step + ".dump");
}

// Every modifier and parameter command on one object of each kind, on a demo copy whose metal2 paths
// default to 0.25 um, type 4 and extensions 0.1 and 0.2: the dumps, the output and the journal (with
// the values the bare commands took from the current layer) equal their golden files, Undo and Redo give
// the dumps of before and after, and a replay after the crash gives the last dump.
TEST_F(ConsoleTest, ModifierAndParameterCommandsJournalTheirValuesAndReplay) {
  const std::string tech = TempPath("demo.tec");
  std::string text = ReadFileBytes(tech);
  const std::string from = "metal2\t\t1.000\t0\t0.000\t0.000", to = "metal2\t\t0.250\t4\t0.100\t0.200";
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(), to);
  ASSERT_TRUE(platform::WriteWholeFile(tech, text));
  std::string out;
  EXPECT_EQ(Run({kData + "modify.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "modify.out");
  for (const char* step : {"created", "layers", "path", "placements", "label", "instance", "circles", "ellipse_circle",
                           "final"})
    ExpectGolden(ReadFileBytes(TempPath(std::string(step) + ".dump")), std::string("modify_") + step + ".dump");
  ExpectGolden(Normalize(ReadFileBytes(JournalPath())), "modify.pro");
  for (auto [a, b] : {std::pair{"width_before", "width_undone"}, std::pair{"width_1234", "width_redone"},
                      std::pair{"ellipse_before", "ellipse_undone"}, std::pair{"ellipse_circle", "ellipse_redone"}})
    EXPECT_EQ(ReadFileBytes(TempPath(std::string(a) + ".dump")), ReadFileBytes(TempPath(std::string(b) + ".dump")))
        << a << " " << b;
  EXPECT_EQ(Run({kData + "modify_replay.script"}, &out), 0) << out;
  EXPECT_EQ(ReadFileBytes(TempPath("modify_replayed.dump")), ReadFileBytes(TempPath("final.dump")));
}

TEST_F(ConsoleTest, ModifierWordsBareAndWrongPrintTheirUsageOrSelectionText) {
  std::string out;
  EXPECT_EQ(Run({kData + "modify_words.script"}, &out), 1);
  ExpectGolden(out, "modify_words.out");
  EXPECT_EQ(out.find("is not available"), std::string::npos);
}

// Verification results without a dialog: loaded from the top cell's folder, stepped through and centred
// on; a run prints its argument vector instead of starting the checker.
TEST_F(ConsoleTest, VerificationErrorsLoadAndStepWithoutADialog) {
  formats::CMemorySink sink;
  {
    formats::CBigEndianOutput out(&sink);
    formats::verification::CVerificationErrorWriter w(&out);
    w.BeginFile();
    const char* messages[] = {"M1 width", nullptr, "M1 space", "Poly width"};
    for (int i = 0; i < 4; ++i) {
      w.BeginError();
      w.Edge(i * 10000, 0, i * 10000 + 500, 500);
      if (messages[i]) w.Text(i * 10000, 0, messages[i]);
      w.EndError();
    }
    w.EndFile();
  }
  ASSERT_TRUE(platform::WriteWholeFile(TempPath("top._00/DRC_bin.1"), sink.Bytes()));
  std::string out;
  EXPECT_EQ(Run({kData + "errors.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "errors.out");
}

// Macro files run as one undo step, stop at the first failing line with its number, nest only so deep
// and read lines of any length; the selection written as a macro makes the same objects again; the
// script form doubles quotes; the file and dialog forms of the rows.
TEST_F(ConsoleTest, MacrosRunAsOneStepStopAtTheFailingLineAndMakeTheSelectionAgain) {
  const struct {
    const char* name;
    std::string text;
  } files[] = {
      {"comments.mcr", "; only comments\n\n   ; and blanks\n"},
      {"three.mcr", "Rectangle metal1 0,0 1,1\n\nRectangle metal1 2,2 3,3 ; the second\r\nRectangle metal1 4,4 5,5"},
      {"failing.mcr", "Rectangle metal1 0,0 1,1\n\nbogusword\nRectangle metal1 2,2 3,3\n"},
      {"two words.mcr", "; a file with a blank in its name\n"},
      {"self.mcr", "Macro self.mcr\n"},
      {"move.mcr", "move 1,1 2,2 ; shift\n"},
  };
  for (const auto& f : files) ASSERT_TRUE(platform::WriteWholeFile(TempPath(f.name), f.text));
  std::string polygon = "Polygon metal1";
  for (int i = 0; polygon.size() < 20000; ++i) polygon += " " + std::to_string(i % 2 ? i : 0) + "," + std::to_string(i);
  ASSERT_TRUE(platform::WriteWholeFile(TempPath("long.mcr"), polygon + "\n"));
  std::string out;
  EXPECT_EQ(Run({kData + "macro.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "macro.out");
  for (const char* step : {"three", "three_undone", "moved"})
    ExpectGolden(ReadFileBytes(TempPath(std::string(step) + ".dump")), std::string("macro_") + step + ".dump");
  ExpectGolden(ReadFileBytes(TempPath("all.txt.mcr")), "macro_all.mcr");
  ExpectGolden(ReadFileBytes(TempPath("all.vbs")), "macro_all.vbs");
  ExpectGolden(ReadFileBytes(TempPath("dialog.mcr")), "macro_dialog.mcr");
  EXPECT_EQ(ObjectsWithoutIds(ReadFileBytes(TempPath("rebuilt.dump"))), ObjectsWithoutIds(ReadFileBytes(TempPath("before.dump"))));
  EXPECT_TRUE(ObjectsWithoutIds(ReadFileBytes(TempPath("deleted.dump"))).empty());
  EXPECT_EQ(out.find("is not available"), std::string::npos);
  // The macros' lines journaled themselves, each run bracketed as one undo step.
  const std::string journal = ReadFileBytes(JournalPath());
  EXPECT_NE(journal.find("startnewundo\nrectangle metal1 0,0 1,1\nrectangle metal1 2,2 3,3\n"), std::string::npos);
  EXPECT_EQ(Run({kData + "macro_replay.script"}, &out), 0) << out;
  EXPECT_EQ(ReadFileBytes(TempPath("replayed.dump")), ReadFileBytes(TempPath("live.dump")));
}

// The instance group: display levels in range and on instances only, by cell name, from the dialog;
// flattening refused while a paste floats, EnhancedFlatten's forms; a replay after the crash gives the
// live cell.
TEST_F(ConsoleTest, InstanceLevelsAndFlatteningJournalWhatTheySetAndReplay) {
  std::string out;
  EXPECT_EQ(Run({kData + "instance.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "instance.out");
  for (const char* step : {"levels", "flattened"})
    ExpectGolden(ReadFileBytes(TempPath(std::string(step) + ".dump")), std::string("instance_") + step + ".dump");
  ExpectGolden(Normalize(ReadFileBytes(JournalPath())), "instance.pro");
  EXPECT_EQ(Run({kData + "instance_replay.script"}, &out), 0) << out;
  EXPECT_EQ(ReadFileBytes(TempPath("replayed.dump")), ReadFileBytes(TempPath("flattened.dump")));
}

// MoveOrigin, ReferencePoint and BreakPath without the window: the reference-point form journals the
// point it took, the origin is a break point like any other, and the group guards refuse under the
// paste, vertex-editing and fillet tools with their texts; a replay after the crash gives the live cell.
TEST_F(ConsoleTest, PointCommandsAndGroupGuardsJournalAndReplay) {
  std::string out;
  EXPECT_EQ(Run({kData + "points.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "points.out");
  ExpectGolden(ReadFileBytes(TempPath("points_live.dump")), "points_live.dump");
  ExpectGolden(Normalize(ReadFileBytes(JournalPath())), "points.pro");
  EXPECT_EQ(Run({kData + "points_replay.script"}, &out), 0) << out;
  EXPECT_EQ(ReadFileBytes(TempPath("points_replayed.dump")), ReadFileBytes(TempPath("points_live.dump")));
}

// Edit in place and the view levels in the console: down into the one selected instance's cell, an edit
// there, Set Level through its dialog with the save question, up and to the top; the level words warn
// at their limits.
TEST_F(ConsoleTest, EditInPlaceAndViewLevelsRunWithoutTheWindow) {
  std::string out;
  EXPECT_EQ(Run({kData + "eip.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "eip.out");
  ExpectGolden(ReadFileBytes(TempPath("eip_via.dump")), "eip_via.dump");
  ExpectGolden(ReadFileBytes(TempPath("eip_top.dump")), "eip_top.dump");
}

// Undo and Redo, grouping, the selection by group and by label text: journaled so that a replay after
// the crash gives the live cell, a group by its first member's id.
TEST_F(ConsoleTest, UndoGroupsAndLabelSelectionsJournalAndReplay) {
  std::string out;
  EXPECT_EQ(Run({kData + "structure.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "structure.out");
  ExpectGolden(Normalize(ReadFileBytes(JournalPath())), "structure.pro");
  EXPECT_EQ(Run({kData + "structure_replay.script"}, &out), 0) << out;
  EXPECT_EQ(ReadFileBytes(TempPath("replayed.dump")), ReadFileBytes(TempPath("structure.dump")));
}

// The words given without their values ask their dialogs (answered by ".dialog"): a missing dialog
// refuses naming it, Cancel changes nothing, OK echoes the completed line and runs it as typed, the
// circular and along pages and Set Repeat in The Object among them; the journal replays to the live cell.
TEST_F(ConsoleTest, BareWordsCompleteTheirLinesFromTheirDialogsAndReplay) {
  std::string out;
  EXPECT_EQ(Run({kData + "dialogs.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "dialogs.out");
  for (const char* step : {"array", "polar", "along", "setrepeat"})
    ExpectGolden(ReadFileBytes(TempPath(std::string(step) + ".dump")), std::string("dialogs_") + step + ".dump");
  ExpectGolden(Normalize(ReadFileBytes(JournalPath())), "dialogs.pro");
  EXPECT_EQ(Run({kData + "dialogs_replay.script"}, &out), 0) << out;
  EXPECT_EQ(ReadFileBytes(TempPath("replayed.dump")), ReadFileBytes(TempPath("dialogs.dump")));
}

// A session that crashes after a mix of edits comes back whole: selections by point, window, label,
// group and id, copy, move, align, stretch, flatten, the Repeat dialog's array and polar pages, a
// 33.3333 degree rotation from the Rotate dialog, a two-word label and edits of a 300-vertex polygon.
// The reopened cell replays its journal to the live cell, ids, groups and selection included.
TEST_F(ConsoleTest, ACrashAfterMixedEditsReplaysToTheLiveCell) {
  std::string out;
  EXPECT_EQ(Run({kData + "recovery.script"}, &out), 0) << out;
  ExpectGolden(ReadFileBytes(TempPath("recovery.dump")), "recovery.dump");
  EXPECT_EQ(Run({kData + "dialogs_replay.script"}, &out), 0) << out;
  EXPECT_EQ(ReadFileBytes(TempPath("replayed.dump")), ReadFileBytes(TempPath("recovery.dump")));
}

// Copy by its three forms, MoveTo by each kind of anchor, AlignObject's words and its spacing forms,
// MoveOriginToCenter on the grid and on the exact common centre of circles; the refusals' texts; the
// journal replays to the live cell.
TEST_F(ConsoleTest, CopyMoveToAlignAndOriginToCentreJournalAndReplay) {
  std::string out;
  EXPECT_EQ(Run({kData + "moves.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "moves.out");
  for (const char* step : {"moved", "centred", "circles"})
    ExpectGolden(ReadFileBytes(TempPath(std::string(step) + ".dump")), std::string("moves_") + step + ".dump");
  ExpectGolden(Normalize(ReadFileBytes(JournalPath())), "moves.pro");
  EXPECT_EQ(Run({kData + "moves_replay.script"}, &out), 0) << out;
  EXPECT_EQ(ReadFileBytes(TempPath("replayed.dump")), ReadFileBytes(TempPath("circles.dump")));
}

// The settings commands: their checks and texts, and the option files they write (a rejected argument
// and a per-kind command already in its state write nothing; the toggles and SLayerNumber wait for the
// next write).
TEST_F(ConsoleTest, OptionCommandsCheckTheirArgumentsAndWriteTheOptionFiles) {
  std::string out;
  EXPECT_EQ(Run({kData + "options.script"}, &out), 1);  // the refusals fail
  ExpectGolden(out, "options.out");
  ExpectGolden(ReadFileBytes(TempPath("demo.ini")), "options_demo.ini");
  ExpectGolden(ReadFileBytes(TempPath("profile/user/preference.opt")), "options_preference.opt");
}

// The project and cell words without their values ask their dialogs: a ".dialog" answer completes the
// typed line, which is echoed and run; Cancel and a dialog that did its own work answer quietly; a word
// nobody answers names its missing dialog; none says "Fail".
TEST_F(ConsoleTest, ProjectAndCellWordsAnswerFromTheirDialogsOrNameThem) {
  const std::string script = TempPath("project_dialogs.script");
  ASSERT_TRUE(platform::WriteWholeFile(script,
                                       ".project demo.prj\n"
                                       ".dialog NewCell fresh\nNewCell\n"
                                       ".dialog NewCell cancel\nNewCell\n"
                                       ".dialog MakeHierarchyFile done\nMakeHierarchyFile\n"
                                       "BackupProject\nDeleteCell\nImport\nExport\nBindLibrary\nUnbindLibrary\n"));
  std::string out;
  Run({script}, &out);
  EXPECT_NE(out.find("Command>  NewCell fresh\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Fail"), std::string::npos) << out;
  EXPECT_EQ(out.find("MakeHierarchyFile: the"), std::string::npos) << out;
  for (const char* word : {"BackupProject", "DeleteCell", "Import", "Export", "BindLibrary"})
    EXPECT_NE(out.find(std::string("ERROR>  ") + word + ": the "), std::string::npos) << word << "\n" << out;
  std::string prj;
  ASSERT_TRUE(platform::ReadWholeFile(TempPath("demo.prj"), &prj));
  EXPECT_NE(prj.find("CELL\tfresh\t"), std::string::npos) << prj;
}

// A per-kind command already in its state and the bare toggles leave the option file untouched.
TEST_F(ConsoleTest, OptionCommandsThatChangeNothingWriteNoFile) {
  const std::string script = TempPath("same.script");
  ASSERT_TRUE(platform::WriteWholeFile(script, ".project demo.prj\nSPolygonBoundaryVisible on\nSSnapEnable\n"
                                               "SGravityMode\nSLayerNumber 30\nSSnapIncludeRuler\n"));
  std::string out;
  EXPECT_EQ(Run({script}, &out), 0) << out;
  EXPECT_FALSE(platform::FileExists(TempPath("demo.ini")));
  EXPECT_FALSE(platform::FileExists(TempPath("profile/user/preference.opt")));
}

// The layer group, the verification words without their runs, and the view group without a window.
TEST_F(ConsoleTest, LayerAndMiscellaneousCommands) {
  std::string out;
  EXPECT_EQ(Run({kData + "layers.script"}, &out), 1);
  ExpectGolden(out, "layers.out");
}

TEST_F(ConsoleTest, HelpPrintsTheCommandReference) {
  std::string out;
  EXPECT_EQ(Run({kData + "help.script"}, &out), 1);  // "Help nosuch" fails
  ExpectGolden(out, "help.out");
}

namespace {

// The dump with its selection line as a set: Undo of a cut gives back which objects were selected, not
// the order they were selected in.
std::string SelectionAsSet(std::string dump) {
  const size_t at = dump.find("\nselection");
  if (at == std::string::npos) return dump;
  const size_t end = dump.find('\n', at + 1);
  std::istringstream ids(dump.substr(at + 11, end - at - 11));
  std::vector<int> sorted;
  for (int id; ids >> id;) sorted.push_back(id);
  std::sort(sorted.begin(), sorted.end());
  std::string line = "\nselection";
  for (int id : sorted) line += " " + std::to_string(id);
  return dump.replace(at, end - at, line);
}

// The lines of `after` that `before` lacks ("+ ") and those of `before` that `after` lacks ("- "), each
// in its dump's order (a line counted as often as it occurs).
std::string LineChanges(const std::string& before, const std::string& after) {
  const auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const std::vector<std::string> a = lines(before), b = lines(after);
  std::map<std::string, int> count;
  for (const std::string& l : a) ++count[l];
  std::string added;
  for (const std::string& l : b)
    if (count[l] > 0)
      --count[l];
    else
      added += "+ " + l + "\n";
  std::string removed;
  for (const std::string& l : a)
    if (count[l] > 0) {
      --count[l];
      removed += "- " + l + "\n";
    }
  return removed + added;
}

// The dumps a step script names, in its order: every step's dump joins one golden text; the dump
// after its Undo must equal the one before the step (counters aside: the ids handed out stay used), and
// the one after its Redo the step's own; a refused step's dump equals the one before it.
std::string StepDumps(const std::string& script, const std::function<std::string(const std::string&)>& read) {
  std::string joined;
  std::istringstream lines(script);
  const auto ends = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".dump ", 0) != 0) continue;
    const std::string name = line.substr(6);
    if (ends(name, "_before.dump") || name == "live.dump") continue;  // the live cell: the replay checks it
    if (ends(name, "_refused.dump")) {
      // A refusal changes nothing (its "Steps>" lines show it made no undo step).
      const std::string base = name.substr(0, name.size() - std::string(".dump").size());
      EXPECT_EQ(read(name), read(base + "_before.dump")) << base;
    }
    if (ends(name, "_undone.dump")) {
      const std::string base = name.substr(0, name.size() - std::string("_undone.dump").size());
      EXPECT_EQ(SelectionAsSet(WithoutCounters(read(name))), SelectionAsSet(WithoutCounters(read(base + "_before.dump"))))
          << base << ": Undo";
      continue;
    }
    if (ends(name, "_redone.dump")) {
      const std::string base = name.substr(0, name.size() - std::string("_redone.dump").size());
      EXPECT_EQ(SelectionAsSet(read(name)), SelectionAsSet(read(base + ".dump"))) << base << ": Redo";
      continue;
    }
    // A step's dump as what it changed against the dump before it: the whole cell of every step would
    // make a golden of megabytes, while the lines taken out and put in show each step exactly.
    const std::string base = name.substr(0, name.size() - std::string(".dump").size());
    const std::string before = read(base + "_before.dump");  // empty for the dumps without one
    joined += "== " + name + "\n" + (before.empty() ? read(name) : LineChanges(before, read(name)));
  }
  return joined;
}

}  // namespace

// Every geometry command of the cuts, rotations, reflections and conversions on a band of every kind
// (rectangle, polygon, paths of types 0, 1, 2 and 4, circle, arc, ellipse, label, instance) per step,
// in its full and short words: each step's dump equals its golden, "Steps>" shows one undo step per
// change and none per refusal, Undo and Redo give the dumps of before and after, and a replay of the
// journal after the crash gives the live cell, ids included.
TEST_F(ConsoleTest, GeometryCommandsStepUndoRedoAndReplay) {
  for (const char* name : {"geometry", "geometry_b"}) {
    SCOPED_TRACE(name);
    std::string out;
    Run({kData + name + ".script"}, &out);
    ExpectGolden(out, std::string(name) + ".out");
    ExpectGolden(StepDumps(ReadFileBytes(kData + name + ".script"),
                           [&](const std::string& dump) { return ReadFileBytes(TempPath(dump)); }),
                 std::string(name) + ".dumps");
    ASSERT_EQ(Run({kData + name + "_replay.script"}, &out), 0) << out;
    EXPECT_EQ(ReadFileBytes(TempPath("replayed.dump")), ReadFileBytes(TempPath("live.dump")));
  }
}

// Scripts written by MakeVBS and by hand drive the console through its automation endpoint as they
// would drive the editor: the five objects come back in a fresh cell, the named methods echo and run
// their commands, a script the host does not read runs nothing, and two hosts at once both finish.
TEST_F(ConsoleTest, ScriptHostsDriveTheConsoleThroughItsAutomationEndpoint) {
  // The endpoints go under the test's private profile folder.
  std::string runtime;
  if (const char* r = std::getenv("XDG_RUNTIME_DIR")) runtime = r;
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("KELVOR_AUTOMATION");
  std::string calls =
      "Option Explicit\n"
      "Dim k, Result\n"
      "Set k = CreateObject(\"KelvorPro.Application\")\n"
      "k.Execute(\"zoomfit\")\n"
      "k.Execute(\"\")\n"
      "k.Execute(\"   \")\n"
      "k.Execute(\"Label \"\"two words\"\" metal1 7,7\")\n"
      "Result = k.Rectangle(\"\", 0, 0, 1.5, 2)\n"
      "WScript.Echo \"Rectangle: \" & Result\n"
      "k.SelectAll\n"
      "Call k.Move(0, 0, 2.5, 0)\n"
      "Result = k.Undo ' the move goes again\n"
      "WScript.Echo \"Undo: \" & Result\n"
      "k.ShowErrorMessageBox : k.HideErrorMessageBox\n"
      "Result = k.Import(\"a.gds\", \"b\")\n"
      "WScript.Echo \"Import: \" & Result\n"
      "Result = k.Zoom(0, 0, 1, 1)\n"
      "WScript.Echo \"Zoom: \" & Result\n"
      "Result = k.Circle(\"metal2\", 3, 3, _\n"
      "                  0.75)\n"
      "WScript.Echo \"Circle: \" & Result\n";
  std::string left = "Set k = CreateObject(\"KelvorPro.Application\")\n", right = left;
  for (int i = 0; i < 25; ++i) {
    left += "k.Execute(\"Rectangle metal1 " + std::to_string(i) + ",0 " + std::to_string(i) + ".5,1\")\n";
    right += "k.Rectangle \"metal2\", " + std::to_string(i) + ", 5, " + std::to_string(i) + ".5, 6\n";
  }
  ASSERT_TRUE(platform::WriteWholeFile(TempPath("calls.vbs"), calls));
  ASSERT_TRUE(platform::WriteWholeFile(TempPath("left.vbs"), left));
  ASSERT_TRUE(platform::WriteWholeFile(TempPath("right.vbs"), right));
  ASSERT_TRUE(platform::WriteWholeFile(TempPath("refused.vbs"), "Set k = CreateObject(\"KelvorPro.Application\")\n"
                                                                 "k.Execute(\"Rectangle metal1 0,0 1,1\")\n"
                                                                 "If True Then k.Undo\n"));
  std::string out;
  EXPECT_EQ(Run({kData + "automation.script"}, &out), 1);  // the refused script fails
  if (!runtime.empty()) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ExpectGolden(out, "automation.out");
  auto objects = [this](const char* dump) {
    std::string text = ReadFileBytes(TempPath(dump));
    return text.substr(text.find('\n'));  // without the cell's name
  };
  EXPECT_NE(objects("five_made.dump").find("\"two words\""), std::string::npos);
  EXPECT_EQ(objects("five_run.dump"), objects("five_made.dump"));
  ExpectGolden(ReadFileBytes(TempPath("calls.dump")), "automation_calls.dump");
  // Both hosts' rectangles, in whatever order their calls came.
  std::vector<std::string> boxes;
  const std::string two = ReadFileBytes(TempPath("two.dump"));
  for (size_t at = two.find(" CBox "); at != std::string::npos; at = two.find(" CBox ", at + 1))
    boxes.push_back(two.substr(at + 6, two.find('\n', at) - at - 6));
  std::sort(boxes.begin(), boxes.end());
  EXPECT_EQ(boxes.size(), 50u);
  EXPECT_TRUE(std::binary_search(boxes.begin(), boxes.end(), "L0 D0 G0 box=24000,0,24500,1000"));
  EXPECT_TRUE(std::binary_search(boxes.begin(), boxes.end(), "L1 D0 G0 box=24000,5000,24500,6000"));
  // The error box switch is not a preference written to the file.
  EXPECT_FALSE(platform::FileExists(TempPath("profile/user/preference.opt")));
}

// Every word of the verification, option and layer groups, bare and with a bad argument, in a project
// with a cell open: each has a handler, and none of them needs the editor's window.
TEST_F(ConsoleTest, EveryWordOfTheLastGroupsHasAHandler) {
  CCommandInterpreter interpreter;
  std::string script = ".project demo.prj\n.open top\n";
  std::vector<std::string> words;
  for (const std::string& key : interpreter.SortedKeys()) {
    const int code = interpreter.Resolve(key);
    if ((code >= 0x800 && code <= 0x80C) || (code >= 0x900 && code <= 0x979) || (code >= 0xA00 && code <= 0xA30))
      words.push_back(key);
  }
  ASSERT_GT(words.size(), 200u);
  // A word may close the cell or load another technology: the cell opens again after each.
  for (const std::string& w : words) script += w + "\n" + w + " ~bad~ 1,x\n.open top\n";
  ASSERT_TRUE(platform::WriteWholeFile(TempPath("walk.script"), script));
  ExpectEveryWordRan(TempPath("walk.script"), words);
}

// Every key of the keyword table but the view group's, bare and with a bad argument, with a cell open
// and its objects selected: each prints its own text, does its work, or names what is missing; none
// says the command is not available, and only the view group's words need the editor's window.
TEST_F(ConsoleTest, EveryKeyButTheViewGroupsRunsWithoutTheWindow) {
  CCommandInterpreter interpreter;
  const std::string reopen = ".project demo.prj\n.open top\nselectall\n";
  std::string script = reopen;
  std::vector<std::string> words;
  for (const std::string& key : interpreter.SortedKeys()) {
    const int code = interpreter.Resolve(key);
    if (code < 0x400 || code > 0x4FF) words.push_back(key);
  }
  ASSERT_GT(words.size(), 550u);
  // A word may close the cell or the project, or load another technology: both open again after each.
  for (const std::string& w : words) script += w + "\n" + w + " ~bad~ 1,x\n" + reopen;
  ASSERT_TRUE(platform::WriteWholeFile(TempPath("walk_all.script"), script));
  ExpectEveryWordRan(TempPath("walk_all.script"), words);
}
