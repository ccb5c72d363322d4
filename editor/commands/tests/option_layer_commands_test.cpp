// The option and layer groups on the headless host over a fresh copy of the demo project: what they
// store (the settings, the technology, the profile), what a journal replay may change, and the texts.

#include <gtest/gtest.h>

#include "editor/commands/command.h"
#include "editor/commands/command_reference.h"
#include "editor/commands/headless/headless_host.h"
#include "editor/commands/journal.h"
#include "editor/commands/option_settings.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/technology/tech_file.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/testing/strict_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/base/text.h"

namespace {

using platform::testing::LogCapture;

// Runs each test on the real headless host with cell "top" of a newly generated demo project open.
// Run() feeds a line to the interpreter as if typed, and the small readers look at where the
// result may land: the layer table of the technology, the project's option file or the user's
// profile folder. The assertions in SetUp() are fatal, so a test body does not start without an
// open cell.
class OptionLayerTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_EQ(platform::RunProcess(DEMO_GENERATE, {TempDir()}), 0);
    host_ = std::make_unique<CHeadlessHost>();
    ASSERT_TRUE(host_->OpenProject(TempPath("demo.prj")));
    ASSERT_TRUE(host_->OpenCell("top"));
  }
  // The host goes first, while the project's files still exist; as a plain member it would outlive
  // the temporary folder.
  void TearDown() override {
    host_.reset();
    TempDirTest::TearDown();
  }
  int Run(const std::string& line) {
    CCommand command;
    command.ParseLine(line);
    return host_->GetInterpreter()->Execute(command);
  }
  // Null when there is no technology or the name is unknown; the tests use it only with layers of
  // the demo. The index is the technology's, while LayerIndex() asks the layer pane for its own.
  const LayerDef* Layer(const char* name) const {
    CTechFile* tech = host_->Tech();
    const int index = tech ? tech->SearchLayer(name) : -1;
    return index >= 0 ? tech->Layer(index) : nullptr;
  }
  std::string IniPath() const { return TempPath("demo.ini"); }
  std::string PreferencePath() const {
    return platform::GetProfileRootFolder(platform::ProfileRoot::kCurrentUser) + "/preference.opt";
  }
  int LayerIndex(const char* name) const { return host_->GetLayerPane()->SearchLayer(name); }

  std::unique_ptr<CHeadlessHost> host_;
};

TEST_F(OptionLayerTest, TechnologyDefaultsGoToTheCurrentLayerAndMarkTheTechnology) {
  // These commands name no layer and write to the current one, so it is chosen first. The check
  // after it shows that choosing a layer does not count as a change of the technology.
  ASSERT_TRUE(host_->SetValue("Layer", "metal1"));
  ASSERT_FALSE(host_->Tech()->IsModified());
  EXPECT_EQ(Run("SPathWidth 0.25"), 1);
  // Widths are typed in user units and stored as integers, a thousand to the unit: 0.25 becomes
  // 250.
  EXPECT_EQ(Layer("metal1")->path_width, 250);
  EXPECT_EQ(Run("SPathType 4"), 1);
  EXPECT_EQ(Layer("metal1")->path_type, 4);
  EXPECT_EQ(Run("SDataType 7"), 1);
  EXPECT_EQ(Layer("metal1")->datatype, 7);
  EXPECT_TRUE(host_->Tech()->IsModified());
  // Nothing of it goes to the option file.
  EXPECT_FALSE(platform::FileExists(IniPath()));
}

// The command core reads the values the commands stored, and the journal's snapshot writes them.
TEST_F(OptionLayerTest, TheCommandCoreFollowsTheSettings) {
  ASSERT_EQ(Run("SUndoHistory 7"), 1);
  ASSERT_EQ(Run("SGrid 2 9"), 1);
  ASSERT_EQ(Run("SKind off TX"), 1);
  const CCommandSettings* s = host_->GetSettings();
  EXPECT_EQ(s->undo_history, 7);
  EXPECT_EQ(s->grid_minor, 2);
  EXPECT_EQ(s->grid_major, 9);
  // TX is entry 10 of the kind table.
  EXPECT_EQ(s->selectable_kinds[10], 0);
  // .set goes through the same settings.
  ASSERT_TRUE(host_->SetValue("SUndoHistory", "12"));
  // The reverse direction: a value set on the host must be visible in the option store as well.
  EXPECT_EQ(OptionSettings()->GetInt("SUndoHistory"), 12);
}

