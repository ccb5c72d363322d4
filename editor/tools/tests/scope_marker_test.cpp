/*
 * Checks how named areas of cells are kept in the user's profile, edited in a dialog and jumped to
 * by the ProjectScopeMarker command. Each marker is one tagged text under list1, list2 and so on,
 * and the first empty value ends the list. The tests Store such texts, run the dialog with a modal
 * hook that plays the user, and compare what Stored and Value read back. The command tests go one
 * step further and follow a chosen marker into the recorded OpenCell and Zoom commands, also when
 * an instance is being edited in place.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/database/transform.h"
#include "editor/dialogs/scope_marker_dlg.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/tests/tool_fixture.h"
#include "geometry/geo_text.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/text.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

using Texts = std::vector<std::string>;
using platform::ui::CDialog;

// The demo project's section.
const std::string kSection = "GlobalScopeMarkerList\\demo";

// The corners come as one text in the order left, bottom, right, top and are cut at blanks without
// being turned into numbers, so "30.5" goes into the value exactly as given.
std::string Marker(const std::string& name, const std::string& cell, const std::string& corners = "0 0 1 1") {
  std::string x1, y1, x2, y2;
  std::istringstream in(corners);
  in >> x1 >> y1 >> x2 >> y2;
  return "Markname:" + name + " Cellname:" + cell + " Left:" + x1 + " Bottom:" + y1 + " Right:" + x2 + " Top:" + y2;
}

class ScopeMarkers : public ToolFixture {
 protected:
  static platform::CProfile Profile() {
    return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  }
  // list1.. as given (an empty text is written empty).
  static void Store(const Texts& values) {
    std::vector<std::pair<std::string, std::string>> named;
    for (size_t i = 0; i < values.size(); ++i) named.emplace_back("list" + std::to_string(i + 1), values[i]);
    // ASSERT_TRUE returns from Store only; the test that called it runs on after a failure.
    ASSERT_TRUE(Profile().WriteStrings(kSection, named));
  }
  static std::string Value(int k) { return Profile().GetString(kSection, "list" + std::to_string(k), "<none>"); }
  // The values up to the first empty one.
  static Texts Stored() {
    Texts values;
    for (int k = 1; k <= 200; ++k) {
      const std::string v = Value(k);
      if (v.empty() || v == "<none>") break;
      values.push_back(v);
    }
    return values;
  }

  // Runs a Marker dialog with `on_marker` as the user; a nested Marker Name dialog gets `on_name`.
  int RunDialog(CScopeMarkerDlg& dialog, const std::function<void(CScopeMarkerDlg&)>& on_marker,
                const std::function<void(CMarkerNameDlg&)>& on_name = {}) {
    // The hook gets each dialog that goes modal while it is in scope. Pressing Add in on_marker
    // opens the name dialog, so the hook is entered a second time before that PressButton returns,
    // and the casts decide which callback plays the user.
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      if (auto* name = dynamic_cast<CMarkerNameDlg*>(&d)) {
        if (on_name) on_name(*name);
      } else if (auto* marker = dynamic_cast<CScopeMarkerDlg*>(&d)) {
        on_marker(*marker);
      }
    });
    return dialog.DoModal();
  }
  // A dialog for the cell "INV" with the area (0, 0)-(12.5, 8) um.
  int RunInv(const std::function<void(CScopeMarkerDlg&)>& on_marker,
             const std::function<void(CMarkerNameDlg&)>& on_name = {}) {
    CScopeMarkerDlg dialog("demo", "INV", Rect{0, 0, 12500, 8000}, nullptr);
    return RunDialog(dialog, on_marker, on_name);
  }
  static QListWidget* List(CScopeMarkerDlg& d) { return d.ItemAs<QListWidget>(CScopeMarkerDlg::kList); }
  static void Select(CScopeMarkerDlg& d, const std::string& name) {
    // Matching is by whole text and by case, so "b" does not also find a row "B".
    const auto found = List(d)->findItems(QString::fromStdString(name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name;
    List(d)->setCurrentItem(found[0]);
  }
  // The name is captured by value because the returned function is called later, when the argument
  // may be gone.
  static std::function<void(CMarkerNameDlg&)> Named(const std::string& name) {
    return [name](CMarkerNameDlg& n) {
      n.SetItemText(CMarkerNameDlg::kName, name);
      n.PressButton(platform::IDOK);
    };
  }
  std::vector<std::string> MessageBoxes() {
    Texts texts;
    for (const platform::PromptCall& c : H().Prompts().Calls()) texts.push_back(c.text);
    return texts;
  }
};

TEST(ScopeMarkerSplit, TagsInOrderGiveTheParts) {
  struct Case {
    const char* value;
    bool valid;
    Texts parts;  // cell, x1, y1, x2, y2
  };
  // The parts stay texts and are not compared with each other: a Top of -4.001 under a Bottom of 2
  // is still valid. A tag that is missing or out of order makes the whole value invalid.
  const Case cases[] = {
      {"Cellname:INV Left:0 Bottom:0 Right:12.5 Top:8", true, {"INV", "0", "0", "12.5", "8"}},
      {"Cellname:a Left:-1.5 Bottom:2 Right:3 Top:-4.001", true, {"a", "-1.5", "2", "3", "-4.001"}},
      // Without the blanks the parts end at the next tag.
      {"Cellname:aLeft:1Bottom:2Right:3Top:4", true, {"a", "1", "2", "3", "4"}},
      {"Cellname:a Bottom:2 Left:1 Right:3 Top:4", false, {}},
      {"Cellname:a Left:1 Bottom:2 Top:4 Right:3", false, {}},
      {"Cellname:a Left:1 Bottom:2 Right:3", false, {}},
      {"Left:1 Bottom:2 Right:3 Top:4", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    const ScopeMarkerPlace p = SplitScopeMarker(c.value);
    EXPECT_EQ(p.valid, c.valid) << c.value;
    if (c.valid) {
      EXPECT_EQ((Texts{p.cell, p.x1, p.y1, p.x2, p.y2}), c.parts) << c.value;
    }
  }
}

TEST_F(ScopeMarkers, LoadingSkipsBadValuesKeepsOneNameAndStopsAtTheFirstEmpty) {
  // Three values are left out: "junk" has no tags, the next has no cell and the third has its tags
  // in the wrong order. The substr(11) cuts "Markname:z " off, so the "cut" value has two Cellname
  // tags and still loads. The empty ninth value ends the reading before "late".
  Store({Marker("b", "top", "0 0 1 1"), "junk", "Markname:nocell Left:0", "Cellname:top Markname:x",
         Marker("a", "via", "1 2 3 4"), Marker("b", "row", "5 6 7 8"),
         "Markname:cut Cellname:inner " + Marker("z", "top").substr(11), Marker("B", "top"), "",
         Marker("late", "top")});
  std::string shown_cell, shown_position;
  RunInv([&](CScopeMarkerDlg& d) {
    platform::ui::testing::ExpectSoundLayout(&d, "Scope Marker");
    // The sorted list shows each name once; the later "b" replaced the earlier value.
    EXPECT_EQ(d.MarkerNames(), (Texts{"b", "a", "cut", "B"}));
    // Capitals sort before small letters, so "B" comes first here. MarkerNames keeps the order of
    // loading instead, and "b" holds its first place although its value now comes from the sixth
    // text.
    EXPECT_EQ(d.ListedNames(), (Texts{"B", "a", "b", "cut"}));
    EXPECT_FALSE(d.IsModified());
    // The first row is selected and shown.
    shown_cell = d.ItemText(CScopeMarkerDlg::kCellName);
    Select(d, "b");
    shown_position = d.ItemText(CScopeMarkerDlg::kPosition);
  });
  EXPECT_EQ(shown_cell, "top");
  EXPECT_EQ(shown_position, "Left:5\nBottom:6\nRight:7\nTop:8");
}

TEST_F(ScopeMarkers, AMalformedMarkerShowsNothingAndGoesNowhere) {
  // Bottom stands before Left in the second value. A name and a cell are enough for a marker to be
  // listed, but SplitScopeMarker finds no valid place in this one.
  Store({Marker("good", "top", "1 2 3 4"), "Markname:bad Cellname:top Bottom:0 Left:0 Right:1 Top:1"});
  const int result = RunInv([&](CScopeMarkerDlg& d) {
    ASSERT_EQ(d.ListedNames(), (Texts{"bad", "good"}));
    // The first row is the malformed one: nothing shown.
    EXPECT_EQ(d.ItemText(CScopeMarkerDlg::kCellName), "");
    Select(d, "good");
    Select(d, "bad");
    EXPECT_EQ(d.ItemText(CScopeMarkerDlg::kCellName), "top");  // still the good one's
    d.PressButton(CScopeMarkerDlg::kGo);
    EXPECT_EQ(d.Result(), platform::IDCANCEL);
    EXPECT_EQ(d.CellName(), "");
    d.PressButton(platform::IDCANCEL);
  });
  EXPECT_EQ(result, platform::IDCANCEL);
  EXPECT_TRUE(H().Prompts().Calls().empty());
}

TEST_F(ScopeMarkers, AnEmptySectionOpensAnEmptyListWhereNothingActs) {
  const int result = RunInv([&](CScopeMarkerDlg& d) {
    EXPECT_TRUE(d.ListedNames().empty());
    d.PressButton(CScopeMarkerDlg::kGo);
    d.PressButton(CScopeMarkerDlg::kRemove);
    List(d)->setCurrentRow(0);
    EXPECT_FALSE(d.IsModified());
    d.PressButton(platform::IDCANCEL);  // nothing changed: no question
  });
  EXPECT_EQ(result, platform::IDCANCEL);
  EXPECT_TRUE(H().Prompts().Calls().empty());
  // Nothing was saved, so not even the empty end value was written.
  EXPECT_EQ(Value(1), "<none>");
}

TEST_F(ScopeMarkers, AddRefusesATakenNameAndSavesAtOnceInTheMapsOrder) {
  Store({Marker("zeta", "top"), Marker("alpha", "via")});
  // The answer is queued before the dialog runs, because the message box comes up inside RunInv.
  H().Prompts().AnswerMessageBox(platform::IDOK);
  bool refused_stayed_open = false;
  std::string selected;
  const int result = RunInv([&](CScopeMarkerDlg& d) { d.PressButton(CScopeMarkerDlg::kAdd); },
                            [&](CMarkerNameDlg& n) {
                              n.SetItemText(CMarkerNameDlg::kName, "alpha");
                              n.PressButton(platform::IDOK);
                              // A refused name leaves the dialog open with the old text selected,
                              // so the next name typed replaces it.
                              refused_stayed_open = n.Result() != platform::IDOK;
                              selected = n.ItemAs<QLineEdit>(CMarkerNameDlg::kName)->selectedText().toStdString();
                              // Case counts: "Alpha" is another name.
                              Named("Alpha")(n);
                            });
  // Add does not set the result: the marker is already saved although the dialog reports IDCANCEL.
  EXPECT_EQ(result, platform::IDCANCEL);
  EXPECT_TRUE(refused_stayed_open);
  EXPECT_EQ(selected, "alpha");
  EXPECT_EQ(MessageBoxes(), Texts{"Marker name 'alpha' already exists."});
  // Saved at once: the loaded order, the new marker last, then the empty end.
  EXPECT_EQ(Stored(), (Texts{Marker("zeta", "top"), Marker("alpha", "via"),
                             "Markname:Alpha Cellname:INV Left:0 Bottom:0 Right:12.5 Top:8"}));
  EXPECT_EQ(Value(4), "");
}

TEST_F(ScopeMarkers, CancellingTheNameChangesNothing) {
  Store({Marker("a", "top")});
  RunInv([&](CScopeMarkerDlg& d) {
    d.PressButton(CScopeMarkerDlg::kAdd);
    EXPECT_EQ(d.Result(), platform::IDCANCEL);
    EXPECT_EQ(d.MarkerNames(), Texts{"a"});
  }, [](CMarkerNameDlg& n) { n.PressButton(platform::IDCANCEL); });
  EXPECT_EQ(Stored(), Texts{Marker("a", "top")});
  // A save would have put the empty end value here.
  EXPECT_EQ(Value(2), "<none>");
}

TEST_F(ScopeMarkers, TheHundredMarkerLimit) {
  Texts values;
  for (int i = 1; i <= 101; ++i) values.push_back(Marker(platform::StrFormat("m%03d", i), "top"));
  Store(values);
  H().Prompts().AnswerMessageBox(platform::IDOK);
  bool asked_name = false;
  RunInv([&](CScopeMarkerDlg& d) {
    ASSERT_EQ(d.MarkerNames().size(), 101u);  // a hand-made 101st value still loads
    // With 101 markers Add is refused before a name is asked for. Removing m001 leaves 100, which
    // is the limit itself, so the second Add is refused too.
    d.PressButton(CScopeMarkerDlg::kAdd);
    Select(d, "m001");
    d.PressButton(CScopeMarkerDlg::kRemove);
    d.PressButton(CScopeMarkerDlg::kAdd);  // 100 left: still refused
    d.PressButton(CScopeMarkerDlg::kOk);
  }, [&](CMarkerNameDlg&) { asked_name = true; });
  EXPECT_FALSE(asked_name);
  const std::string refused = "Marker number limitation exceed detected.";
  EXPECT_EQ(MessageBoxes(), (Texts{refused, refused}));
  // The markers move up by one: m002 goes to list1 and m101 to list100, and the empty end value
  // overwrites the old list101.
  ASSERT_EQ(Stored().size(), 100u);
  EXPECT_EQ(Value(1), Marker("m002", "top"));
  EXPECT_EQ(Value(101), "");
}

TEST_F(ScopeMarkers, RemoveIsSavedByOkOrAConfirmedCancel) {
  struct Case {
    const char* name;
    int button;
    int answer;  // to the question, 0 when none is asked
    bool saved;
  };
  const Case cases[] = {
      {"Ok", CScopeMarkerDlg::kOk, 0, true},
      {"Cancel, Yes", platform::IDCANCEL, platform::IDYES, true},
      {"Cancel, No", platform::IDCANCEL, platform::IDNO, false},
  };
  const Texts before{Marker("a", "top"), Marker("b", "via"), Marker("c", "row")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs the three values again, because a saved removal has rewritten list2 and
    // list3.
    Store(before);
    if (c.answer) H().Prompts().AnswerMessageBox(c.answer);
    // The recorded prompts add up over the cases, so the count is taken as a difference.
    const size_t prompts_before = H().Prompts().Calls().size();
    const int result = RunInv([&](CScopeMarkerDlg& d) {
      Select(d, "b");
      d.PressButton(CScopeMarkerDlg::kRemove);
      EXPECT_EQ(d.ListedNames(), (Texts{"a", "c"}));
      EXPECT_EQ(d.ItemText(CScopeMarkerDlg::kCellName), "");
      // Removing changes only the dialog until it ends.
      EXPECT_EQ(Stored(), before);
      d.PressButton(c.button);
    });
    // Ok also ends with IDCANCEL, so the result does not tell whether the removal was saved.
    EXPECT_EQ(result, platform::IDCANCEL);
    const auto& calls = H().Prompts().Calls();
    ASSERT_EQ(calls.size() - prompts_before, c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(calls.back().text, "Marker change detected. Save marker change?");
      EXPECT_EQ(calls.back().buttons, platform::MessageButtons::kYesNo);
    }
    if (c.saved) {
      EXPECT_EQ(Stored(), (Texts{Marker("a", "top"), Marker("c", "row")}));
      EXPECT_EQ(Value(3), "");  // the old third value is overwritten by the end mark
    } else {
      EXPECT_EQ(Stored(), before);
    }
  }
  EXPECT_TRUE(H().Prompts().Errors().empty());
}

TEST_F(ScopeMarkers, RemovingEveryMarkerLeavesTheOlderValuesBehindTheEmptyFirst) {
  Store({Marker("a", "top"), Marker("b", "via")});
  RunInv([&](CScopeMarkerDlg& d) {
    // Once the first marker is gone the other is row 0, so the same row is removed twice.
    for (int i = 0; i < 2; ++i) {
      List(d)->setCurrentRow(0);
      d.PressButton(CScopeMarkerDlg::kRemove);
    }
    d.PressButton(CScopeMarkerDlg::kOk);
  });
  EXPECT_EQ(Value(1), "");
  // Saving no markers writes the empty list1 and deletes nothing, so the text of b stays in list2.
  // The next dialog stops at list1 and does not reach it.
  EXPECT_EQ(Value(2), Marker("b", "via"));
  RunInv([&](CScopeMarkerDlg& d) {
    EXPECT_TRUE(d.ListedNames().empty());
    d.PressButton(platform::IDCANCEL);
  });
}

// --- the command ---

class ScopeMarkerCommand : public ScopeMarkers {
 protected:
  // Runs the command; the dialog goes to `name` by Go, or by a double click on its row.
  int Go(const std::string& name, bool double_click = false) {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      // The cast to a reference throws if some other dialog comes up, so an unexpected one cannot
      // pass unnoticed.
      auto& marker = dynamic_cast<CScopeMarkerDlg&>(d);
      Select(marker, name);
      if (double_click) emit List(marker)->itemDoubleClicked(List(marker)->currentItem());
      else marker.PressButton(CScopeMarkerDlg::kGo);
    });
    H().ClearRecords();
    return H().Run("ProjectScopeMarker", {}, false);
  }
  // Shared edges count, and the view may be larger than the marker: the tests ask that the area is
  // visible, not that it fills the window exactly.
  static bool Contains(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.bottom <= inner.bottom && outer.right >= inner.right &&
           outer.top >= inner.top;
  }
};

TEST_F(ScopeMarkerCommand, GoOpensTheCellAndZoomsWithoutEcho) {
  Store({Marker("here", "top", "10 20 30.5 40"), Marker("there", "via", "-1 -2 3 4")});
  for (bool double_click : {false, true}) {
    ASSERT_EQ(Go("here", double_click), 1);
    // OpenCell comes first so that Zoom acts on the marker's cell. The corners are passed as the
    // stored texts, so 30.5 gets no extra zeros.
    EXPECT_EQ(H().Commands(), (Texts{"ProjectScopeMarker", "OpenCell top", "Zoom 10,20 30.5,40"}));
    EXPECT_TRUE(Contains(H().ViewArea(), {10000, 20000, 30500, 40000}));
    for (const std::string& line : H().Echoes()) EXPECT_EQ(line.find("Command>"), std::string::npos) << line;
  }
  // Another cell opens in its own window, which opens on the marker's area.
  CCellView* first = &H().View();
  ASSERT_EQ(Go("there"), 1);
  EXPECT_EQ(H().Commands(), (Texts{"ProjectScopeMarker", "OpenCell via", "Zoom -1,-2 3,4"}));
  auto* shown = dynamic_cast<CCellView*>(H().Frame().GetActiveView());
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown, first);
  // Offscreen the new window's first picture may still wait for its paint event.
  shown->Paint({0, 0, shown->ClientWidth(), shown->ClientHeight()});
  EXPECT_EQ(shown->TopCell()->GetName(), "via");
  EXPECT_TRUE(Contains(shown->ViewArea(), {-1000, -2000, 3000, 4000}));
  EXPECT_FALSE(shown->History().CanBack());  // the area it opened with has no step back
  // From there back to the first cell: its window comes to the front and is zoomed.
  Store({Marker("here", "top", "50 60 70 80")});
  ASSERT_EQ(Go("here"), 1);
  EXPECT_EQ(H().Frame().GetActiveView(), first);
  EXPECT_TRUE(Contains(first->ViewArea(), {50000, 60000, 70000, 80000}));
  EXPECT_FALSE(Contains(shown->ViewArea(), {50000, 60000, 70000, 80000}));
}

TEST_F(ScopeMarkerCommand, AddStoresTheWindowsArea) {
  H().Run("Zoom", {"0,0", "100,50"}, false);
  // The area is read back from the view, as it need not equal the 100 by 50 um asked for.
  const Rect area = H().View().ViewArea();
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    if (auto* name = dynamic_cast<CMarkerNameDlg*>(&d)) Named("m")(*name);
    else d.PressButton(CScopeMarkerDlg::kAdd);
  });
  EXPECT_EQ(H().Run("ProjectScopeMarker", {}, false), 1);
  const auto um = [](int32_t v) { return FormatMicrons(v / 1000.0); };
  EXPECT_EQ(Stored(), Texts{Marker("m", "top", um(area.left) + " " + um(area.bottom) + " " + um(area.right) + " " +
                                                   um(area.top))});
}

// In a window that edits an instance in place the corners go to Zoom in the edit cell's coordinates.
TEST_F(ScopeMarkerCommand, GoUnderEditInPlaceMapsTheCornersIntoTheEditCell) {
  CCell* top = H().View().GetEditCell();
  CInstance* via = nullptr;
  // There is no break, so the last instance of via is used, and null entries in the list are
  // skipped.
  for (CObj* o : top->Objects())
    if (o && o->GetKind() == kKindInstance && static_cast<CInstance*>(o)->GetCellName() == "via")
      via = static_cast<CInstance*>(o);
  ASSERT_NE(via, nullptr);
  const CTransform placement = *via->GetTransform();
  // The window goes on showing top while via is edited, so the marker still names top but Zoom
  // reads its points in via's coordinates.
  H().View().SetEditCell(CurrentProject()->FindCell("via", kFindPlain));
  H().View().SetPlacement(placement, placement.Inverse());
  Store({Marker("m", "top", "10 20 30.5 40")});
  ASSERT_EQ(Go("m"), 1);
  const CTransform inverse = placement.Inverse();
  const Point a = inverse.Map(Point{10000, 20000}), b = inverse.Map(Point{30500, 40000});
  // %f gives six decimals, so mapped corners look different from stored ones: 10 um would be
  // written 10.000000.
  const auto text = [](const Point& p) { return platform::StrFormat("%f,%f", p.x / 1000.0, p.y / 1000.0); };
  ASSERT_EQ(H().Commands().size(), 3u);
  EXPECT_EQ(H().Commands()[2], "Zoom " + text(a) + " " + text(b));
  EXPECT_NE(text(a), "10.000000,20.000000");  // the placement moves or turns the corners
  // Zoom maps them back: the window shows the stored area.
  EXPECT_TRUE(Contains(H().ViewArea(), {10000, 20000, 30500, 40000}));
}

// Under edit in place a corner is taken to database units rounded half away from zero before it is mapped;
// a corner that is no number keeps the stored texts, which Zoom then refuses itself.
TEST_F(ScopeMarkerCommand, EditInPlaceCornersRoundHalfAwayAndKeepTextsThatAreNoNumbers) {
  CCell* top = H().View().GetEditCell();
  CInstance* via = nullptr;
  for (CObj* o : top->Objects())
    if (o && o->GetKind() == kKindInstance && static_cast<CInstance*>(o)->GetCellName() == "via")
      via = static_cast<CInstance*>(o);
  ASSERT_NE(via, nullptr);
  const CTransform placement = *via->GetTransform();
  H().View().SetEditCell(CurrentProject()->FindCell("via", kFindPlain));
  H().View().SetPlacement(placement, placement.Inverse());
  const CTransform inverse = placement.Inverse();
  const auto text = [](const Point& p) { return platform::StrFormat("%f,%f", p.x / 1000.0, p.y / 1000.0); };
  struct Case {
    const char *x1, *y1;
    Point units;  // the first corner in database units before the mapping
  };
  // 0.0005 um is half a unit and becomes 1, -0.0005 becomes -1, and 0.0004 is 0.4 units and
  // becomes 0. 1.2345 um is 1234.5 units and goes to 1235.
  for (const Case& c : {Case{"0.0005", "-0.0005", {1, -1}}, Case{"0.0004", "-0.0004", {0, 0}},
                        Case{"1.2345", "2", {1235, 2000}}}) {
    const ScopeMarkerPlace place = SplitScopeMarker(std::string("Cellname:top Left:") + c.x1 + " Bottom:" + c.y1 +
                                                    " Right:3 Top:4");
    ASSERT_TRUE(place.valid);
    EXPECT_EQ(ScopeMarkerCorners(place, &H().View()).first, text(inverse.Map(c.units))) << c.x1;
  }
  const ScopeMarkerPlace odd = SplitScopeMarker("Cellname:top Left:x Bottom:2 Right:3 Top:4");
  // The Left that is no number keeps the second corner unmapped too, although 3 and 4 could be
  // read.
  EXPECT_EQ(ScopeMarkerCorners(odd, &H().View()), std::make_pair(std::string("x,2"), std::string("3,4")));
}

TEST_F(ScopeMarkerCommand, NeedsACellWindowAndAProject) {
  // RunWord goes to the frame, which is still there after the cell window is closed.
  ASSERT_EQ(H().Frame().RunWord("CloseCell", {}, false), 1);
  bool opened = false;
  CDialog::ScopedModalHook hook([&](CDialog&) { opened = true; });
  H().ClearRecords();
  EXPECT_EQ(H().Frame().RunWord("ProjectScopeMarker", {}, false), 0);
  EXPECT_EQ(H().Echoes(), Texts{"ERROR>  No cell is opened."});
  ASSERT_EQ(H().Frame().RunWord("CloseProject", {}, false), 1);
  H().ClearRecords();
  EXPECT_EQ(H().Frame().RunWord("ProjectScopeMarker", {}, false), 0);
  // There is no cell either by now, yet the message names the project, so that is checked first.
  EXPECT_EQ(H().Echoes(), Texts{"ERROR>  No project is opened."});
  EXPECT_FALSE(opened);
}

}  // namespace
