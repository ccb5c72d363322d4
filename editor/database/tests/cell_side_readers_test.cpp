/*
 * Runs the scan, box and renaming readers over cell files built from in-memory models, and checks
 * what they return, how far they read and what they leave on disk. Each test turns a model into
 * bytes and writes it as a cell; opening a project over the cells scans them, while other checks
 * build a reader directly on a path. The box reader looks up placed cells in an open project, but
 * the rewriters need only a path. A rewriter goes through Open, Run and Finish in that order, and
 * Finish takes the result of Run.
 */
#include "editor/database/cell_side_readers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "editor/database/tests/hierarchy_fixture.h"
#include "platform/base/atomic_write.h"
#include "platform/base/scripted_prompts.h"

namespace {

using namespace hierarchy_testing;

class SideReadersTest : public ProjectOnDisk {
 protected:
  // A project "p" of the named cells, opened; the scan tests rescan single cells of it.
  CProject* Open(const std::vector<std::string>& cells) {
    WriteProject("p/p.prj", cells);
    bool ok;
    CProject* p = OpenProject("p/p.prj", &ok);
    // EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
    // function that returns a pointer.
    EXPECT_TRUE(ok);
    return p;
  }
  // Names in list order, with null entries skipped, so the result can be shorter than the child
  // list.
  std::vector<std::string> ChildNames(CCell* c) {
    std::vector<std::string> names;
    for (CCell* ch : c->Children())
      if (ch) names.push_back(ch->GetName());
    return names;
  }
  std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<platform::FolderEntry> entries;
    platform::ListFolder(TempPath(folder), "*", &entries);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
  }
};

