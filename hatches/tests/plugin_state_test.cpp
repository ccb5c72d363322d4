// The four plug-ins through the host: loading, identifiers, the text form, states and origins, and what
// the exports do without a current state.
#include <string>

#include "editor/technology/tech_file.h"
#include "editor/technology/stipple.h"
#include "hatches/tests/hatch_test_support.h"
#include "platform/base/paths.h"

namespace hatch_test {
namespace {

// Exercises the plug-ins on two levels: through the host's bindings, which carry a state each, and
// through the raw exported entries, which work on one current state per library. Raw calls
// therefore depend on what was made current before them, by set_state or by a binding's call. The
// tests cover loading, the text form read by melt and written by freeze, the copying and resetting
// of states, and the results returned once no state is current. States made with new_state belong
// to the test, which must delete them.
struct Plugin {
  const char* identifier;
  const char* file;
  const char* defaults;
};
// The default texts must match what freeze writes character for character, so changing a pattern's
// default parameter means changing its row here. Lookups go by identifier, so the order of the
// rows does not matter.
const Plugin kPlugins[] = {
    {"Crosses", "crosses.so", "[ Crosses 10 0 11 11 0 3 0 ]"},
    {"Stripes", "stripes.so", "[ Stripes 45 5 ]"},
    {"Vendrils", "vendrils.so", "[ Vendrils 10 0 11 11 0 3 ]"},
    {"Zigzags", "zigzags.so", "[ Zigzags 45 11 22 11 ]"},
};

using HatchPlugins = HatchPluginTest;

TEST_F(HatchPlugins, TheFourLoadWithTheirIdentifiersAndDefaults) {
  ASSERT_EQ(manager_->GetPlugins().size(), 4u);
  for (const Plugin& p : kPlugins) {
    CHatchModule* module = Module(p.identifier);
    ASSERT_NE(module, nullptr) << p.identifier;
    EXPECT_EQ(platform::PathFileName(module->Path()), p.file);
    int32_t version = 0;
    EXPECT_EQ(module->Table().clue(&version), &version);
    EXPECT_EQ(version, HATCH_INTERFACE_VERSION);
    CHatchBinding& binding = Bind(p.identifier);
    EXPECT_EQ(binding.GetIdentifier(), p.identifier);
    EXPECT_EQ(binding.Freeze(), p.defaults);
    // A small buffer gets the start (the binding's state is still current after its Freeze) of the text, terminated; the whole length comes back.
    char small[8];
    // Filling the buffer first makes a missing terminator show up as stray letters in the
    // comparison below.
    std::fill(std::begin(small), std::end(small), 'x');
    // The result is the length of the full text, not of what fitted: "[ Stripes 45 5 ]" returns 16
    // although only 7 characters and the terminator go into the 8 bytes. A caller can thus tell
    // that its text was cut.
    EXPECT_EQ(module->Table().freeze(small, sizeof small), static_cast<int32_t>(std::string(p.defaults).size()));
    EXPECT_EQ(std::string(small), std::string(p.defaults).substr(0, 7));
  }
  EXPECT_EQ(manager_->FindByIdentifier("crosses"), -1);  // the host compares with case
}

// The rotations used here already lie within the stored range. One that needs wrapping, such as
// 375, would be written back as 15 and break the byte comparison.
TEST_F(HatchPlugins, StippleListLinesBindAndAreWrittenBackByteForByte) {
  auto line = [](const std::string& name, const std::string& hatch) {
    std::string text = name + "\t";
    for (int i = 0; i < 16; ++i) text += "ffff0000\t";
    return text + hatch + "\r\n";
  };
  const std::string text = line("crosshatch", "Crosses [ Crosses 10 20 30 11 -4 3 2147483647 ]") +
                           line("dashes", "Vendrils [ Vendrils 2 -90 1 21 10 0 ]") +
                           line("zig", "Zigzags [ Zigzags 45 11 22 -2147483648 ]") +
                           line("lines", "Stripes [ Stripes 0 5 ]");
  const std::string path = WriteTempFile("s.lst", text);
  CTechFile tech(SUITE_HATCH_DIR);
  ASSERT_EQ(tech.ReadPatternFile(path.c_str()), 1);
  const char* identifiers[] = {"Crosses", "Vendrils", "Zigzags", "Stripes"};
  for (int i = 0; i < 4; ++i) {
    // The file's four lines are found at indexes 2 to 5, in file order. The assertion stops the
    // test before a null entry is dereferenced.
    ASSERT_NE(tech.Stipple(2 + i), nullptr);
    EXPECT_EQ(tech.Stipple(2 + i)->hatch->GetIdentifier(), identifiers[i]);
    EXPECT_TRUE(tech.Stipple(2 + i)->hatch->Draws()) << identifiers[i];
  }
  ASSERT_EQ(tech.WritePatternFile(TempPath("out.lst")), 1);
  EXPECT_EQ(ReadFileBytes(TempPath("out.lst")), text);
}

// Melt is all or nothing: a text that fails anywhere, even at its last number, must leave the
// earlier parameters in place.
TEST_F(HatchPlugins, MeltTakesWholeTextFormsOnly) {
  const std::string long_token(256, 'C');
  struct Case {
    const char* what;
    std::string text;
    bool accepted;
    const char* frozen;  // after melting onto a state holding "[ Crosses 10 15 11 11 0 3 0 ]"
  } cases[] = {
      {"lower case", "[ crosses 12 30 9 8 1 2 -3 ]", true, "[ Crosses 12 30 9 8 1 2 -3 ]"},
      {"bracket joined", "[ Crosses 12 30 9 8 1 2 -3]", true, "[ Crosses 12 30 9 8 1 2 -3 ]"},
      {"line end", "[ Crosses 12 30 9 8 1 2 -3 ]\r\n", true, "[ Crosses 12 30 9 8 1 2 -3 ]"},
      {"rotation wraps", "[ Crosses 10 375 11 11 0 3 0 ]", true, "[ Crosses 10 15 11 11 0 3 0 ]"},
      {"int32 limits", "[ Crosses -2147483648 0 1 1 0 0 2147483647 ]", true,
       "[ Crosses -2147483648 0 1 1 0 0 2147483647 ]"},
      {"opening joined", "[Crosses 12 30 9 8 1 2 -3 ]", false, nullptr},
      {"six numbers", "[ Crosses 12 30 9 8 1 2 ]", false, nullptr},
      {"letter", "[ Crosses 12 30 9 x 1 2 -3 ]", false, nullptr},
      {"no closing bracket", "[ Crosses 12 30 9 8 1 2 -3", false, nullptr},
      {"long token", "[ " + long_token + " 12 30 9 8 1 2 -3 ]", false, nullptr},
      {"beyond int32", "[ Crosses 12 30 9 8 1 2 2147483648 ]", false, nullptr},
      {"other pattern", "[ Stripes 45 5 ]", false, nullptr},
      {"empty", "", false, nullptr},
  };
  // The rotation of 15 differs from the default 0, so a refused text that reset the state would be
  // noticed.
  const char* start = "[ Crosses 10 15 11 11 0 3 0 ]";
  for (const Case& c : cases) {
    CHatchBinding& binding = Bind("Crosses", start);
    // Both setters return the value they replace, which is how the checks below read scale and
    // origin. 20 and (4, 5) differ from a fresh state's 10 and (0, 0), so a melt that reset them
    // would fail.
    binding.SetScale10(20);
    binding.SetOrigin({4, 5});
    EXPECT_EQ(binding.Melt(c.text), c.accepted ? 1 : 0) << c.what;
    EXPECT_EQ(binding.Freeze(), c.accepted ? c.frozen : start) << c.what;
    EXPECT_EQ(binding.SetScale10(10), 20) << c.what;  // neither Melt nor Freeze touch scale and origin
    const HatchOrigin origin = binding.SetOrigin({0, 0});
    EXPECT_EQ(origin.x, 4);
    EXPECT_EQ(origin.y, 5);
  }
  CHatchModule* module = Module("Crosses");
  Bind("Crosses");
  EXPECT_EQ(module->Table().melt(nullptr), 0);
}

TEST_F(HatchPlugins, StatesCopyResetAndKeepTheirOriginsApart) {
  CHatchModule* crosses = Module("Crosses");
  const CHatchModule::Entries& e = crosses->Table();
  HatchStateBlackbox* a = e.new_state(nullptr);
  e.set_state(a);
  EXPECT_EQ(e.melt("[ Crosses 4 30 5 6 7 2 1 ]"), 1);
  e.set_scale10(80);
  const HatchOrigin first = {3, -2};
  // The returned pointer refers to a pair held by the library that receives the replaced origin.
  // The next set_origin call reuses it, so values needed later must be read before that.
  const HatchOrigin* pair = e.set_origin(&first);
  EXPECT_EQ(pair->x, 0);  // a fresh state's origin
  EXPECT_EQ(pair->y, 0);
  const HatchOrigin second = {9, 9};
  EXPECT_EQ(e.set_origin(&second)->x, 3);  // then the one set before
  EXPECT_EQ(e.get_origin()->x, 9);

  // A copy has every field of its source; making it does not change the current state.
  HatchStateBlackbox* b = e.new_state(a);
  EXPECT_EQ(e.get_state(), a);
  e.set_state(b);
  char text[HATCH_FREEZE_BUFFER];
  e.freeze(text, sizeof text);
  EXPECT_STREQ(text, "[ Crosses 4 30 5 6 7 2 1 ]");
  EXPECT_EQ(e.get_scale10(), 80);
  EXPECT_EQ(e.get_origin()->x, 9);
  // Reset acts on the current state, here the copy, and goes further than melt: scale and origin
  // return to 10 and (0, 0) along with the parameters.
  e.reset();
  e.freeze(text, sizeof text);
  EXPECT_STREQ(text, "[ Crosses 10 0 11 11 0 3 0 ]");
  EXPECT_EQ(e.get_scale10(), 10);
  EXPECT_EQ(e.get_origin()->x, 0);
  e.set_state(a);  // the source kept its own values
  EXPECT_EQ(e.get_scale10(), 80);

  // Another library has its own current state and its own origin pair.
  CHatchBinding& stripes = Bind("Stripes");
  stripes.SetOrigin({50, 60});
  EXPECT_EQ(e.get_state(), a);
  const HatchOrigin third = {1, 1};
  // The 9 is the origin last set on this state. The 50 given to Stripes in between must not appear
  // here.
  EXPECT_EQ(e.set_origin(&third)->x, 9);
  // The copy is not current and the source is, so both kinds of deletion occur. Deleting null must
  // be harmless.
  e.delete_state(b);
  e.delete_state(a);
  e.delete_state(nullptr);
}

TEST_F(HatchPlugins, WithoutACurrentStateNothingIsTouched) {
  for (const Plugin& p : kPlugins) {
    const CHatchModule::Entries& e = Module(p.identifier)->Table();
    HatchStateBlackbox* state = e.new_state(nullptr);
    e.set_state(state);
    // Moving the origin puts the fresh state's (0, 0) into the pair and 7, 8 into the state, so a
    // later write to the pair could be told from its present content.
    const HatchOrigin moved = {7, 8};
    const HatchOrigin* pair = e.set_origin(&moved);
    e.delete_state(state);  // the current one: the holder is cleared
    EXPECT_EQ(e.get_state(), nullptr) << p.identifier;
    // The starting text shows that freeze ends the buffer with an empty string even when it
    // returns 0.
    char text[16] = "unchanged";
    EXPECT_EQ(e.freeze(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(e.melt(p.defaults), 0);
    // With no state to ask, the scale reads as 10, the value a fresh state has, and the 80 passed
    // next is not kept anywhere the test can see.
    EXPECT_EQ(e.get_scale10(), 10);
    EXPECT_EQ(e.set_scale10(80), 10);
    EXPECT_EQ(e.get_origin(), nullptr);
    const HatchOrigin other = {1, 2};
    EXPECT_EQ(e.set_origin(&other), pair);  // the library's pair, unchanged
    EXPECT_EQ(pair->x, 0);
    RecordingTable table;
    const HatchPoint square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    e.polygon(table.Table(), square, 4);
    e.rectangle(table.Table(), 0, 0, 10, 10);
    // No clip may be recorded either: the fill has to give up before it touches the table, not
    // merely draw no lines.
    EXPECT_TRUE(table.clips.empty());
    EXPECT_TRUE(table.segments.empty());
    // This host would answer OK if asked, so the unavailable result must come from the plug-in
    // itself.
    const HatchSetupHost host = {nullptr, [](void*, const char*, HatchSlider*, int32_t, void*, HatchSliderChanged,
                                             HatchPreviewDraw) -> int32_t { return HATCH_SETUP_OK; }};
    EXPECT_EQ(e.setup(&host), HATCH_SETUP_UNAVAILABLE);
    // Nothing is left to compare after this call; the test only needs it to return without a
    // state.
    e.reset();
  }
}

}  // namespace
}  // namespace hatch_test
