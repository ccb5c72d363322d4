#include "editor/verification/rtdrc/rt_engine.h"

#include <gtest/gtest.h>

#include "editor/verification/rtdrc/rt_merge.h"
#include "editor/verification/rtdrc/tests/rt_test_util.h"

namespace {

using rtdrc_test::Box;
using rtdrc_test::Checker;
using rtdrc_test::Describe;
using rtdrc_test::HasSegment;
using rtdrc_test::Poly;

TEST(RtDrcEngine, OverlappingRectanglesAreCheckedAsTheirUnion) {
  Checker checker;
  std::vector<std::string> names;
  ASSERT_TRUE(checker.Compile("WIDTH METAL1 LT 2.5 \"w\"\n"));
  const auto errors = checker.Run({Box(0, 0, 0, 2000, 2000, "_1"), Box(0, 1000, 0, 3000, 2000, "_2")}, &names);
  EXPECT_EQ(names, (std::vector<std::string>{"_1", "_2"}));
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(Describe(errors));
  EXPECT_EQ(Describe(errors)[0], "0,0-3000,0 0,2000-3000,2000|W");
  EXPECT_EQ(errors[0].names, (std::vector<std::string>{"_1", "_2"}));
  EXPECT_EQ(errors[0].number, 0);
  EXPECT_EQ(errors[0].box, (Rect{0, 0, 3000, 2000}));
  // The layers are empty again after the run.
  EXPECT_EQ(checker.Engine().Layer(0).GetSize(), 0);
}

TEST(RtDrcEngine, ClockwiseAndCounterClockwisePolygonsGiveTheSameErrors) {
  const std::vector<Point> l = {{0, 0}, {3000, 0}, {3000, 800}, {800, 800}, {800, 3000}, {0, 3000}};
  std::vector<Point> reversed(l.rbegin(), l.rend());
  Checker checker;
  const auto ccw = Describe(checker.Check("WIDTH METAL1 LT 1 \"w\"\n", {Poly(0, l, "_1")}));
  const auto cw = Describe(checker.Check("WIDTH METAL1 LT 1 \"w\"\n", {Poly(0, reversed, "_1")}));
  EXPECT_EQ(ccw.size(), 2u);
  EXPECT_EQ(ccw, cw);
}

TEST(RtDrcEngine, LengthComparesSquaredBoundsRoundedToATenth) {
  Checker checker;
  // (1000 x 1.001)^2 is 1002000.9999999998 in doubles, below the squared length of the 1.001 um sides;
  // rounded it equals it.
  const auto le = checker.Check("LENGTH METAL1 LE 1.001 \"len\"\n", {Box(0, 0, 0, 1001, 3000)});
  ASSERT_EQ(le.size(), 2u) << ::testing::PrintToString(Describe(le));
  for (const RtDrcError& e : le) EXPECT_EQ(e.segments[0].a.y, e.segments[0].b.y);  // the short sides
  // (1000 x 2.007)^2 lies just above 2007^2: rounded, a side of exactly 2.007 um is not shorter.
  EXPECT_TRUE(checker.Check("LENGTH METAL1 LT 2.007 \"len\"\n", {Box(0, 0, 0, 2007, 3000)}).empty());
  EXPECT_TRUE(checker.Check("LENGTH METAL1 LT 1 \"len\"\n", {Box(0, 0, 0, 1000, 3000)}).empty());
  EXPECT_EQ(checker.Check("LENGTH METAL1 RANGE 0.5 3.5 \"len\"\n", {Box(0, 0, 0, 1000, 3000)}).size(), 4u);
}

TEST(RtDrcEngine, PerimeterLength) {
  Checker checker;
  const auto errors = checker.Check("PLENGTH METAL1 LT 5 \"p\"\n", {Box(0, 0, 0, 1000, 1000), Box(0, 5000, 0, 7000, 2000)});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].segments.size(), 4u);
  EXPECT_EQ(errors[0].message.text, "P");
  EXPECT_TRUE(checker.Check("PLENGTH METAL1 GT 8 \"p\"\n", {Box(0, 0, 0, 2000, 2000)}).empty());

  // The compiler refuses an empty message; a program that carries one reports nothing.
  auto program = std::make_unique<RtDrcProgram>();
  RtDrcStep step;
  step.values[0] = RtDrcValue::Integer(1);
  step.values[1] = RtDrcValue::Integer(0);
  step.values[3] = RtDrcValue::Integer(kRtLT);
  step.values[4] = RtDrcValue::Real(5);
  program->groups.push_back({kRtGroupPerimeter, {step}});
  checker.Engine().InstallProgram(std::move(program));
  EXPECT_TRUE(checker.Run({Box(0, 0, 0, 1000, 1000)}).empty());
}

