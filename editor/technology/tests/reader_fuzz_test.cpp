// Mutated copies of the fixtures through the three readers: nothing may crash or read out of bounds
// (run under the sanitizer build to make that visible), and every reader must still answer.
#include <random>

#include "editor/technology/tests/tech_test_fixture.h"
#include "editor/technology/vector_font.h"
#include "platform/base/testing/fuzz_driver.h"

namespace tech_fuzz {
// The four entry points have the same name and signature, so each needs its own namespace to link
// into one test program.
int FuzzOne(const uint8_t* data, size_t size);
}
namespace colormap_fuzz {
int FuzzOne(const uint8_t* data, size_t size);
}
namespace stipple_list_fuzz {
int FuzzOne(const uint8_t* data, size_t size);
}
namespace font_fuzz {
int FuzzOne(const uint8_t* data, size_t size);
}

namespace {

using ReaderFuzz = TechTest;

// Makes up to eight random edits: overwrites a byte, erases up to 15, inserts a piece from the
// table, or inserts a run of up to 399 equal letters. The draws come from the caller's generator,
// so a fixed seed repeats the inputs. The loop stops once erasing has emptied the text, because
// the position is taken modulo its size.
std::string Mutate(std::string text, std::mt19937& rng) {
  // Separators, brackets, signs and a number too large for 32 bits, inserted to upset the
  // splitting and converting of fields.
  static const char* const kPieces[] = {"\t", " ", "\r\n", "%", "#", "-", "999999999999", "0x", "[", "]", ",", "\b"};
  int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits && !text.empty(); ++i) {
    size_t at = rng() % text.size();
    switch (rng() % 4) {
      case 0: text[at] = static_cast<char>(rng() % 256); break;
      // A count reaching past the end is cut off by erase, and a count of 0 changes nothing.
      case 1: text.erase(at, rng() % 16); break;
      case 2: text.insert(at, kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])]); break;
      default: text.insert(at, std::string(rng() % 400, static_cast<char>('a' + rng() % 26))); break;
    }
  }
  return text;
}

TEST_F(ReaderFuzz, MutatedFilesNeverBreakTheReaders) {
  platform::ScriptedPrompts lenient;  // unexpected prompts are answered as cancelled
  std::mt19937 rng(20240601);
  const std::string tec = ReadFileBytes(FixturePath("current.tec"));
  const std::string old_tec = ReadFileBytes(FixturePath("old_form.tec"));
  const std::string lst = ReadFileBytes(FixturePath("stipple.lst"));
  const std::string lcm = ReadFileBytes(FixturePath("old_form.lcm"));
  for (int round = 0; round < 150; ++round) {
    WriteTempFile("stipple.lst", Mutate(lst, rng));
    WriteTempFile("old_form.lcm", Mutate(lcm, rng));
    // Odd rounds damage the current form and even rounds the old one, 75 of each.
    std::string path = WriteTempFile("t.tec", Mutate(round % 2 ? tec : old_tec, rng));
    auto tech = NewTech();
    // With these options each damaged file must still be read successfully; the next test accepts
    // a refusal.
    EXPECT_TRUE(tech->ReadTech(path.c_str()));
    EXPECT_LE(tech->GetLayerCount(), kMaxLayers);
    // The two built-in stipples must survive whatever the list holds.
    EXPECT_GE(tech->GetStippleCount(), 2);
    for (int i = 0; i < tech->GetLayerCount(); ++i) {
      LayDrawInfo info;
      EXPECT_TRUE(tech->GetLayDrawInfo(&info, i));
      // The fill style is a slot number, and it must lead to an existing stipple even when the
      // names in the files are damaged.
      EXPECT_NE(tech->Stipple(tech->Layer(i)->style.fill_style), nullptr);
    }
    // Reads the list and the colour map directly into a second technology. Their answers are
    // ignored, as either may be refused; the colour limit must hold in both cases.
    auto list = NewTech();
    list->ReadPatternFile(TempPath("stipple.lst").c_str());
    list->ReadColorMapFile(TempPath("old_form.lcm").c_str());
    EXPECT_LE(list->GetColorCount(), 250);
  }
}

