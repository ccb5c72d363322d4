// The reader of the extractor's net and device shape files, over files written with the codec.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/verification/nets/shape_file_reader.h"
#include "formats/shape_files.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/base/wildcard.h"

namespace {

namespace sf = formats::shape_files;

// File times are set in units of a billionth of a second, while Put counts its offset in whole
// seconds; this factor joins the two.
constexpr int64_t kSecond = 1000000000;
constexpr char kReadingError[] = "Reading Error. Extract the netlist again.";

// The name test handed to the filtered reads. The tests count on it ignoring case: "vdd*" has to
// find "VDD", and "r*" has to find "R1".
class CWildcardTest : public CNameTest {
 public:
  bool MatchText(const std::string& name, const std::string& pattern) const override {
    // The arguments change places here: MatchText takes the name first, MatchWildcardText the
    // pattern.
    return platform::MatchWildcardText(pattern, name, false);
  }
};

// A net with one rectangle, 10 wide and 20 high, whose lower left corner is (x, 0). Its box is
// therefore {x, 0, x + 10, 20}, which the box checks below rely on. The number is the node as
// text, so a net with an empty name can still be told by it.
sf::NetShapeRecord Net(const std::string& name, int32_t node, int32_t x = 0) {
  sf::NetShapeRecord r;
  r.number = std::to_string(node);
  r.name = name;
  r.node = node;
  r.shapes = {{{x, 0}, {x + 10, 0}, {x + 10, 20}, {x, 20}, {x, 0}}};
  return r;
}

// The model is "NMOS" whatever the name, so a device named R1 differs from M1 only in its name,
// terminals and parameters.
sf::DeviceShapeRecord Device(const std::string& name, std::vector<int32_t> terminals,
                             std::vector<std::pair<std::string, std::string>> parameters) {
  sf::DeviceShapeRecord r;
  r.number = "1";
  r.name = name;
  r.model = "NMOS";
  r.terminals = std::move(terminals);
  r.parameters = std::move(parameters);
  r.shapes = {{{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}};
  return r;
}

// An empty list gives a header followed directly by the end token, which is a well-formed file
// without records.
std::string NetFile(const std::vector<sf::NetShapeRecord>& nets) {
  std::string bytes;
  sf::PutFileHeader(&bytes);
  for (const auto& n : nets) sf::PutNetRecord(&bytes, n);
  sf::PutFileEnd(&bytes);
  return bytes;
}

std::string DeviceFile(const std::vector<sf::DeviceShapeRecord>& devices) {
  std::string bytes;
  sf::PutFileHeader(&bytes);
  for (const auto& d : devices) sf::PutDeviceRecord(&bytes, d);
  sf::PutFileEnd(&bytes);
  return bytes;
}

// The header with another version in place of 2500.
std::string WithVersion(std::string bytes, int32_t version) {
  // The version takes bytes 4 to 7. Four bytes replace four, so everything after them keeps its
  // place, and the caller's string is untouched because bytes is a copy.
  std::string v;
  sf::PutInt(&v, version);
  return bytes.replace(4, 4, v);
}

// Each test starts with a folder that holds only the cell file, dated at second 1000. Put adds
// result files dated relative to it, reader_ reads them, and prompts_ collects what the reader
// says for Messages to return.
class ShapeFileReaderTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    folder_ = TempPath("lay/top._00");
    WriteTempFile("lay/top._00/layout.1", "cell");
    // A fixed time keeps the freshness checks independent of the clock. It is set after the write,
    // which would otherwise stamp the file with the current time.
    platform::SetFileTime(platform::JoinPath(folder_, "layout.1"), 1000 * kSecond);
  }
  // A result file whose time is the cell's plus `offset` seconds.
  void Put(const std::string& name, const std::string& bytes, int64_t offset = 0) {
    WriteTempFile("lay/top._00/" + name, bytes);
    platform::SetFileTime(platform::JoinPath(folder_, name), (1000 + offset) * kSecond);
  }
  // The texts of the whole test so far, oldest first. Nothing is cleared between reads, so an
  // expected list also proves that the other reads stayed silent.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& c : prompts_.Calls()) texts.push_back(c.text);
    return texts;
  }

  std::string folder_;
  platform::ScriptedPrompts prompts_;
  ShapeFileReader reader_;
  CWildcardTest test_;
};

