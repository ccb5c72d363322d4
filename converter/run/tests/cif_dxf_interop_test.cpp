// Interop of the CIF and DXF modes with KLayout and Magic (ctest label "interop"; each case is skipped
// when its tool is missing): the peers read our CIF and DXF of a project with the geometry of our GDSII
// of it, what they write imports with the geometry of the fixture, and Magic's rewrite of our CIF keeps
// its geometry. Geometry compares by per-layer XOR of the flattened top cells (scripts in data/peer).
#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/gdsii_stream.h"
#include "formats/testing/gdsii_builder.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/testing/test_fixture.h"

namespace converter {
namespace {

constexpr char kKlayout[] = "/usr/bin/klayout";
constexpr char kMagic[] = "/usr/bin/magic";
constexpr int kTimeoutMs = 120000;

// GDSII numbers of the fixture's technology and their CIF and DXF names (Magic's scmos names).
constexpr char kNames[] = "0=CMF,1=CMS,2=CPG";

class PeerCifDxf : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    // The windowless converter: with a display it would open its dialog.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    TempDirTest::SetUp();
    bin_ = std::string(SUITE_BUILD_DIR) + "/bin/";
    peer_ = std::string(PEER_DATA_DIR) + "/";
    // The demo's technology with scmos layer names, so that Magic reads the same files.
    std::string tec = ReadFileBytes(std::string(SUITE_BUILD_DIR) + "/demo/demo.tec");
    for (auto [from, to] : {std::pair{"metal1\t\tmetal1", "metal1\t\tCMF"}, {"metal2\t\tmetal2", "metal2\t\tCMS"},
                            {"poly\t\tpoly", "poly\t\tCPG"}})
      for (size_t at; (at = tec.find(from)) != std::string::npos;) tec.replace(at, std::string(from).size(), to);
    WriteTempFile("fixture.tec", tec);
    WriteFixture(0);
  }

  // Boxes, a polygon (Manhattan and 45 degree edges) and a path of `path_type` in a leaf, placed turned and mirrored and as an array, with
  // one-word labels, everything on Magic's 1 um grid.
  void WriteFixture(int path_type) {
    namespace g = formats::gdsii;
    formats::testing::CGdsBuilder b;
    b.Library().BeginStructure("leaf").Box(0, 0, 0, 4000, 2000).Box(1, 1000, 1000, 3000, 6000);
    b.Boundary(2, 0, {{0, 0}, {3000, 0}, {3000, 3000}, {1000, 5000}, {0, 5000}});  // Magic keeps 45 degree edges
    b.NoData(g::kPath).Int16(g::kLayer, {0}).Int16(g::kDatatype, {0}).Int16(g::kPathType, {path_type}).Int32(g::kWidth, {2000});
    b.Xy({{0, 10000}, {8000, 10000}, {8000, 16000}}).NoData(g::kEndEl);
    b.NoData(g::kText).Int16(g::kLayer, {0}).Int16(g::kTextType, {0}).Xy({{1000, 1000}}).String(g::kString, "in").NoData(g::kEndEl);
    b.EndStructure().BeginStructure("top");
    b.NoData(g::kSref).String(g::kSname, "leaf").Int16(g::kStrans, {0x8000}, g::kBitArray).Real8(g::kAngle, {90});
    b.Xy({{50000, 60000}}).NoData(g::kEndEl);
    b.NoData(g::kAref).String(g::kSname, "leaf").Int16(g::kColRow, {3, 2});
    b.Xy({{0, 0}, {60000, 0}, {0, 40000}}).NoData(g::kEndEl);
    b.NoData(g::kText).Int16(g::kLayer, {1}).Int16(g::kTextType, {0}).Xy({{0, -5000}}).String(g::kString, "top").NoData(g::kEndEl);
    b.EndStructure().EndLibrary();
    WriteTempFile("fixture.gds", b.Take());
  }

  int Run(const std::string& program, const std::vector<std::string>& args) {
    platform::StartOptions o;
    o.working_folder = TempDir();
    o.output_file = TempPath("run.txt");
    int pid = 0, status = -1;
    if (!platform::StartProcess(program, args, o, &pid)) return -1;
    if (platform::WaitProcess(pid, kTimeoutMs, &status) != platform::WaitResult::kExited) {
      platform::KillProcess(pid, 9);
      platform::WaitProcess(pid, 5000, &status);
      ADD_FAILURE() << program << " did not finish in time";
      return -1;
    }
    if (status != 0) ADD_FAILURE() << program << " " << ReadFileBytes(TempPath("run.txt"));
    return status;
  }
  int Tolvane(const std::vector<std::string>& args) { return Run(bin_ + "tolvanepro", args); }
  int Klayout(const std::string& script, const std::vector<std::string>& values) {
    std::vector<std::string> args = {"-b", "-r", peer_ + script};
    for (const std::string& v : values) args.insert(args.end(), {"-rd", v});
    return Run(kKlayout, args);
  }
  // The XOR line of two files; `names` maps a's GDSII numbers to b's layer names.
  std::string Xor(const std::string& a, const std::string& b, const std::string& names, int wire_mode = 1) {
    platform::RemoveFile(TempPath("xor.txt"));
    EXPECT_EQ(Klayout("xor.py", {"a=" + TempPath(a), "b=" + TempPath(b), "names=" + names,
                                 "wire=" + std::to_string(wire_mode), "outp=" + TempPath("xor.txt")}),
              0);
    return ReadFileBytes(TempPath("xor.txt"));
  }