TEST(RtDrcEngine, PrePasses) {
  struct Case {
    const char* rule;
    std::vector<CRtDrcShape> shapes;
    size_t with, without;  // errors with the option, and with the statement written without it
    const char* plain;
  };
  const Case cases[] = {
      // ENC E: a contact wholly outside the metal.
      {"ENC[E] CONTACT METAL1 LT 0.1 \"e\"", {Box(0, 0, 0, 2000, 2000), Box(3, 500, 500, 700, 700), Box(3, 3000, 0, 3200, 200)},
       1, 0, "ENC CONTACT METAL1 LT 0.1 \"e\""},
      // ENC T: the metal's side runs along the contact's.
      {"ENC[T] CONTACT METAL1 LT 0.1 \"e\"", {Box(0, 0, 0, 2000, 2000), Box(3, 0, 500, 200, 700)}, 1, 0,
       "ENC CONTACT METAL1 LT 0.1 \"e\""},
      // ENC O: the metal's side runs inside the contact.
      {"ENC[O] CONTACT METAL1 LT 0.1 \"e\"", {Box(0, 0, 0, 2000, 2000), Box(3, -100, 500, 100, 700)}, 1, 0,
       "ENC CONTACT METAL1 LT 0.1 \"e\""},
      // EXT on two layers, E: metal1 wholly inside metal2.
      {"EXT[E] METAL1 METAL2 LT 0.2 \"x\"", {Box(0, 500, 500, 700, 700), Box(1, 0, 0, 2000, 2000)}, 1, 0,
       "EXT METAL1 METAL2 LT 0.2 \"x\""},
      // T: metal1 abuts metal2.
      {"EXT[T] METAL1 METAL2 LT 0.2 \"x\"", {Box(0, -1000, 0, 0, 1000), Box(1, 0, 0, 1000, 1000)}, 1, 0,
       "EXT METAL1 METAL2 LT 0.2 \"x\""},
      // O: metal1 across metal2's side: its three pieces inside and metal2's piece inside it.
      {"EXT[O] METAL1 METAL2 LT 0.2 \"x\"", {Box(0, -500, 500, 500, 700), Box(1, 0, 0, 2000, 2000)}, 4, 0,
       "EXT METAL1 METAL2 LT 0.2 \"x\""},
      // INT T: the two layers abut.
      {"INT[T] METAL1 METAL2 LT 0.2 \"i\"", {Box(0, -1000, 0, 0, 1000), Box(1, 0, 0, 1000, 1000)}, 1, 0,
       "INT METAL1 METAL2 LT 0.2 \"i\""},
  };
  for (const Case& c : cases) {
    Checker checker;
    const auto with = checker.Check(std::string(c.rule) + "\n", c.shapes);
    EXPECT_EQ(with.size(), c.with) << c.rule << ::testing::PrintToString(Describe(with));
    const auto without = checker.Check(std::string(c.plain) + "\n", c.shapes);
    EXPECT_EQ(without.size(), c.without) << c.plain << ::testing::PrintToString(Describe(without));
  }
}