TEST_F(ShapeFileReaderTest, FreshnessAgainstTheCellFile) {
  Put("netshape.1", NetFile({Net("VDD", 1)}));
  EXPECT_FALSE(ShapeFileReader::IsOutOfDate(folder_, "netshape.1"));  // equal times
  ASSERT_NE(reader_.ReadNets(folder_), nullptr);
  // Second 999 against the cell's 1000: one second older is enough to be stale.
  Put("netshape.1", NetFile({Net("VDD", 1)}), -1);
  EXPECT_TRUE(ShapeFileReader::IsOutOfDate(folder_, "netshape.1"));
  EXPECT_EQ(reader_.ReadNets(folder_), nullptr);
  // One message for two reads and two IsOutOfDate calls: the fresh read and the bare checks say
  // nothing.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Netlist is out of date. Extract the netlist again."});
  // No answer from a cell file that cannot be opened: stale.
  Put("netshape.1", NetFile({Net("VDD", 1)}), 5);
  platform::RemoveFile(platform::JoinPath(folder_, "layout.1"));
  // A folder under the cell file's name leaves a path that exists but cannot be opened as a file.
  // The result is dated 1005, so against the former cell time of 1000 it would have counted as
  // fresh.
  platform::CreateFolder(platform::JoinPath(folder_, "layout.1"));
  EXPECT_TRUE(ShapeFileReader::IsOutOfDate(folder_, "netshape.1"));
}

TEST_F(ShapeFileReaderTest, MissingFilesAndEmptyPatterns) {
  EXPECT_EQ(reader_.ReadNets(folder_), nullptr);
  EXPECT_EQ(reader_.ReadDevices(folder_), nullptr);
  EXPECT_EQ(reader_.ReadDeviceShapes(&test_, folder_, "M*"), nullptr);
  // Without a test, folder or pattern nothing is read and nothing said.
  EXPECT_EQ(reader_.ReadNetShapes(&test_, folder_, ""), nullptr);
  EXPECT_EQ(reader_.ReadNetShapes(nullptr, folder_, "*"), nullptr);
  EXPECT_EQ(reader_.ReadNets(""), nullptr);
  // Six calls leave three messages. The read of devices by pattern words its message without the
  // file name, unlike ReadDevices.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Cannot read 'netshape.1' file. Extract the netlist.",
                                                  "Cannot read 'devshape.1' file. Extract the netlist.",
                                                  "Cannot read device file. Extract the netlist."}));
}

TEST_F(ShapeFileReaderTest, NetsKeepNameNodeAndPolygonsAndAFilterKeepsTheMatches) {
  std::string bytes;
  sf::PutFileHeader(&bytes);
  // Tokens are two bytes long, so this cuts off the header's end token, which is put back after
  // the property.
  bytes.resize(bytes.size() - 2);  // a property before the header's end
  sf::PutProperty(&bytes, "TITLE", 1, "demo");
  sf::PutToken(&bytes, sf::kHeaderEnd);
  for (const auto& n : {Net("VDD", 1, 0), Net("", 17, 100), Net("vdd2:inv", 3, 200), Net("GND", 4, 300)})
    sf::PutNetRecord(&bytes, n);
  sf::PutFileEnd(&bytes);
  Put("NETSHAPE.1", bytes);  // found without regard to case
  auto all = reader_.ReadNets(folder_);
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->size(), 4u);
  // A net without a name goes by its number.
  EXPECT_EQ((*all)[1].Name(), "17");
  EXPECT_EQ((*all)[1].number, 17);
  EXPECT_EQ((*all)[2].box, (Rect{200, 0, 210, 20}));
  EXPECT_EQ((*all)[2].polygons.size(), 1u);
  auto found = reader_.ReadNetShapesForNavigator(&test_, folder_, "vdd*");
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].Name(), "VDD");
  EXPECT_EQ((*found)[1].Name(), "vdd2:inv");
  // A filter without a match gives a null pointer and a message, not an empty list.
  EXPECT_EQ(reader_.ReadNetShapes(&test_, folder_, "nothing"), nullptr);
  EXPECT_EQ(Messages(), std::vector<std::string>{"No net found."});
}