// A replay runs its snapshot's option commands: the values change for the replay only, no option file
// is rewritten with them, and the values in force before come back.
TEST_F(OptionLayerTest, AReplayChangesSettingsInMemoryOnly) {
  // Switches journaling on for the cell; the values that follow differ from those in the journal,
  // so a leftover from the replay cannot pass for the original.
  ASSERT_TRUE(host_->SetValue("SDisableJournaling", "0"));
  ASSERT_EQ(Run("SUndoHistory 40"), 1);
  ASSERT_EQ(Run("SGrid 3 6"), 1);
  // With both option files removed, a write during the replay would create them again and be
  // noticed.
  ASSERT_TRUE(platform::RemoveFile(IniPath()));
  ASSERT_TRUE(platform::RemoveFile(PreferencePath()));
  CCell* cell = host_->Document()->GetEditCell();
  auto* journal = dynamic_cast<CJournal*>(cell->GetJournal());
  ASSERT_NE(journal, nullptr);
  const std::string text = "[VERSION=PRO]\nSUndoHistory 5\nSGrid 1 5\nVKind OFF ALL\nrectangle metal1 0,0 1,1\n";
  ASSERT_TRUE(platform::WriteWholeFile(platform::JoinPath(cell->GetFolderPath(), kJournalFileName), text));
  platform::testing::StrictPrompts prompts;
  prompts.AnswerMessageBox(platform::IDOK);
  journal->Replay();
  EXPECT_FALSE(platform::FileExists(IniPath()));
  EXPECT_FALSE(platform::FileExists(PreferencePath()));
  // The 40 has to be back in three places that hold it: the option store, the command settings and
  // the limit of the cell's undo chain. Restoring only the store would leave the undo history cut
  // at 5.
  EXPECT_EQ(OptionSettings()->GetInt("SUndoHistory"), 40);
  EXPECT_EQ(OptionSettings()->GetInt("SGridMinor"), 3);
  // Shows that the journal's "VKind OFF ALL" did not outlast the replay.
  EXPECT_EQ(OptionSettings()->Kinds(false)[1], 1);
  EXPECT_EQ(host_->GetSettings()->undo_history, 40);
  ASSERT_NE(host_->GetActiveView(), nullptr);
  EXPECT_EQ(cell->GetUndoChain()->GetLimit(), 40);
}

TEST_F(OptionLayerTest, LayerFlagsByNameAndAll) {
  const int metal1 = LayerIndex("metal1"), poly = LayerIndex("poly");
  ASSERT_GE(metal1, 0);
  ASSERT_GE(poly, 0);
  {
    LogCapture log;
    // An unknown name is reported and passed over; the other names on the line still take effect
    // and the command succeeds.
    EXPECT_EQ(Run("VLayer off metal1 nosuch"), 1);
    EXPECT_FALSE(host_->GetLayerPane()->IsLayerVisible(metal1));
    EXPECT_TRUE(host_->GetLayerPane()->IsLayerVisible(poly));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "ERROR>  Not defined layer name 'nosuch'\r\n");
    EXPECT_EQ(log.Lines()[0].level, platform::kLogWarning);
  }
  // ALL wins over names that follow it: only poly is named, yet metal1 is switched off too.
  EXPECT_EQ(Run("SLayer off all poly"), 1);
  EXPECT_FALSE(host_->GetLayerPane()->IsLayerSelectable(metal1));
  EXPECT_EQ(Run("VLayer on all metal1"), 1);
  EXPECT_TRUE(host_->GetLayerPane()->IsLayerVisible(metal1));
  // Visible, selectable and filled are separate flags, and a single name touches only that layer.
  EXPECT_EQ(Run("FLayer off poly"), 1);
  EXPECT_FALSE(host_->GetLayerPane()->IsLayerFilled(poly));
  EXPECT_TRUE(host_->GetLayerPane()->IsLayerFilled(metal1));
  EXPECT_EQ(Run("Layer poly"), 1);
  EXPECT_EQ(host_->GetLayerPane()->GetCurrentLayerName(), "poly");
}

