// Labels on nets: ID LABEL's power and ground rule, the attach sweep's boundary cases and chains, POST
// ATTACH's SAMELAB and MULTILAB, and virtual wiring.

#include "engine/netlist/label_nodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/layers/record_sorts.h"
#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/nodal_table.h"
#include "engine/netlist/region_numbers.h"
#include "engine/netlist/tests/net_test_support.h"
#include "platform/base/files.h"

namespace engine {
namespace {

using testing::Box;
using testing::Outline;

// Feeds the label steps small hand-made layers and text files and reads back the files, the log
// and the shared state they leave. A label goes from a raw text file to an identified one, is
// attached to a numbered region, then moves to a compact node and a virtual-wiring node. The steps
// hand over through named work files and through NetState(), Run() and the nodal table, so a test
// must number regions or compress nodes before the step that looks them up.
class LabelNodesTest : public testing::NetTest {
 protected:
  // A raw layer text file as the layout expansion writes it.
  void WriteRawTexts(const char* layer, const std::vector<TextRecord>& labels) {
    // Four bytes held for the count, which the memcpy below fills in; the records follow directly.
    std::string bytes(4, '\0');
    const int32_t n = int32_t(labels.size());
    std::memcpy(bytes.data(), &n, 4);
    for (const TextRecord& t : labels) {
      // A raw record is 76 bytes: 4 that stay zero here, x at 4, y at 8 and the 64-byte name at
      // 12. It has no room for a node, so a node given to Label() is lost.
      char record[76] = {};
      std::memcpy(record + 4, &t.x, 4);
      std::memcpy(record + 8, &t.y, 4);
      std::memcpy(record + 12, t.name, 64);
      // The explicit length matters: the record begins with zero bytes, and an append that takes a
      // C string would stop there.
      bytes.append(record, 76);
    }
    testing::WriteBytes(WorkTxtFilePath(layer), bytes);
  }

  std::vector<std::string> Names(const char* file) {
    std::vector<std::string> names;
    for (const TextRecord& t : Labels(file)) names.emplace_back(t.name);
    return names;
  }