// A net of 10^5 polygons among thousands of small nets (past the point where a read reserves its list
// from the file's progress): every record in file order, the big net whole with its box, and a filtered
// read keeping only its few matches.
TEST_F(ShapeFileReaderTest, ANetOfManyPolygonsAmongManyNets) {
  std::vector<sf::NetShapeRecord> nets;
  for (int i = 0; i < 6000; ++i) nets.push_back(Net("n" + std::to_string(i), i + 1, i * 20));
  sf::NetShapeRecord big = Net("BIG", 9999);
  big.shapes.clear();
  // Triangles stepping right and down. The first reaches y = 1 and the last, k = 99999, spans x
  // 99999 to 100000 and goes down to y = -99999, which gives the box checked below.
  for (int32_t k = 0; k < 100000; ++k) big.shapes.push_back({{k, -k}, {k + 1, -k}, {k + 1, 1 - k}, {k, -k}});
  // The insertion leaves n2999 at index 2999 and moves n5999 from 5999 to 6000.
  nets.insert(nets.begin() + 3000, big);
  Put("netshape.1", NetFile(nets));
  auto all = reader_.ReadNets(folder_);
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->size(), 6001u);
  EXPECT_EQ((*all)[2999].Name(), "n2999");
  EXPECT_EQ((*all)[3000].Name(), "BIG");
  EXPECT_EQ((*all)[3000].polygons.size(), 100000u);
  EXPECT_EQ((*all)[3000].box, (Rect{0, -99999, 100000, 1}));
  EXPECT_EQ((*all)[6000].Name(), "n5999");
  EXPECT_EQ((*all)[6000].box, (Rect{119980, 0, 119990, 20}));
  // The list's records share its pool; a copy takes the heap's memory and outlives the list.
  EXPECT_EQ((*all)[3000].polygons.get_allocator().resource(), (*all)[6000].polygons.get_allocator().resource());
  const NetRecord copy = (*all)[3000];
  // The list goes before the copy is read, so a copy still pointing into the pool would not pass
  // unnoticed.
  all.reset();
  EXPECT_EQ(copy.polygons.get_allocator().resource(), std::pmr::get_default_resource());
  ASSERT_EQ(copy.polygons.size(), 100000u);
  // The inner polygons need the check too, since each carries its own allocator.
  EXPECT_EQ(copy.polygons[99999].get_allocator().resource(), std::pmr::get_default_resource());
  EXPECT_EQ(std::vector<Point>(copy.polygons[99999].begin(), copy.polygons[99999].end()),
            (std::vector<Point>{{99999, -99999}, {100000, -99999}, {100000, -99998}, {99999, -99999}}));
  // Two characters must follow "n59", so n5900 to n5999 match, 100 nets, while n59 and n590 do
  // not.
  auto some = reader_.ReadNetShapes(&test_, folder_, "n59??");
  ASSERT_NE(some, nullptr);
  ASSERT_EQ(some->size(), 100u);
  EXPECT_EQ(some->front().Name(), "n5900");
}