// TempTechChange backs the colours up; a colour changed meanwhile is undone by any word but ON.
TEST_F(OptionLayerTest, TemporaryColoursComeBack) {
  // Copied by value, so it keeps the colour from before the changes.
  const platform::Color line = Layer("metal1")->style.line_color;
  platform::testing::StrictPrompts prompts;
  // A refusal here is a message box and not a log line, so an answer must be queued before each
  // command that is expected to fail.
  prompts.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(Run("SetNormalLayerLineColor metal1 1 2 3"), 0);
  ASSERT_EQ(prompts.Calls().size(), 1u);
  EXPECT_EQ(prompts.Calls()[0].text, "Temporary technology change is not enabled. So can't change line color.");
  EXPECT_EQ(Layer("metal1")->style.line_color, line);
  ASSERT_EQ(Run("TempTechChange ON"), 1);
  ASSERT_EQ(Run("SetNormalLayerLineColor metal1 1 2 3"), 1);
  EXPECT_EQ(Layer("metal1")->style.line_color, platform::Rgb(1, 2, 3));
  prompts.AnswerMessageBox(platform::IDOK);
  // 256 is one past the largest colour value; the message names the component that is out of
  // range.
  EXPECT_EQ(Run("SetSelectedLayerColor metal1 1 256 3"), 0);
  EXPECT_EQ(prompts.Calls().back().text, "Green value must be 0 - 255.");
  ASSERT_EQ(Run("TempTechChange whatever"), 1);
  EXPECT_EQ(Layer("metal1")->style.line_color, line);
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  // The default of -1 tells a stored 0 from an entry that is not there.
  EXPECT_EQ(profile.GetInt("TempTechChange", "ChangeEnable", -1), 0);
}

TEST_F(OptionLayerTest, ProfileSwitchesOfTheDrawing) {
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  // Without an argument the command flips the switch: the first call stores 0, the second 1. An
  // argument it does not know fails instead of flipping.
  EXPECT_EQ(Run("SmallInstanceDraw"), 1);
  EXPECT_EQ(profile.GetInt("SmallInstanceDraw", "EnableToLineOrDot", -1), 0);
  EXPECT_EQ(Run("SmallInstanceDraw"), 1);
  EXPECT_EQ(profile.GetInt("SmallInstanceDraw", "EnableToLineOrDot", -1), 1);
  EXPECT_EQ(Run("SmallInstanceDraw maybe"), 0);
  EXPECT_EQ(Run("SetInstanceNameColor 10 20 30"), 1);
  EXPECT_EQ(profile.GetInt("SetInstanceNameColor", "InstanceNameGreenValue", -1), 20);
  EXPECT_EQ(profile.GetInt("SetInstanceNameColor", "ChangeEnable", -1), 1);
  // The same command has two forms: three numbers store a colour and enable it, "off" disables it.
  EXPECT_EQ(Run("SetInstanceNameColor off"), 1);
  EXPECT_EQ(profile.GetInt("SetInstanceNameColor", "ChangeEnable", -1), 0);
}

// Every entry of the reference and each alias it lists name one command of the interpreter.
TEST_F(OptionLayerTest, ReferenceNamesAndAliasesResolveToOneCode) {
  CCommandReference reference;
  const std::string& text = reference.Text();
  const CCommandInterpreter& interpreter = *host_->GetInterpreter();
  int entries = 0;
  // An entry starts with "+[" and its names end at the next colon, so a head like "+[A][B]:" gives
  // "a" and "b". When no bracket is left, find() returns npos, which is not below the colon, and
  // the inner loop ends.
  for (size_t pos = 0; (pos = text.find("+[", pos)) != std::string::npos; ++pos) {
    const size_t colon = text.find(':', pos);
    ASSERT_NE(colon, std::string::npos);
    std::vector<std::string> names;
    for (size_t open = text.find('[', pos); open < colon; open = text.find('[', open + 1))
      names.push_back(platform::ToLowerAscii(text.substr(open + 1, text.find(']', open) - open - 1)));
    ASSERT_FALSE(names.empty());
    const int code = interpreter.Resolve(names[0]);
    EXPECT_GE(code, 0) << names[0];
    for (const std::string& alias : names) {
      // Stays null when the alias is a keyword itself and is set when Resolve() had to complete
      // it. An alias that works only as an abbreviation could stop working once another keyword
      // begins the same way.
      const std::string* completed = nullptr;
      EXPECT_EQ(interpreter.Resolve(alias, &completed), code) << names[0] << " [" << alias << "]";
      EXPECT_EQ(completed, nullptr) << alias << " is no key of its own";
    }
    ++entries;
  }
  // Also guards the scan: if the format of the reference changed and no entry was found, the
  // checks above would pass without testing anything.
  EXPECT_EQ(entries, 312);
}

}  // namespace
