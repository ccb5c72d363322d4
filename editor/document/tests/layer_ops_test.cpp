// LayerOperation: the four operations on two layers, the sources kept or deleted, labels left out, the
// same layer on both sides, the empty results, one undo step each.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/database/box.h"
#include "editor/database/label.h"
#include "editor/database/quad_tree.h"
#include "editor/document/doc_engines.h"
#include "editor/document/tests/doc_fixture.h"

namespace {

class LayerOps : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    View().grid = 0;
  }
  CObj* Box(int layer, int32_t l, int32_t b, int32_t r, int32_t t) {
    auto* o = new CBox(Rect{l, b, r, t});
    o->SetLayer(uint8_t(layer));
    EXPECT_EQ(top_->AddObject(o, 1), 1);
    return o;
  }
  std::string State() const {
    const std::string dump = DumpCell(*top_, false);
    return dump.substr(0, dump.rfind("next id"));
  }
  // The twice-area and count of the objects on a layer.
  std::pair<int64_t, int> Layer(int layer) const {
    int64_t area = 0;
    int n = 0;
    for (int i = 0; i < top_->GetObjectSlots(); ++i)
      if (const CObj* o = top_->GetObjectAt(i); o && o->GetLayer() == layer && o->GetKind() == kKindBox) {
        const Rect& b = o->GetBox();
        area += 2 * (int64_t(b.right) - b.left) * (int64_t(b.top) - b.bottom);
        ++n;
      } else if (o && o->GetLayer() == layer) {
        ++n;
      }
    return {area, n};
  }
  bool Run(int a, int keep_a, const char* op, int b, int keep_b, int out) {
    LayerOperationArgs args{a, keep_a, op, b, keep_b, out};
    return doc_->LayerOperation(args);
  }
  void ExpectOneStep(const std::function<bool()>& command) {
    const std::string before = State();
    ASSERT_TRUE(command());
    const std::string after = State();
    ASSERT_EQ(doc_->Undo(), 1);
    EXPECT_EQ(State(), before);
    ASSERT_EQ(doc_->Redo(), 1);
    EXPECT_EQ(State(), after);
    ASSERT_EQ(doc_->Undo(), 1);
  }
};

TEST_F(LayerOps, TheFourOperationsOnOverlappingLayers) {
  Box(1, 0, 0, 2000, 1000);
  Box(2, 1000, 0, 3000, 1000);
  auto* label = new CText();
  label->SetKind(kKindText);
  label->SetText("A");
  label->SetLayer(1);
  label->SetOrigin(Point{0, 0});
  label->RecalcBox();
  top_->AddObject(label, 1);
  const struct {
    const char* op;
    int64_t twice_area;
    int count;
  } cases[] = {{"AND", 2000000, 1}, {"or", 6000000, 1}, {"MINUS", 2000000, 1}, {"XOR", 4000000, 2}};
  for (const auto& c : cases) {
    ExpectOneStep([&] {
      const bool done = Run(1, 1, c.op, 2, 1, 3);
      EXPECT_EQ(Layer(3), std::make_pair(c.twice_area, c.count)) << c.op;
      EXPECT_EQ(doc_->latest_command, "LayerOperation");
      return done;
    });
  }
  // Deleting the sources: labels stay whatever keep says.
  ExpectOneStep([&] {
    const bool done = Run(1, 0, "AND", 2, 0, 3);
    EXPECT_EQ(Layer(1).second, 1);  // the label
    EXPECT_EQ(Layer(2).second, 0);
    EXPECT_EQ(top_->GetBox().right, 2000);  // the box follows the deleted sources
    return done;
  });
  EXPECT_FALSE(Run(1, 1, "NAND", 2, 1, 3));
}

TEST_F(LayerOps, OneLayerAgainstItselfAndTheEmptyResults) {
  Box(1, 0, 0, 2000, 1000);
  Box(1, 1000, 0, 3000, 1000);
  const std::string before = State();
  // The same objects on both sides: AND and OR merge, MINUS is empty, XOR refuses.
  ExpectOneStep([&] {
    const bool done = Run(1, 0, "AND", 1, 0, 1);
    EXPECT_EQ(Layer(1), std::make_pair(int64_t(6000000), 1));
    return done;
  });
  ExpectOneStep([&] {
    const bool done = Run(1, 0, "OR", 1, 1, 1);
    EXPECT_EQ(Layer(1), std::make_pair(int64_t(6000000), 1));
    return done;
  });
  ExpectOneStep([&] {
    const bool done = Run(1, 0, "MINUS", 1, 1, 4);
    EXPECT_EQ(Layer(1).second, 0);
    EXPECT_EQ(Layer(4).second, 0);
    return done;
  });
  EXPECT_FALSE(Run(1, 0, "XOR", 1, 0, 4));
  EXPECT_EQ(State(), before);
  // OR of two empty layers refuses; AND of disjoint layers deletes and adds nothing.
  EXPECT_FALSE(Run(7, 0, "OR", 8, 0, 9));
  Box(2, 50000, 0, 51000, 1000);
  ExpectOneStep([&] {
    const bool done = Run(1, 0, "AND", 2, 1, 3);
    EXPECT_EQ(Layer(1).second, 0);
    EXPECT_EQ(Layer(3).second, 0);
    return done;
  });
}

// The lists the operation builds into are the thread's, kept from run to run: each run starts on empty
// lists, whatever the run before left, and a scope opened inside another gets lists of its own.
TEST_F(LayerOps, RunsAgainOnTheKeptListsBuildAlike) {
  for (int i = 0; i < 6; ++i) {
    const int32_t x = i * 10000;
    Box(1, x, 0, x + 2000, 1000);           // with layer 2's box, a cluster
    Box(2, x + 1000, 500, x + 3000, 2000);
    Box(1, x, 5000, x + 1000, 6000);        // lone
    Box(2, x + 5000, 5000, x + 6000, 6000);
  }
  // The objects in their order, without the ids (a run after an undo numbers its objects afresh).
  const auto objects = [&] {
    std::string text;
    for (CObj* o : top_->Objects())
      if (o) text += std::to_string(o->GetLayer()) + ToText(o->GetBox()) + "\n";
    return text;
  };
  for (const char* op : {"AND", "OR", "MINUS", "XOR"}) {
    ASSERT_TRUE(Run(1, 1, op, 2, 1, 3)) << op;
    const std::string after = objects();
    ASSERT_EQ(doc_->Undo(), 1);
    EXPECT_FALSE(Run(7, 0, "OR", 8, 0, 9));  // a refusal between the runs
    ASSERT_TRUE(Run(1, 1, op, 2, 1, 3)) << op;
    EXPECT_EQ(objects(), after) << op;
    ASSERT_EQ(doc_->Undo(), 1);
  }
  KeptBuildLists outer;
  outer.Apart().emplace_back();
  outer.Built().emplace_back();
  {
    KeptBuildLists inner;
    EXPECT_NE(&inner.Apart(), &outer.Apart());
    EXPECT_NE(&inner.Built(), &outer.Built());
    EXPECT_TRUE(inner.Apart().empty() && inner.Built().empty());
  }
  EXPECT_EQ(outer.Apart().size(), 1u);
  EXPECT_EQ(outer.Built().size(), 1u);
}

}  // namespace