// The technology editor's options answer differently (a map or list that cannot be read fails the
// read), but damaged files must be as harmless: whatever the answer, the technology stays consistent.
TEST_F(ReaderFuzz, MutatedFilesUnderTheTechnologyEditorsOptions) {
  platform::ScriptedPrompts lenient;
  std::mt19937 rng(20261215);
  const std::string tec = ReadFileBytes(FixturePath("current.tec"));
  const std::string old_tec = ReadFileBytes(FixturePath("old_form.tec"));
  const std::string lst = ReadFileBytes(FixturePath("stipple.lst"));
  const std::string lcm = ReadFileBytes(FixturePath("old_form.lcm"));
  const TecOptions options = TecOptions::TechnologyEditor(TempDir());
  int read = 0;
  for (int round = 0; round < 150; ++round) {
    WriteTempFile("stipple.lst", Mutate(lst, rng));
    WriteTempFile("old_form.lcm", Mutate(lcm, rng));
    std::string path = WriteTempFile("t.tec", Mutate(round % 2 ? tec : old_tec, rng));
    CTechFile tech(options, "");
    read += tech.ReadTech(path.c_str()) ? 1 : 0;
    EXPECT_LE(tech.GetLayerCount(), kMaxLayers);
    EXPECT_GE(tech.GetStippleCount(), 2);
    for (int i = 0; i < tech.GetLayerCount(); ++i) {
      LayDrawInfo info;
      EXPECT_TRUE(tech.GetLayDrawInfo(&info, i));
      EXPECT_NE(tech.Stipple(tech.Layer(i)->style.fill_style), nullptr);
    }
    // What was read writes and reads back to the same bytes.
    if (tech.GetLayerCount() > 0 && tech.WriteTech(TempPath("w.tec")) == 1) {
      // The first write may already differ from the damaged input, so that input is not compared.
      // A fresh technology reads w.tec and writes w2.tec, and these two must agree; a refusal on
      // the way skips the comparison.
      CTechFile again(options, "");
      if (again.ReadTech(TempPath("w.tec").c_str()) && again.WriteTech(TempPath("w2.tec")) == 1) {
        EXPECT_EQ(ReadFileBytes(TempPath("w2.tec")), ReadFileBytes(TempPath("w.tec"))) << round;
      }
    }
  }
  // At least one read has to succeed, or the loop would have checked the state after failed reads
  // only.
  EXPECT_GT(read, 0);
}

// The fuzz entry points over the fixtures and deterministic mutations of them.
TEST_F(ReaderFuzz, TechnologyFileEntryPointInBothForms) {
  const std::vector<std::string> seeds = {ReadFileBytes(FixturePath("current.tec")),
                                          ReadFileBytes(FixturePath("old_form.tec"))};
  // The driver returns the number of inputs run: 2 seeds and 400 mutations make 402, so the 400 is
  // a total and not a count for each seed.
  EXPECT_EQ(platform::testing::RunFuzzCorpus(tech_fuzz::FuzzOne, seeds, 400), 402);
}

TEST_F(ReaderFuzz, ColourMapAndStippleListEntryPoints) {
  EXPECT_EQ(platform::testing::RunFuzzCorpus(colormap_fuzz::FuzzOne, {ReadFileBytes(FixturePath("old_form.lcm"))}, 500),
            501);
  EXPECT_EQ(platform::testing::RunFuzzCorpus(stipple_list_fuzz::FuzzOne, {ReadFileBytes(FixturePath("stipple.lst"))},
                                             500),
            501);
}

TEST_F(ReaderFuzz, StrokeFontEntryPoint) {
  // The seed is the font image built into the program instead of a fixture; with 1000 mutations
  // that makes 1001 inputs.
  EXPECT_EQ(platform::testing::RunFuzzCorpus(font_fuzz::FuzzOne, {CVectorFont::BuiltInFontImage()}, 1000), 1001);
}

}  // namespace
