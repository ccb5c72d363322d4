/*
 * Covers what the database objects have in common: header defaults, property lists, the clipboard
 * format, the slim test and reduced drawing, and two free helpers for edge directions and property
 * text. Property lists are raw linked nodes; one handed to an object is managed by that object,
 * while one the test keeps has to be freed by hand. View-dependent calls get fakes, and fall back
 * to the active frame's view when passed null.
 */
#include "editor/database/obj.h"

#include <gtest/gtest.h>

#include <memory>

#include "editor/database/archive.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/tests/db_fakes.h"
#include "editor/database/transform.h"
#include "platform/base/recording_painter.h"

namespace {

// A null name or value leaves the field unset, which is not the same as an empty string.
PropertyNode* Node(const char* name, const char* value, int display, PropertyNode* next = nullptr) {
  PropertyNode* n = new PropertyNode;
  if (name) n->name = name;
  if (value) n->value = value;
  n->display = static_cast<uint8_t>(display);
  n->next = next;
  return n;
}

TEST(ObjTest, NewObjectHeader) {
  CObj o;
  EXPECT_EQ(o.GetId(), -1);
  EXPECT_EQ(o.GetGroup(), 0);
  EXPECT_EQ(o.GetKind(), 0);
  EXPECT_EQ(o.GetBox(), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(o.GetProperties(), nullptr);
  EXPECT_EQ(o.PickHandle(nullptr, Rect{}, nullptr), 2);
  CBoundary empty;
  empty.RecalcBox();
  // A shape without points gets the special empty box, not the zero box of a new object.
  EXPECT_EQ(empty.GetBox(), kEmptyBox);
  // Pins the object size, so an added field shows up here.
  EXPECT_EQ(sizeof(CBox), 48u);
}

TEST(ObjTest, CopyPropertiesIsDeepAndOrdered) {
  CObj o;
  EXPECT_EQ(o.CopyProperties(nullptr), nullptr);
  // The middle node has no name and the last no value, so the copy must carry missing fields over
  // in place.
  o.SetProperties(Node("a", "1", 1, Node(nullptr, "2", 2, Node("c", nullptr, 3))));
  PropertyNode* copy = o.CopyProperties(o.GetProperties());
  const PropertyNode* src = o.GetProperties();
  int n = 0;
  for (const PropertyNode* c = copy; c; c = c->next, src = src->next, ++n) {
    EXPECT_NE(c, src);
    EXPECT_EQ(c->name, src->name);
    EXPECT_EQ(c->value, src->value);
    EXPECT_EQ(c->display, src->display);
  }
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(copy->next->name.has_value());
  std::unique_ptr<CObj> clone(o.Clone());
  EXPECT_NE(clone->GetProperties(), o.GetProperties());
  EXPECT_EQ(clone->GetProperties()->name, "a");
  // The copy was never attached to an object, so the test owns it.
  FreePropertyList(copy);
}

TEST(ObjTest, ClipboardCarriesIdAndGroupNotProperties) {
  CBox box(Rect{-5, 1, 20, 30});
  box.SetId(42);
  box.SetGroup(7);
  box.SetLayer(3);
  box.SetDatatype(9);
  box.SetSelected(1);
  box.SetProperties(Node("p", "v", 3));
  CArchive out;
  WriteObject(out, &box);
  EXPECT_EQ(out.Bytes().size(), 4 + 4 + 28u);  // name length, "CBox", header
  CArchive in(out.Bytes());
  bool ok = false;
  std::unique_ptr<CObj> pasted(ReadObject(in, &ok));
  ASSERT_TRUE(ok);
  ASSERT_TRUE(pasted);
  EXPECT_STREQ(pasted->GetRuntimeClass(), "CBox");
  EXPECT_EQ(pasted->GetId(), 42);
  EXPECT_EQ(pasted->GetGroup(), 7);
  EXPECT_EQ(pasted->GetKind(), kKindBox);
  EXPECT_EQ(pasted->GetSelected(), 1);
  EXPECT_EQ(pasted->GetBox(), box.GetBox());
  EXPECT_EQ(pasted->GetProperties(), nullptr);
}

TEST(ObjTest, ClipboardRefusesBadBytes) {
  CBoundary poly;
  const Point pts[] = {{0, 0}, {10, 0}, {0, 10}};
  poly.SetVertices(pts, 3);
  CArchive out;
  WriteObject(out, &poly);
  std::string bytes = out.Bytes();
  // The readable bytes are a 4-byte length, 9 letters of class name, the 28-byte header, then the
  // vertices. Hence substr(13) skips to the header for the unknown class, and the explicit string
  // sizes keep the embedded zero bytes.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"truncated", bytes.substr(0, bytes.size() - 3)},
      {"count beyond the bytes", [&] {
         std::string b = bytes;
         // The count is little-endian, so this byte makes it at least 0x10000000, far more
         // vertices than the bytes can hold.
         b[4 + 9 + 28 + 3] = 0x10;  // high byte of the vertex count
         return b;
       }()},
      {"unknown class", std::string("\x04\0\0\0CBad", 8) + bytes.substr(13)},
      {"name too long", std::string("\xff\xff\0\0", 4)},
  };
  for (const Case& c : cases) {
    CArchive in(c.bytes);
    // Set to the opposite of the expected result, so the reader must write it.
    bool ok = true;
    EXPECT_EQ(ReadObject(in, &ok), nullptr) << c.what;
    EXPECT_FALSE(ok) << c.what;
  }
  CArchive in(bytes);
  std::unique_ptr<CObj> back(ReadObject(in));
  ASSERT_TRUE(back);
  // Three points went in; the fourth closes the ring.
  EXPECT_EQ(static_cast<CBoundary*>(back.get())->GetVertexCount(), 4);
}

TEST(ObjTest, IsSlim) {
  FakeSettings settings;
  FakeView view;
  view.settings = &settings;
  // The longer side decides: 2 by 2 is slim, 3 by 2 is not, and further down 6 by 1 fails a limit
  // of 5 despite its height of 1.
  CBox two(Rect{0, 0, 2, 2}), wide(Rect{0, 0, 3, 2});
  EXPECT_EQ(two.IsSlim(nullptr), 0);  // no view anywhere
  EXPECT_EQ(two.IsSlim(&view), 1);
  EXPECT_EQ(wide.IsSlim(&view), 0);
  FakeFrame frame;
  frame.view = &view;
  ScopedFrame scoped(&frame);
  EXPECT_EQ(two.IsSlim(nullptr), 1);  // the active view
  settings.hide_slim = true;
  settings.slim = 5;
  CBox five(Rect{0, 0, 5, 5}), six(Rect{0, 0, 6, 1});
  EXPECT_EQ(five.IsSlim(&view), 1);
  EXPECT_EQ(six.IsSlim(&view), 0);
  view.ppu = 0.5;  // 6 units are 3 pixels
  EXPECT_EQ(six.IsSlim(&view), 1);
  FakeView bare;
  EXPECT_EQ(two.IsSlim(&bare), 0);  // no settings
}

TEST(ObjTest, DrawReduced) {
  FakeSettings settings;
  FakeView view;
  view.settings = &settings;
  view.scroll_y = 100;
  CTransform identity;
  platform::RecordingPainter dc;
  CBox flat(Rect{0, 0, 40, 1});
  // A return of 1 means nothing is left to draw, 0 that the caller must draw the shape in full. A
  // box 40 by 1 becomes a single line.
  EXPECT_EQ(flat.DrawReduced(&dc, &view, &identity, 0, 0), 1);
  ASSERT_EQ(dc.Lines().size(), 1u);
  EXPECT_EQ(dc.Lines()[0], "Polyline 0,100 40,100");
  dc.Clear();
  CBox tall(Rect{10, 0, 11, 40});
  // The offset of 5 moves the line from x = 10 to 15.
  EXPECT_EQ(tall.DrawReduced(&dc, &view, &identity, 5, 0), 1);
  EXPECT_EQ(dc.Lines()[0], "Polyline 15,60 15,100");  // left edge, top to bottom
  dc.Clear();
  CBox big(Rect{0, 0, 40, 40});
  EXPECT_EQ(big.DrawReduced(&dc, &view, &identity, 0, 0), 0);
  CBox dot(Rect{0, 0, 1, 1});
  EXPECT_EQ(dot.DrawReduced(&dc, &view, &identity, 0, 0), 1);
  settings.kind_visible[kKindFlagBD] = false;
  // A hidden kind also counts as done. The painter was last cleared before the big box, so the
  // empty record below shows that the dot left no output either.
  EXPECT_EQ(big.DrawReduced(&dc, &view, &identity, 0, 0), 1);
  EXPECT_TRUE(dc.Lines().empty());
  FakeView bare;
  EXPECT_EQ(big.DrawReduced(&dc, &bare, &identity, 0, 0), 0);
  EXPECT_EQ(big.DrawReduced(nullptr, &view, &identity, 0, 0), 0);
}

TEST(ObjTest, EdgeDirectionClasses) {
  // Class 5 is near horizontal, 4 near vertical, 6 rising and 7 falling. Opposite directions share
  // a class: -135 is the same line as 45, so 6. The changes lie between 22 and 23, 68 and 69, 111
  // and 112, and 157 and 158; NaN counts as horizontal.
  struct Case {
    double degrees;
    int cls;
  } cases[] = {
      {22, 5},  {23, 6},  {68, 6},   {69, 4},  {111, 4}, {112, 7}, {157, 7}, {158, 5}, {0, 5},
      {180, 5}, {-90, 4}, {-45, 7}, {-135, 6}, {-1, 5}, {270, 4}, {std::nan(""), 5},
  };
  for (const Case& c : cases) EXPECT_EQ(EdgeDirectionClass(c.degrees), c.cls) << c.degrees;
}

TEST(ObjTest, PropertyTextBox) {
  PropertyNode* list = Node("ab", "xyz", 0);
  list->size = 2000;  // x2
  EXPECT_EQ(PropertyTextBox(list), kEmptyBox);  // no font at all
  FakeFrame frame;
  frame.font = true;
  ScopedFrame scoped(&frame);
  EXPECT_EQ(PropertyTextBox(list), kEmptyBox);  // display 0
  list->display = 3;  // "ab=xyz": 6 characters
  list->x = 100;
  list->y = 50;
  // Six characters of 2000 units make 12000 across and 2000 up from the node's position.
  EXPECT_EQ(PropertyTextBox(list), (Rect{100, 50, 100 + 12000, 50 + 2000}));
  list->orientation = 1;
  // Turned a quarter, the text runs upwards and its height extends to the left of x.
  EXPECT_EQ(PropertyTextBox(list), (Rect{100 - 2000, 50, 100, 50 + 12000}));
  FreePropertyList(list);
}

}  // namespace