TEST_F(SideReadersTest, ScanLinksPlacedCellsInEveryReleaseAndStopsAtTheFirstLayerFrom3000) {
  struct Case {
    int version;
    bool pins;
  } cases[] = {{2500, false}, {3000, false}, {4000, true}, {5000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // B and Z are placed more than once, yet the child list must name each cell once, in the order
    // of first placement.
    cf::CellFileModel m = CellModel({"A", "B", "Z", "B", "Z", "Z"}, 400);
    if (c.pins) m.layers[0].elements.push_back(PinElement(900, "VDD"));
    m.layers.push_back({"poly", {BoxElement(901, 0, 0)}});
    WriteCell("p", "A", Bytes(CellModel({}, 1)));
    WriteCell("p", "B", Bytes(CellModel({}, 1)));
    const std::string path = WriteCell("p", "top", Bytes(m, c.version));
    // An old release is offered for conversion at open: kept as it is here, to scan it.
    platform::ScriptedPrompts prompts;
    if (c.version < 3000) prompts.AnswerMessageBox(platform::IDNO);
    CProject* p = Open({"top", "A", "B"});
    CCell* top = p->FindCell("top", kFindPlain);
    ASSERT_TRUE(top);
    EXPECT_EQ(ChildNames(top), (std::vector<std::string>{"A", "B", "Z"}));
    CCell* z = p->FindCell("Z", kFindPlaceholder);
    ASSERT_TRUE(z);
    // Z has no file and is placed three times; all three placements must share a single
    // placeholder in the project.
    int placeholders = 0;
    for (CCell* cell : p->Cells()) placeholders += cell->GetName() == "Z";
    EXPECT_EQ(placeholders, 1);
    // The 400 boxes are 10 wide at a pitch of 20, so the last one starts at 399 * 20 = 7980 and
    // the right side is 7990.
    EXPECT_EQ(top->GetBox(), (Rect{0, 0, 399 * 20 + 10, 10}));
    platform::FileInfo info;
    platform::GetFileInfo(path, &info);
    EXPECT_EQ(top->GetFileSize(), info.size * 3 / 2);

    // A rescan of the same cell reads one block past the instances from 3000 on, all of a 2500 file.
    top->DetachFromChildren();
    // Emptied so that the three names counted at the end come from this scan and not from the
    // links made when the project was opened.
    top->Children().RemoveAll();
    CCellScanReader scan(path, top, p);
    ASSERT_TRUE(scan.Open());
    ASSERT_TRUE(scan.Read());
    // The layers hold most of the file, so a scan that stops early reads less than a quarter of
    // it.
    if (c.version >= 3000)
      EXPECT_LT(scan.BytesRead() * 4, uint64_t(info.size));
    else
      EXPECT_EQ(scan.BytesRead(), uint64_t(info.size));
    EXPECT_EQ(ChildNames(top).size(), 3u);
  }
}

TEST_F(SideReadersTest, HeaderBoxesAndCutFilesWarnOnceAndKeepEarlierLinks) {
  cf::CellFileModel emptied = CellModel({}, 0);
  WriteCell("p", "A", Bytes(CellModel({}, 1)));
  // The empty-box pattern of an emptied cell reads as an empty cell; another inverted box fails.
  std::string bytes = Bytes(emptied);
  // Overwrites four bytes in place, highest byte first: 50 becomes 00 00 00 32. The string must
  // already reach past at + 3.
  auto put32 = [&](std::string* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = char(v >> (24 - 8 * i));
  };
  const size_t box_at = 2 + 2 + 2 + 4 + 16 + 2;  // tags 1, 2, 3, version, units, tag 4
  // Left and bottom get the largest 32-bit value, right and top the smallest. Both axes are
  // inverted, unlike the "bad" cell below, where only left is changed.
  for (int i = 0; i < 4; ++i) put32(&bytes, box_at + size_t(4 * i), i < 2 ? 0x7FFFFFFFu : 0x80000000u);
  WriteCell("p", "empty", bytes);
  std::string inverted = Bytes(emptied);
  put32(&inverted, box_at, 50);  // left 50 > right 0
  WriteCell("p", "bad", inverted);
  const std::string cut = Bytes(CellModel({"A", "missing", "A"}, 2));
  // Cut inside the third instance record: the first two are linked before the fault.
  const size_t third = cut.find(std::string("\0\x1A", 2), cut.find("missing")) ;
  // Keeps the two tag bytes of the third record and two more, so the record is recognised but
  // cannot be completed.
  WriteCell("p", "cut", cut.substr(0, third + 4));
  // The capture must start before the project is opened, since the scans that log the warnings run
  // during the open.
  platform::testing::LogCapture log;
  CProject* p = Open({"empty", "bad", "cut", "A"});
  EXPECT_EQ(p->FindCell("empty", kFindPlain)->GetBox(), (Rect{0, 0, 0, 0}));
  CCell* c = p->FindCell("cut", kFindPlain);
  EXPECT_EQ(ChildNames(c), (std::vector<std::string>{"A", "missing"}));
  int warnings = 0;
  for (const auto& line : log.Lines()) {
    if (line.text.find("could not be scanned") == std::string::npos) continue;
    ++warnings;
    EXPECT_EQ(line.level, 1);
  }
  EXPECT_EQ(warnings, 2);  // "bad" and "cut"
  EXPECT_TRUE(log.Contains("Cell 'cut'"));
  EXPECT_TRUE(log.Contains(" byte "));
}

TEST_F(SideReadersTest, BoxScanPlacesArraysOverTheCurrentBoxesOfTheirCells) {
  // The leaf is 10 by 10 and its copies are dx and dy apart. Four columns at 20 put the last at
  // 60, so right is 70; at -20 the last lies at -60, which moves left while right stays 10.
  struct Case {
    int cols, rows, dx, dy;
    Rect box;
  } cases[] = {
      {4, 1, 20, 0, {0, 0, 70, 10}},
      {4, 1, -20, 0, {-60, 0, 10, 10}},
      {1, 3, 0, -15, {0, -30, 10, 10}},
      {1, 1, 0, 0, {0, 0, 10, 10}},
  };
  WriteCell("p", "leaf", Bytes(CellModel({}, 1)));
  for (const Case& c : cases) {
    cf::CellFileModel m = CellModel({}, 0);
    m.instances.push_back(PlaceArray(0, "leaf", c.cols, c.rows, c.dx, c.dy));
    const std::string path = WriteCell("p", "top", Bytes(m));
    CProject* p = Open({"top", "leaf"});
    Rect box;
    CCellBufferReader reader(path, p->FindCell("top", kFindPlain), p);
    ASSERT_TRUE(reader.Run(&box));
    EXPECT_EQ(box, c.box) << c.cols << "x" << c.rows;
  }
  // A placed cell that is missing keeps the stored box; objects join the union.
  cf::CellFileModel m = CellModel({}, 1);
  cf::Element gone = Place(5, "gone");
  // With no cell to measure, this box is used as it stands: joined with the cell's own {0, 0, 10,
  // 10} it gives {0, 0, 150, 120}.
  gone.box = {100, 100, 150, 120};
  m.instances.push_back(gone);
  const std::string path = WriteCell("p", "top", Bytes(m));
  CProject* p = Open({"top", "leaf"});
  Rect box;
  CCellBufferReader reader(path, p->FindCell("top", kFindPlain), p);
  ASSERT_TRUE(reader.Run(&box));
  EXPECT_EQ(box, (Rect{0, 0, 150, 120}));
}

TEST_F(SideReadersTest, RewritersChangeExactlyTheirKindOfName) {
  // "metal1" is a layer and also a placed cell; each rewriter touches its own kind only.
  cf::CellFileModel m = CellModel({"metal1", "via"}, 3);
  // Differs from the first layer only in letter case, so a rename of "metal1" must leave it alone
  // and count one replacement, not two.
  m.layers.push_back({"Metal1", {BoxElement(50, 0, 0)}});
  for (int version : {2500, 3000, 4000, 5000}) {
    SCOPED_TRACE(version);
    cf::CellFileModel with_pin = m;
    with_pin.layers[0].elements.push_back(PinElement(60, "VSS"));
    struct Case {
      bool layer;
      std::string from, to;
      bool replaced;
    } cases[] = {
        {true, "metal1", "m1", true},
        {false, "metal1", "cellx", true},
        {true, "METAL1", "m1", false},  // letter case differs: no match
        {false, "nothere", "x", false},
    };
    for (const Case& c : cases) {
      // Written afresh for each case, so that one rename does not change the input of the next.
      const std::string source = Bytes(with_pin, version);
      const std::string path = WriteCell("r", "cell", source);
      // An old time with an uneven tail, so that a file written again would show a different
      // modification time. The LL keeps the product in 64 bits.
      platform::SetFileTime(path, 1000000000LL * 1700000000 + 123);
      struct stat before;
      ::stat(path.c_str(), &before);
      std::unique_ptr<CCellNameEditRewriter> rw;
      if (c.layer)
        rw = std::make_unique<CLayerNameRewriter>(path, c.from, c.to);
      else
        rw = std::make_unique<CCellNameRewriter>(path, c.from, c.to);
      ASSERT_TRUE(rw->Open());
      const int run = rw->Run();
      // Finish succeeds even when no name matched; Replaced is what tells the two outcomes apart.
      EXPECT_TRUE(rw->Finish(run));
      EXPECT_EQ(rw->Replaced(), c.replaced ? 1 : 0);
      // The expected bytes come from the renamed model, so a name of another length must leave
      // every other byte as a fresh write of that model would.
      cf::CellFileModel expected = with_pin;
      if (c.replaced && c.layer) expected.layers[0].name = c.to;
      if (c.replaced && !c.layer) expected.instances[0].cell_name = c.to;
      const std::string after = ReadFileBytes(path);
      EXPECT_EQ(after, Bytes(expected, version));
      struct stat now;
      ::stat(path.c_str(), &now);
      if (!c.replaced) {
        // The same inode shows that the file was not swapped for a copy, even one with equal
        // contents.
        EXPECT_EQ(now.st_ino, before.st_ino);
        EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
      }
      EXPECT_EQ(FolderEntries("r/cell._00"), (std::vector<std::string>{"layout.1"}));
    }
  }
  // metal1 -> m1: the length word 3 and the bytes m, 1, NUL.
  const std::string path = WriteCell("r", "cell", Bytes(CellModel({}, 1)));
  CLayerNameRewriter rw(path, "metal1", "m1");
  ASSERT_TRUE(rw.Open());
  ASSERT_TRUE(rw.Finish(rw.Run()));
  // The explicit length 7 keeps the NUL bytes in the pattern. Without it the string would end at
  // its first byte, and an empty pattern is found in any file.
  EXPECT_NE(ReadFileBytes(path).find(std::string("\0\x14\0\x03m1\0", 7)), std::string::npos);
}

TEST_F(SideReadersTest, RewriterRefusalsAndWriteFaultsLeaveTheSourceAndNoCopy) {
  const std::string source = Bytes(CellModel({"a"}, 50));
  const std::string path = WriteCell("r", "cell", source);
  EXPECT_FALSE(CLayerNameRewriter(path, "metal1", std::string(65, 'x')).Open());
  // The longest layer name accepted is 64 characters. This rewriter is opened and destroyed
  // without Run or Finish, which must also leave the source as it was.
  EXPECT_TRUE(CLayerNameRewriter(path, "metal1", std::string(64, 'x')).Open());
  EXPECT_FALSE(CCellNameRewriter(path, "a", std::string(101, 'x')).Open());
  EXPECT_FALSE(CCellNameRewriter(path, "a", "").Open());
  EXPECT_FALSE(CCellNameRewriter(TempPath("r/none/layout.1"), "a", "b").Open());
  EXPECT_EQ(ReadFileBytes(path), source);
  for (size_t fault = 0; fault < source.size() + 8; fault += 97) {
    // Lets through only the bytes below the fault offset. With fault 97, a write of 50 bytes at
    // offset 80 gets 17 through, and one starting at 97 or later gets none.
    platform::SetWriteFaultHook([fault](uint64_t offset, size_t size) -> size_t {
      return offset + size <= fault ? size : (offset >= fault ? 0 : size_t(fault - offset));
    });
    CCellNameRewriter rw(path, "a", "bb");
    int done = rw.Open();
    // Run and Finish follow only a successful Open, so a fault may surface at any stage and still
    // ends up in done.
    if (done) done = rw.Finish(rw.Run());
    // Cleared before the checks, so that the fault does not carry over into writes made after this
    // round.
    platform::SetWriteFaultHook({});
    EXPECT_FALSE(done) << fault;
    EXPECT_EQ(ReadFileBytes(path), source) << fault;
    EXPECT_EQ(FolderEntries("r/cell._00"), (std::vector<std::string>{"layout.1"})) << fault;
  }
}

}  // namespace