  std::string bin_, peer_;
};

// Copies the case's files to a folder named by KEEP_PEER_FILES, for a look after a failure.
class KeepFiles {
 public:
  explicit KeepFiles(const std::string& folder) : folder_(folder) {}
  ~KeepFiles() {
    if (const char* keep = std::getenv("KEEP_PEER_FILES")) platform::RunProcess("/bin/cp", {"-r", folder_, keep});
  }

 private:
  std::string folder_;
};

TEST_F(PeerCifDxf, KlayoutReadsOurCifAndDxfAsOurGdsii) {
  if (!platform::FileExists(kKlayout)) GTEST_SKIP() << "klayout is not installed";
  ASSERT_EQ(Tolvane({"-m", "g2m", "-g", "fixture.gds", "-p", "p/p.prj", "-t", "fixture.tec", "-ok"}), 0);
  ASSERT_EQ(Tolvane({"-m", "m2g", "-p", "p/p.prj", "-g", "ours.gds", "-ok"}), 0);
  ASSERT_EQ(Tolvane({"-m", "m2c", "-p", "p/p.prj", "-c", "ours.cif", "-ok"}), 0);
  ASSERT_EQ(Tolvane({"-m", "m2d", "-p", "p/p.prj", "-d", "ours.dxf", "-ok"}), 0);
  // The same cells, every array element a placement, both labels.
  EXPECT_EQ(Xor("ours.gds", "ours.cif", kNames), "xor 0 cells leaf,top placements 7 texts 2\n");
  EXPECT_EQ(Xor("ours.gds", "ours.dxf", kNames), "xor 0 cells leaf,top placements 7 texts 2\n");
}

TEST_F(PeerCifDxf, OurImportOfKlayoutsCifAndDxfXorsEmpty) {
  if (!platform::FileExists(kKlayout)) GTEST_SKIP() << "klayout is not installed";
  const KeepFiles keep(TempDir());
  ASSERT_EQ(Klayout("rewrite.py", {"inp=" + TempPath("fixture.gds"), "names=" + std::string(kNames),
                                   "cif=" + TempPath("k.cif"), "dxf=" + TempPath("k.dxf")}),
            0);
  ASSERT_EQ(Tolvane({"-m", "c2g", "-c", "k.cif", "-g", "from_cif.gds", "-t", "fixture.tec", "-ok"}), 0);
  EXPECT_EQ(Xor("fixture.gds", "from_cif.gds", ""), "xor 0 cells leaf,top placements 7 texts 2\n");
  ASSERT_EQ(Tolvane({"-m", "d2m", "-d", "k.dxf", "-p", "d/d.prj", "-t", "fixture.tec", "-ok"}), 0);
  ASSERT_EQ(Tolvane({"-m", "m2g", "-p", "d/d.prj", "-g", "from_dxf.gds", "-ok"}), 0);
  const std::string x = Xor("fixture.gds", "from_dxf.gds", "");
  EXPECT_EQ(x.substr(0, 7), "xor 0 c") << x;
}

TEST_F(PeerCifDxf, MagicRewritesOurCifWithTheSameGeometry) {
  if (!platform::FileExists(kMagic) || !platform::FileExists(kKlayout)) GTEST_SKIP() << "magic or klayout is missing";
  const KeepFiles keep(TempDir());
  WriteFixture(2);
  ASSERT_EQ(Tolvane({"-m", "g2m", "-g", "fixture.gds", "-p", "p/p.prj", "-t", "fixture.tec", "-ok"}), 0);
  ASSERT_EQ(Tolvane({"-m", "m2c", "-p", "p/p.prj", "-c", "ours.cif", "-ok"}), 0);
  // Magic adds ".cif" to both names.
  WriteTempFile("run.tcl", "set in " + TempPath("ours") + "\nset out " + TempPath("magic") + "\nsource " +
                               peer_ + "magic.tcl\n");
  ASSERT_EQ(Run(kMagic, {"-dnull", "-noconsole", "-T", "scmos", TempPath("run.tcl")}), 0);
  ASSERT_TRUE(platform::FileExists(TempPath("magic.cif"))) << ReadFileBytes(TempPath("run.txt"));
  // Magic merges and fractures shapes, and reads wires with half-width ends: the fixture's path is of that
  // type, our reading of our CIF takes wires so, and only the XOR counts. (KLayout cannot read Magic's labels
  // with a layer, so both CIF files are compared through our import.)
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kConverterProfileKey);
  ASSERT_TRUE(profile.WriteInt("CifToGds", "PATH_TYPE", 2));
  ASSERT_EQ(Tolvane({"-m", "c2g", "-c", "ours.cif", "-g", "from_ours.gds", "-t", "fixture.tec", "-ok"}), 0);
  ASSERT_EQ(Tolvane({"-m", "c2g", "-c", "magic.cif", "-g", "from_magic.gds", "-t", "fixture.tec", "-ok"}), 0);
  const std::string rewritten = Xor("from_ours.gds", "from_magic.gds", "");
  EXPECT_EQ(rewritten.substr(0, 6), "xor 0 ") << rewritten;
  const std::string imported = Xor("fixture.gds", "from_magic.gds", "");
  EXPECT_EQ(imported.substr(0, 6), "xor 0 ") << imported;
}

}  // namespace
}  // namespace converter