  // Regions of the layer numbered; the labels attached to them. Gives the unattached names.
  std::vector<TextRecord> Attach(const std::vector<Outline>& shapes, const std::vector<TextRecord>& labels) {
    WriteLayer("M1", shapes);
    // Restarts the numbers, so the first region of the layer is 2 on each call and the tests can
    // expect that node.
    StartRegionNumbering();
    EXPECT_TRUE(IdentifyLayerRegions("M1", "M1"));
    EXPECT_TRUE(WriteTextRecords("T", labels.data(), int64_t(labels.size())));
    // Attached labels pile up over successive AttachTextLayer calls. Without this reset a loop
    // that calls Attach() repeatedly would count the labels of its earlier cases too.
    InitTextArray();
    EXPECT_TRUE(AttachTextLayer("M1", "T", "0T", 0));
    return Labels("0T");
  }
};

TEST_F(LabelNodesTest, IdentifiedLabelsFollowThePowerAndGroundRule) {
  // 62 characters plus ":P" would need 65 bytes with the terminating zero, one more than the name
  // field has. The expected result is therefore cut to 61 characters before the suffix: 61 + 2 + 1
  // = 64.
  const std::string long62(62, 'N');
  WriteRawTexts("M1", {Label("VDD", 0, 0), Label("VSS:P", 1, 1), Label("A:X", 2, 2), Label("gnd", 3, 3),
                       Label("VCC:G", 4, 4), Label("B:", 5, 5), Label(long62.c_str(), 6, 6)});
  Run().settings.power_nodes = {long62};
  ASSERT_TRUE(IdentifyLayerText("M1", "M1"));
  // Five of the seven labels survive: a ground name with ":P" and a power name with ":G" are
  // dropped with a warning. An unrelated suffix, or a bare colon, is kept as it is, and "gnd"
  // shows that case does not matter.
  EXPECT_EQ(Names("M1"), (std::vector<std::string>{"VDD:P", "A:X", "gnd:G", "B:", std::string(61, 'N') + ":P"}));
  EXPECT_TRUE(Logged("WARNING> CANNOT USE 'VSS:P' LABEL AS POWER NODE\n"));
  EXPECT_TRUE(Logged("WARNING> CANNOT USE 'VCC:G' LABEL AS GROUND NODE\n"));
  const std::vector<TextRecord> labels = Labels("M1");
  // Index 1 is the third label written, A:X at (2, 2), because VSS:P before it was dropped. Its
  // node is still 0 since no region has been looked up yet.
  EXPECT_EQ(labels[1].x, 2);
  EXPECT_EQ(labels[1].node, 0);
  // No raw file: nothing is written and nothing fails.
  ASSERT_TRUE(IdentifyLayerText("NONE", "NONE"));
  EXPECT_FALSE(platform::FileExists(WorkTxtFilePath("NONE")));
  // A damaged raw file fails the step.
  testing::WriteBytes(WorkTxtFilePath("BAD"), std::string("\x02\0\0\0", 4) + std::string(76, 'a'));
  // The count promises two records but the bytes hold one.
  EXPECT_FALSE(IdentifyLayerText("BAD", "BAD"));
  EXPECT_TRUE(Run().failed);
}

TEST_F(LabelNodesTest, LabelsOnBoundariesAttachAndLabelsInHolesStayUnattached) {
  const Outline hole = {{20, 20}, {20, 80}, {80, 80}, {80, 20}};
  struct Case {
    const char* what;
    int x, y;
    bool attached;
  };
  // Boundaries count as inside, both the outer one and the hole's, while one unit beyond the top
  // edge (y = 101) is already outside.
  const std::vector<Case> cases = {
      {"inside", 10, 10, true},        {"on the bottom edge", 50, 0, true}, {"on the top edge", 50, 100, true},
      {"on the left edge", 0, 50, true}, {"on the right edge", 100, 50, true}, {"on a corner", 100, 100, true},
      {"on the hole's boundary", 20, 50, true}, {"on the hole's top", 50, 80, true},
      {"in the hole", 50, 50, false},  {"outside", 150, 50, false},        {"just above", 50, 101, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TextRecord> rest = Attach({Box(0, 0, 100, 100), hole}, {Label("A", c.x, c.y)});
    // Together with the next check this shows that the label ends in exactly one place, the
    // leftover file or the attached array.
    EXPECT_EQ(rest.size(), c.attached ? 0u : 1u);
    EXPECT_EQ(NetState().attached_labels.size(), c.attached ? 1u : 0u);
    if (c.attached) {
      EXPECT_EQ(NetState().attached_labels[0].node, 2);
    }
  }
}

TEST_F(LabelNodesTest, ALabelOnAVertexSharedByTwoSquaresAttachesOnce) {
  // Squares meeting at a corner are one region of their layer (the merge's ring rule); the label on the
  // shared vertex is attached once, to it.
  Attach({Box(0, 0, 10, 10), Box(10, 10, 20, 20)}, {Label("A", 10, 10), Label("B", 5, 5), Label("C", 15, 15)});
  const std::vector<TextRecord>& attached = NetState().attached_labels;
  // Attaching A once per square would give four entries. B and C lie inside different squares, so
  // their common node 2 shows that the squares are one region.
  ASSERT_EQ(attached.size(), 3u);
  for (const TextRecord& t : attached) EXPECT_EQ(t.node, 2) << t.name;
}

TEST_F(LabelNodesTest, AChainPassesLabelsOnToTheNextLayer) {
  WriteLayer("M1", {Box(0, 0, 10, 10)});
  WriteLayer("M2", {Box(20, 0, 30, 10)});
  StartRegionNumbering();
  ASSERT_TRUE(IdentifyLayerRegions("M1", "M1"));
  ASSERT_TRUE(IdentifyLayerRegions("M2", "M2"));
  const std::vector<TextRecord> labels = {Label("C", 50, 5), Label("B", 25, 5), Label("A", 5, 5)};
  ASSERT_TRUE(WriteTextRecords("T", labels.data(), 3));
  // Called once for the whole chain, because the labels attached on M1 must still be there when
  // those of M2 are added.
  InitTextArray();
  ASSERT_TRUE(AttachTextLayer("M1", "T", "0T", 0));
  // Takes the leftovers of M1, not "T": A lies outside M2's box and would otherwise turn up again
  // in "1T".
  ASSERT_TRUE(AttachTextLayer("M2", "0T", "1T", 0));
  EXPECT_EQ(Names("0T"), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(Names("1T"), (std::vector<std::string>{"C"}));
  ASSERT_TRUE(WriteAttachedLabels(kPreAttachLabels));
  const std::vector<TextRecord> pads = Labels(kPreAttachLabels);
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_EQ(std::string(pads[0].name), "A");
  EXPECT_EQ(pads[0].node, 2);
  EXPECT_EQ(pads[1].node, 3);
}

TEST_F(LabelNodesTest, PostAttachReportsSamelabAndMultilab) {
  // Regions 2..5 with 3 joined to 4: compact 2 -> 2, 3 and 4 -> 3, 5 -> 4.
  Run().region_counter = 6;
  ASSERT_TRUE(CreateNodalRelationTable());
  // The join has to precede CompressNodes, which gives joined nodes one compact number.
  JoinNodes(3, 4);
  ASSERT_TRUE(CompressNodes());
  // In compact nodes these are A on 2, A on 4 twice, B and C on 3, and D on 2. The repeated A on 4
  // is no second SAMELAB, as name and node are both the same.
  const std::vector<TextRecord> pads = {Label("A", 0, 0, 2), Label("A", 1, 0, 5), Label("A", 2, 0, 5),
                                        Label("B", 3, 0, 3), Label("C", 4, 0, 4), Label("D", 5, 0, 2)};
  ASSERT_TRUE(WriteTextRecords("6PAD", pads.data(), int64_t(pads.size())));
  ASSERT_TRUE(GenerateLabelNodes("6PAD", "9PAD"));
  EXPECT_EQ(LastLabelReportCounts().samelab, 1);
  EXPECT_EQ(LastLabelReportCounts().multilab, 2);  // A and D on 2, B and C on 3
  EXPECT_TRUE(Logged("SAMELAB      :     A          2          AND         4          ...\n"));
  EXPECT_TRUE(Logged("MULTILAB     :     3          B          AND        C          ...\n"));
  EXPECT_TRUE(Logged("   LABEL 'A' ---> 2 NODE\n"));
  std::vector<std::pair<std::string, int>> got;
  for (const TextRecord& t : Labels("9PAD")) got.emplace_back(t.name, t.node);
  // Ordered by compact node, then by name, with the repeated A on node 4 written once.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"A", 2}, {"D", 2}, {"B", 3}, {"C", 3}, {"A", 4}}));
}

TEST_F(LabelNodesTest, PowerAndGroundOnOneNodeAreTwoNamesOfIt) {
  Run().region_counter = 3;
  ASSERT_TRUE(CreateNodalRelationTable());
  ASSERT_TRUE(CompressNodes());
  const std::vector<TextRecord> pads = {Label("VDD:P", 0, 0, 2), Label("VSS:G", 5, 0, 2)};
  ASSERT_TRUE(WriteTextRecords("6PAD", pads.data(), 2));
  ASSERT_TRUE(GenerateLabelNodes("6PAD", "9PAD"));
  // Power and ground meeting on one node are counted like any other two names.
  EXPECT_EQ(LastLabelReportCounts().multilab, 1);
  EXPECT_TRUE(Logged("MULTILAB     :     2          VDD:P      AND        VSS:G      ...\n"));
  ASSERT_TRUE(VirtualWiring("9PAD", "9PAD", true));
  // The two labels are not wired to each other; they agree because both already sit on node 2.
  for (const TextRecord& t : Labels("9PAD")) EXPECT_EQ(t.second_node, 2) << t.name;
}

TEST_F(LabelNodesTest, TheHundredAndFirstSamelabIsSummarised) {
  Run().region_counter = 300;
  ASSERT_TRUE(CreateNodalRelationTable());
  ASSERT_TRUE(CompressNodes());
  std::vector<TextRecord> pads;
  for (int i = 0; i < 103; ++i) pads.push_back(Label("A", i, 0, 2 + i));
  ASSERT_TRUE(WriteTextRecords("6PAD", pads.data(), int64_t(pads.size())));
  ASSERT_TRUE(GenerateLabelNodes("6PAD", "9PAD"));
  // One report for each node after the first, 103 - 1, not one for each pair of nodes, which would
  // be 5253. The count goes on after the printed lines stop at 100.
  EXPECT_EQ(LastLabelReportCounts().samelab, 102);
  size_t lines = 0;
  // The increment steps past the hit just found; without it find() would return the same position
  // forever.
  for (size_t at = 0; (at = Echoed().find("SAMELAB      :     A", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 100u);
  EXPECT_TRUE(Logged("SAMELAB      :     THERE ARE TOO MANY SAMELAB ...\n"));
  EXPECT_TRUE(Logged("   LABEL ....\n"));
  EXPECT_EQ(Labels("9PAD").size(), 103u);
}

TEST_F(LabelNodesTest, VirtualWiringTiesPowerGroundAndSameSuffixClasses) {
  struct Case {
    const char* a;
    const char* b;
    bool wired;
  };
  // Power ties to power and ground to ground, by name or by suffix. Other labels need a suffix and
  // must agree in both name and suffix, ignoring case, so two plain "A" labels stay apart.
  for (const Case& c : std::vector<Case>{{"VDD", "VCC", true}, {"VDD:P", "X:P", true}, {"VSS", "GND:G", true},
                                         {"VDD", "VSS", false}, {"A:X", "B:X", false}, {"A:X", "a:x", true},
                                         {"A", "A", false}, {"A:X", "A:Y", false}}) {
    EXPECT_EQ(AreLabelsVirtuallyWired(c.a, c.b), c.wired) << c.a << " " << c.b;
  }
  const std::vector<TextRecord> pads = {Label("VDD:P", 0, 0, 4), Label("A:X", 0, 0, 5), Label("VCC:P", 0, 0, 2),
                                        Label("B:X", 0, 0, 6), Label("A:X", 0, 0, 7), Label("N", 0, 0, 8)};
  ASSERT_TRUE(WriteTextRecords("9PAD", pads.data(), int64_t(pads.size())));
  ASSERT_TRUE(VirtualWiring("9PAD", "9PAD", true));
  std::vector<int> second;
  for (const TextRecord& t : Labels("9PAD")) second.push_back(t.second_node);
  // A class takes the node of its first label in file order, not its lowest node: VCC:P on 2 gets
  // 4 from VDD:P, and the second A:X on 7 gets 5. Labels without a partner keep their own node.
  EXPECT_EQ(second, (std::vector<int>{4, 5, 4, 6, 5, 8}));
  EXPECT_TRUE(Logged("VIRTUAL WIRING : 'VDD:P' AND 'VCC:P' ...\n"));
  const std::vector<TextRecord> wired = Labels("9PAD");
  EXPECT_TRUE(AreNodesJoined(wired.data(), 6, 2, 4));
  EXPECT_FALSE(AreNodesJoined(wired.data(), 6, 5, 6));
  EXPECT_EQ(MappedLabelNode(wired.data(), 6, 7), 5);
  // A node that no label carries comes back unchanged, negative numbers included.
  EXPECT_EQ(MappedLabelNode(wired.data(), 6, 99), 99);
  EXPECT_EQ(MappedLabelNode(wired.data(), 6, -3), -3);
  // The input already holds wired second nodes, such as 4 for VCC:P, so switching the wiring off
  // must set them back to the label's own node.
  ASSERT_TRUE(VirtualWiring("9PAD", "9PADOFF", false));
  EXPECT_TRUE(Logged("IGNORE VIRTUAL WIRE CONNECTION ...\n"));
  for (const TextRecord& t : Labels("9PADOFF")) EXPECT_EQ(t.second_node, t.node);
}

TEST_F(LabelNodesTest, DamagedLabelFilesAreRefused) {
  // In turn: a count of one with no record, a count of zero with a byte left over, and a file
  // shorter than the count itself.
  for (const std::string& bytes : {std::string("\x01\0\0\0", 4), std::string("\x00\0\0\0x", 5), std::string("ab")}) {
    // Cleared for each case, or the failure of the previous one would satisfy the check below.
    Run().failed = false;
    testing::WriteBytes(WorkTxtFilePath("BAD"), bytes);
    std::vector<TextRecord> labels;
    EXPECT_FALSE(ReadTextFile("BAD", &labels));
    EXPECT_TRUE(Run().failed);
  }
  TextRecord unterminated = Label("A", 0, 0);
  // Fills the whole name field, leaving no zero byte to end it.
  std::memset(unterminated.name, 'x', 64);
  std::string bytes("\x01\0\0\0", 4);
  bytes.append(reinterpret_cast<const char*>(&unterminated), sizeof unterminated);
  testing::WriteBytes(WorkTxtFilePath("BAD"), bytes);
  std::vector<TextRecord> labels;
  std::string error;
  EXPECT_FALSE(DecodeTextFile(WorkTxtFilePath("BAD"), false, true, &labels, &error));
  // Byte 24 is 20 bytes into the first record, after the 4-byte count.
  EXPECT_EQ(error, "byte 24: a name without its terminating zero");
}

}  // namespace
}  // namespace engine