TEST_F(ShapeFileReaderTest, DeviceParametersByClass) {
  // "W" and "w" are one parameter: the later value wins and it counts once, so four entries give a
  // count of 3.
  Put("devshape.1", DeviceFile({Device("M1", {1, 2, 3}, {{"W", "1U"}, {"w", "2U"}, {"AS", "3P"}, {"L", "0.5U"}}),
                                Device("R1", {1, 4}, {{"VALUE", "100"}, {"RA", "2P"}, {"PERI", "9U"}})}));
  auto devices = reader_.ReadDevices(folder_);
  ASSERT_NE(devices, nullptr);
  const DeviceRecord& m = (*devices)[0];
  EXPECT_EQ(m.w, "2U");
  EXPECT_EQ(m.l, "0.5U");
  EXPECT_EQ(m.parameter_count, 3);
  EXPECT_EQ(std::vector<int32_t>(m.TerminalNodes().begin(), m.TerminalNodes().end()), (std::vector<int32_t>{1, 2, 3}));
  // Reading fills the terminals' nodes only; each of the three net slots still holds kNoNet.
  EXPECT_EQ(std::vector<uint32_t>(m.TerminalNets().begin(), m.TerminalNets().end()),
            std::vector<uint32_t>(3, DeviceRecord::kNoNet));
  EXPECT_EQ(m.model, "NMOS");
  ASSERT_EQ(m.outline.polygons.size(), 1u);
  EXPECT_EQ(std::vector<Point>(m.outline.polygons[0].begin(), m.outline.polygons[0].end()),
            (std::vector<Point>{{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}));
  EXPECT_EQ(m.outline.box, (Rect{0, 0, 5, 5}));
  const DeviceRecord& r = (*devices)[1];
  EXPECT_EQ(r.value, "100");
  EXPECT_EQ(r.area, "2P");
  EXPECT_EQ(r.perimeter, "9U");
  auto shapes = reader_.ReadDeviceShapes(&test_, folder_, "r*");
  ASSERT_NE(shapes, nullptr);
  ASSERT_EQ(shapes->size(), 1u);
  EXPECT_EQ((*shapes)[0].Name(), "R1");
}

// Every damaged file ends the read with the reading error and no list.
TEST_F(ShapeFileReaderTest, DamagedFilesAreReadingErrors) {
  const std::string good = NetFile({Net("A", 1), Net("B", 2)});
  std::string long_name;
  sf::PutFileHeader(&long_name);
  sf::PutToken(&long_name, sf::kNetBegin);
  sf::PutString(&long_name, "1");
  sf::PutString(&long_name, std::string(514, 'n'));  // 515 bytes with the zero
  // Overwrites the four-byte point count that follows the first shape token, skipping the token's
  // own two bytes. The points stay as they were, so only the count is wrong.
  const auto count_at_first_shape = [&](int32_t n) {
    std::string bytes = good;
    std::string shape_token;
    sf::PutToken(&shape_token, sf::kShapeBegin);
    const size_t at = bytes.find(shape_token) + 2;
    std::string v;
    sf::PutInt(&v, n);
    return bytes.replace(at, 4, v);
  };
  // The end token is cut off first, so the second header comes where the next record or the end
  // would be.
  std::string second_header = good.substr(0, good.size() - 2);
  sf::PutFileHeader(&second_header);
  sf::PutFileEnd(&second_header);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> messages;
  } const cases[] = {
      {"version 2000", WithVersion(good, 2000), {"Error at version", kReadingError}},
      {"a string past its buffer", long_name, {kReadingError}},
      {"a negative point count", count_at_first_shape(-1), {kReadingError}},
      {"a point count past the end", count_at_first_shape(1 << 28), {kReadingError}},
      {"no end token", good.substr(0, good.size() - 2), {kReadingError}},
      {"a second header after the records", second_header, {kReadingError}},
      {"a header without records", NetFile({}), {"No devices and nets found."}},
  };
  for (const Case& c : cases) {
    // A fresh recorder for each case, so that its calls hold this case's messages alone.
    platform::ScriptedPrompts prompts;
    Put("netshape.1", c.bytes);
    EXPECT_EQ(reader_.ReadNets(folder_), nullptr) << c.what;
    std::vector<std::string> texts;
    for (const auto& call : prompts.Calls()) texts.push_back(call.text);
    EXPECT_EQ(texts, c.messages) << c.what;
  }
}

TEST_F(ShapeFileReaderTest, DamagedDeviceFiles) {
  std::vector<int32_t> many(101, 1);
  struct Case {
    const char* what;
    std::string bytes;
  } const cases[] = {
      {"version 2000", WithVersion(DeviceFile({Device("M1", {1}, {})}), 2000)},
      {"101 terminals", DeviceFile({Device("M1", many, {})})},
  };
  for (const Case& c : cases) {
    platform::ScriptedPrompts prompts;
    Put("devshape.1", c.bytes);
    EXPECT_EQ(reader_.ReadDevices(folder_), nullptr) << c.what;
    // A wrong version in a device file gives the reading error alone, whereas a net file reports
    // "Error at version" before it.
    ASSERT_EQ(prompts.Calls().size(), 1u) << c.what;
    EXPECT_EQ(prompts.Calls()[0].text, kReadingError) << c.what;
  }
  // One terminal fewer makes 100, the largest count accepted.
  many.pop_back();
  Put("devshape.1", DeviceFile({Device("M1", many, {})}));
  auto devices = reader_.ReadDevices(folder_);
  ASSERT_NE(devices, nullptr);
  EXPECT_EQ((*devices)[0].TerminalCount(), 100);
}

TEST_F(ShapeFileReaderTest, ReadBigEndianTurnsItemsAndCountsAShortRead) {
  const std::string path = WriteTempFile("items", std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
  platform::CBinaryFileReader file;
  ASSERT_TRUE(file.Open(path));
  uint16_t items[4] = {};
  // Seven bytes hold three whole two-byte items and one byte over. Four items are asked for, and
  // the count returned is of whole items, 3.
  EXPECT_EQ(ReadBigEndian(items, 2, 4, &file), 3u);
  // The first byte in the file is the high one: 01 02 becomes 0x0102.
  EXPECT_EQ(items[0], 0x0102);
  EXPECT_EQ(items[2], 0x0506);
}

}  // namespace