TEST(RtDrcEngine, DerivedLayersAndErrorOutputsRun) {
  const std::vector<CRtDrcShape> shapes = {Box(0, 0, 0, 3000, 3000, "_1"), Box(1, 0, 2500, 3000, 5000, "_2")};
  Checker checker;
  const auto and_width = checker.Check("AND METAL1 METAL2 X\nWIDTH X LT 1 \"w\"\n", shapes);
  ASSERT_EQ(and_width.size(), 1u) << ::testing::PrintToString(Describe(and_width));
  EXPECT_EQ(Describe(and_width)[0], "0,2500-3000,2500 0,3000-3000,3000|W");
  EXPECT_EQ(and_width[0].names, (std::vector<std::string>{"_2", "_1"}));
  const auto not_width = checker.Check("NOT METAL1 METAL2 Y\nWIDTH Y LT 3 \"w\"\n", shapes);
  ASSERT_EQ(not_width.size(), 1u) << ::testing::PrintToString(Describe(not_width));
  EXPECT_EQ(Describe(not_width)[0], "0,0-3000,0 0,2500-3000,2500|W");
  const auto xor_out = checker.Check("XOR METAL1 METAL2 Z\nERROR Z \"z\"\n", shapes);
  EXPECT_EQ(xor_out.size(), 2u) << ::testing::PrintToString(Describe(xor_out));
  const auto or_out = checker.Check("OR METAL1 METAL2 W\nERROR W \"o\"\n", shapes);
  ASSERT_EQ(or_out.size(), 1u);
  EXPECT_EQ(Describe(or_out)[0], "0,0-3000,0 0,0-0,5000 0,5000-3000,5000 3000,0-3000,5000|O");
}

RtDrcError Named(std::vector<std::string> names, int number) {
  RtDrcError e;
  e.names = std::move(names);
  e.number = number;
  return e;
}

std::vector<int> Numbers(const std::vector<RtDrcError>& errors) {
  std::vector<int> out;
  for (const RtDrcError& e : errors) out.push_back(e.number);
  return out;
}

TEST(RtDrcMerge, PreviousErrorsOfChangedObjectsAndRecheckedShapesGo) {
  EXPECT_EQ(RtDrcNameKey("_12_5"), "_12");
  EXPECT_EQ(RtDrcNameKey("_12[0][11]_5"), "_12");
  EXPECT_EQ(RtDrcNameKey("_7"), "_7");
  EXPECT_EQ(RtDrcNameKey("_"), "_");

  std::vector<RtDrcError> old;
  old.push_back(Named({"_5"}, 1));
  old.push_back(Named({"_7_3"}, 2));         // inside changed instance 7
  old.push_back(Named({"_70", "_8"}, 3));    // 70 is not 7; _8 was not re-checked
  old.push_back(Named({"_12[1][1]_4"}, 4));  // a changed array instance
  old.push_back(Named({"_9", "_10"}, 5));    // both re-checked
  old.push_back(Named({}, 6));               // no names: counts as re-checked
  std::vector<RtDrcError> fresh;
  fresh.push_back(Named({"_9"}, 10));
  const auto merged = MergePreviousErrors(std::move(old), {"_7", "_12"}, {"_9", "_10", "_70", "_5"}, std::move(fresh));
  EXPECT_EQ(Numbers(merged), (std::vector<int>{10, 3}));

  // A job that found nothing and re-checked nothing keeps the old list as it was.
  std::vector<RtDrcError> kept;
  kept.push_back(Named({"_1"}, 1));
  kept.push_back(Named({}, 2));
  EXPECT_EQ(Numbers(MergePreviousErrors(std::move(kept), {}, {}, {})), (std::vector<int>{1, 2}));
  EXPECT_TRUE(MergePreviousErrors({}, {"_1"}, {"_1"}, {}).empty());
}

TEST(RtDrcEngine, ErrorNamesSplitAtAmpersands) {
  CRtDrcEngine engine;
  engine.BeginError();
  engine.AddErrorSegment(0, 0, 10, 0, "_1&_2&_1");
  engine.AddErrorSegment(0, 5, 10, 5, "&_3");
  engine.AddErrorSegment(0, 6, 10, 6, "_4&&_5&_6");
  engine.AddErrorSegment(0, 7, 10, 7, nullptr);
  engine.EndError();
  const auto errors = engine.TakeErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].names, (std::vector<std::string>{"_1", "_2", "&_3", "_4", "&_5&_6"}));
  EXPECT_FALSE(errors[0].has_message);
  EXPECT_EQ(errors[0].box, (Rect{0, 0, 10, 7}));
  EXPECT_TRUE(engine.TakeErrors().empty());
}

}  // namespace
