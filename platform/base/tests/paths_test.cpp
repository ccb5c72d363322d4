/*
 * Pins the text rules for paths, reserved device names, wildcards and command line words. Most
 * tests walk a table of inputs with expected results and stream the input into the failure
 * message, so one bad row is named and the remaining rows still run. The tests share no state, so
 * a new rule can be pinned by adding a row to the matching table.
 */
#include "platform/base/paths.h"

#include <gtest/gtest.h>

#include "platform/base/command_line.h"
#include "platform/base/files.h"
#include "platform/base/names.h"

using namespace platform;

// Both separators come out as a forward slash. A leading separator on the second part does not
// make it absolute: "/opt/suite/" with "/data/vantrix/" gives one slash at the seam and keeps the
// trailing one. An empty side adds no separator.
TEST(Paths, JoinNeverDoublesOrDropsASeparator) {
  struct Case { const char* a; const char* b; const char* joined; };
  const Case cases[] = {
      {"D:\\Suite\\", "data", "D:/Suite/data"}, {"D:\\Suite", "data", "D:/Suite/data"},
      {"/opt/suite/", "/data/vantrix/", "/opt/suite/data/vantrix/"}, {"", "a\\b", "a/b"},
      {"/", "etc", "/etc"}, {"a", "", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST(Paths, SplitAtTheLastSeparatorOfEitherKind) {
  struct Case { const char* path; const char* folder; const char* name; const char* dot_folder; };
  // The root keeps its slash as a folder, while "a//b" loses both slashes at the split.
  const Case cases[] = {
      {"a/b\\c.txt", "a/b", "c.txt", "a/b"}, {"c.txt", "", "c.txt", "."}, {"/c", "/", "c", "/"},
      {"a\\b\\", "a/b", "", "a/b"}, {"a//b", "a", "b", "a"}, {"", "", "", "."},
  };
  for (const Case& c : cases) {
    // The "?" seeds make an output that SplitPath leaves untouched fail, even in rows that expect
    // an empty string.
    std::string folder = "?", name = "?";
    SplitPath(c.path, &folder, &name);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(PathFolderOrDot(c.path), c.dot_folder) << c.path;
  }
}

// A dot counts as the start of an extension just in the last component and not as its first
// character, so replacing on "/a.b/top" appends instead of cutting the folder name.
TEST(Paths, ExtensionsIgnoreDotsOfFoldersAndLeadingDots) {
  EXPECT_EQ(PathExtension("/a.b/layout"), "");
  EXPECT_EQ(PathExtension("cell.GDS"), ".GDS");
  EXPECT_EQ(PathExtension("/x/.profile"), "");
  EXPECT_EQ(ReplaceExtension("/a.b/top.gds", ".cif"), "/a.b/top.cif");
  EXPECT_EQ(ReplaceExtension("/a.b/top", ".cif"), "/a.b/top.cif");
  EXPECT_EQ(StripTrailingSeparators("/home/x//"), "/home/x");
  EXPECT_EQ(StripTrailingSeparators("/"), "/");
}

// "/p/a/../../p/b" climbs to the root and comes back to "/p/b", so it is inside. "/pq/cell" shares
// the letters of "/p" but not the whole component, so it is outside.
TEST(Paths, InsideIsDecidedAfterResolvingDots) {
  struct Case { const char* root; const char* path; bool inside; };
  const Case cases[] = {
      {"/p", "/p/cell", true},          {"/p", "/p/../etc", false}, {"/p", "/p/a/../../p/b", true},
      {"/p", "/pq/cell", false},        {"/p/", "/p", true},        {"/p", "/p/./x/", true},
      {"/p", "/etc", false},            {"/", "/anything", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPathInside(c.root, c.path), c.inside) << c.root << " " << c.path;
  // A relative path keeps the ".." it cannot cancel, whereas at the root there is nothing above,
  // so ".." is dropped.
  EXPECT_EQ(LexicallyNormal("a/../../b"), "../b");
  EXPECT_EQ(LexicallyNormal("/../x"), "/x");
  EXPECT_EQ(MakeAbsolutePath("/proj", "drc.log"), "/proj/drc.log");
  EXPECT_EQ(MakeAbsolutePath("/data", "/tmp/drc.log"), "/tmp/drc.log");
}

// The match is on the whole name: "COM10" and "CONS" merely begin like reserved ones. The second
// argument drops the extension first, which turns "LPT1.txt" into a hit.
TEST(Names, ReservedDeviceNamesWithoutCase) {
  struct Case { const char* name; bool plain; bool ignoring_extension; };
  const Case cases[] = {
      {"CON", true, true},   {"con", true, true},     {"Com9", true, true}, {"LPT1.txt", false, true},
      {"clock$", true, true}, {"COM10", false, false}, {"CONS", false, false}, {"nand2", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsReservedDeviceName(c.name), c.plain) << c.name;
    EXPECT_EQ(IsReservedDeviceName(c.name, true), c.ignoring_extension) << c.name;
  }
}

// The pattern must use up the whole name. "a*b*c" takes "aXbYbZc" by letting a star stretch over
// an earlier "b", but fails on "aXbYc d" because text is left after the "c".
TEST(Wildcards, MatchWithoutCaseAndStarDotStarTakesEverything) {
  struct Case { const char* pattern; const char* name; bool match; };
  const Case cases[] = {
      {"*.*", "Makefile", true}, {"*.*", "a.b", true},       {"*.dll", "CROSS.DLL", true},
      {"*.so", "x.so.1", false}, {"lay?ut.*", "layout.1", true}, {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYc d", false}, {"", "", true},            {"?", "", false},
      // A star stays a wildcard even against a name holding a star; a final ".*" takes dotless names.
      {"*a", "*ba", true},         {"x*", "*x", false},      {"layout.*", "LAYOUT", true},
      {"layout.*", "layouts", false}, {"a.*", "a.b.c", true}, {"*.lst", "stipple", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(CommandLine, SlashIsASwitchOnlyBeforeAKnownNameThatIsNoPath) {
  std::vector<std::string> args = {"/M", "g2m", "-g", "/G", "/tmp/in.gds", "/parent", "/tmp", "-"};
  // "/parent" and "/tmp" both match a listed name when case is ignored, but "/tmp" is also a path
  // and so stays a word with its slash. A lone "-" is a switch with empty text.
  std::vector<CommandWord> words = SplitCommandLine(args, {"M", "G", "PARENT", "TMP"});
  ASSERT_EQ(words.size(), args.size());
  struct Expect { const char* text; bool is_switch; };
  const Expect expect[] = {{"M", true},           {"g2m", false},   {"g", true}, {"G", true},
                           {"/tmp/in.gds", false}, {"parent", true}, {"/tmp", false},  {"", true}};
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].text, expect[i].text) << i;
    EXPECT_EQ(words[i].is_switch, expect[i].is_switch) << i;
    EXPECT_EQ(words[i].is_last, i + 1 == words.size()) << i;
  }
}
