// The GDSII reader's fuzz entry point over builder fixtures and their deterministic mutations.
#include <gtest/gtest.h>

#include "formats/testing/gdsii_builder.h"
#include "platform/base/testing/fuzz_driver.h"

namespace gds_reader_fuzz {
// Declared by hand because no header carries it, so the signature must match the definition in
// gds_reader_fuzz.cpp or the link fails.
int FuzzOne(const uint8_t* data, size_t size);
}

namespace {

namespace g = formats::gdsii;
using formats::testing::CGdsBuilder;

// The seeds are well-formed streams, so their mutations start close to input the reader accepts.
// The expected 3003 is the three seeds plus the 3000 runs asked for, so adding a seed changes the
// total.
TEST(ReaderFuzz, GdsiiReader) {
  std::vector<std::string> seeds;
  CGdsBuilder a;
  a.Library().BeginStructure("LEAF").Box(1, 0, 0, 4, 4).Boundary(63, 2, {{0, 0}, {5, 0}, {0, 5}}).EndStructure();
  a.BeginStructure("TOP").Sref("LEAF", 1, 2).Aref("LEAF", 2, 3, {{0, 0}, {20, 0}, {0, 30}});
  // A path with a negative width, path type 4 and a begin extension but no end extension, which
  // also carries a property.
  a.NoData(g::kPath).Int16(g::kLayer, {1}).Int16(g::kDatatype, {0}).Int32(g::kWidth, {-4}).Int16(g::kPathType, {4});
  a.Int32(g::kBgnExtn, {2}).Xy({{0, 0}, {10, 0}, {10, 10}}).Int16(g::kPropAttr, {101});
  a.String(g::kPropValue, "termName=A direction=Input").NoData(g::kEndEl);
  a.NoData(g::kText).Int16(g::kLayer, {1}).Int16(g::kTextType, {0}).Int16(g::kStrans, {0x8000}, g::kBitArray);
  a.Real8(g::kMag, {2}).Real8(g::kAngle, {30}).Xy({{1, 1}}).String(g::kString, "hi").NoData(g::kEndEl);
  a.EndStructure().EndLibrary();
  seeds.push_back(a.Take());
  CGdsBuilder b;
  // The second seed has a unit of 1e-8 m, so coordinates are scaled by 10, and holds the BOX and
  // NODE elements that the first one lacks.
  b.Library("L", 0.001, 1e-8).BeginStructure("A").NoData(g::kBox).Int16(g::kLayer, {2}).Int16(g::kBoxType, {0});
  b.Xy({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}).NoData(g::kEndEl).NoData(g::kNode).Int16(g::kLayer, {2});
  b.Int16(g::kNodeType, {1}).Xy({{0, 0}}).NoData(g::kEndEl).EndStructure().EndLibrary();
  seeds.push_back(b.Take());
  // A width whose absolute value does not fit 32 bits, with half-width extensions.
  CGdsBuilder c;
  c.Library().BeginStructure("W").NoData(g::kPath).Int16(g::kLayer, {1}).Int16(g::kDatatype, {0});
  c.Int16(g::kPathType, {2}).Int32(g::kWidth, {-2147483648LL}).Xy({{0, 0}, {10, 0}}).NoData(g::kEndEl);
  c.EndStructure().EndLibrary();
  seeds.push_back(c.Take());
  EXPECT_EQ(platform::testing::RunFuzzCorpus(gds_reader_fuzz::FuzzOne, seeds, 3000), 3003);
}

}  // namespace
