#pragma once
// Gesture tables over the harness: fixtures made by typed creation lines, gesture steps in micrometres
// at 0.05 um a pixel, and the lines the tools ran and echoed. The commands the tools run may not have
// handlers yet, so the tables read the lines the interpreter was given.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/tests/tool_fixture.h"

struct GestureCase {
  const char* name;
  std::vector<std::string> setup;  // command lines; "select" selects the object made last
  std::vector<std::string> steps;  // gesture steps in micrometres
  std::vector<std::string> lines;  // the lines run (Cancel and the setup's own left out)
};

class GestureFixture : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    // 0.05 um a pixel: every point of the tables lies on a pixel and on the grid.
    H().Run("Zoom", {"-10,-5", "30,20"}, false);
    H().Paint();
  }

  CCell* Cell() { return H().View().Document()->GetEditCell(); }

  void RunLine(const std::string& line) {
    if (line == "select") {
      int last = Cell()->GetObjectSlots() - 1;
      while (last > 0 && !Cell()->GetObjectAt(last)) --last;
      H().DeselectAll();
      ASSERT_TRUE(H().Select({last}));
      return;
    }
    CCommand c;
    c.ParseLine(line);
    H().Run(c.GetName(), c.Args(), false);
  }

  platform::PixPoint Pixel(const std::string& xy) {
    double x = 0, y = 0;
    std::sscanf(xy.c_str(), "%lf,%lf", &x, &y);
    return H().View().EditToClient(Point{RoundToInt32(x * 1000), RoundToInt32(y * 1000)});
  }

  // press|release|move|click|rclick|dblclick X,Y [shift] [ctrl]; tick ID; key down|up CODE|rshift; tool MODE
  void Do(const std::string& step) {
    std::istringstream in(step);
    std::string verb, arg, mod;
    in >> verb >> arg;
    int m = 0;
    while (in >> mod) m |= mod == "shift" ? 4 : mod == "ctrl" ? 8 : 0;
    if (verb == "tick") return H().Tick(std::stoi(arg));
    if (verb == "tool") {
      int variant = 0;
      std::istringstream rest(step);
      rest >> verb >> arg >> variant;
      ASSERT_TRUE(H().InstallTool(std::stoi(arg), variant)) << step;
      return;
    }
    if (verb == "key") {
      std::string code;
      in.clear();
      std::istringstream k(step);
      k >> verb >> arg >> code;
      if (code == "rshift") return H().RightShift(arg == "down");
      return arg == "down" ? H().KeyDown(std::stoi(code)) : H().KeyUp(std::stoi(code));
    }
    const platform::PixPoint p = Pixel(arg);
    if (verb == "press") H().Press(p.x, p.y, m);
    if (verb == "release") H().Release(p.x, p.y, m);
    if (verb == "move") H().Move(p.x, p.y, m);
    if (verb == "dblclick") H().DoubleClick(p.x, p.y, m);
    if (verb == "click") {
      H().Press(p.x, p.y, m);
      H().Release(p.x, p.y, m);
    }
    if (verb == "rclick") {
      H().Press(p.x, p.y, m, true);
      H().Release(p.x, p.y, m, true);
    }
  }

  std::vector<std::string> ToolLines() {
    std::vector<std::string> out;
    for (const std::string& c : H().Commands())
      if (c.rfind("Cancel", 0) != 0 && c.rfind("DeselectAll", 0) != 0 && c.rfind("Undo", 0) != 0) out.push_back(c);
    return out;
  }

  // The echo of a line: "Command>  " and the line, or with two blanks after the word when the tools
  // under test echo so.
  std::string EchoOf(const std::string& line) const {
    const size_t blank = line.find(' ');
    if (!two_blank_echo_ || blank == std::string::npos) return "Command>  " + line;
    return "Command>  " + line.substr(0, blank) + " " + line.substr(blank);
  }
  bool two_blank_echo_ = false;

  bool HasEcho(const std::string& line) {
    for (std::string e : H().Echoes()) {
      while (!e.empty() && (e.back() == '\r' || e.back() == '\n')) e.pop_back();
      if (e == line) return true;
    }
    return false;
  }

  void RunCases(const std::vector<GestureCase>& cases) {
    for (const GestureCase& c : cases) {
      for (const std::string& line : c.setup) RunLine(line);
      H().ClearRecords();
      for (const std::string& s : c.steps) Do(s);
      EXPECT_EQ(ToolLines(), c.lines) << c.name;
      // Each line was echoed as typed.
      for (const std::string& l : c.lines) EXPECT_TRUE(HasEcho(EchoOf(l))) << c.name << ": " << l;
      // A line whose handler exists changed the cell: the next case starts from the same fixture.
      bool available = true;
      for (const std::string& e : H().Echoes()) available = available && e.find("is not available") == std::string::npos;
      if (available && !c.lines.empty() && c.lines.back().rfind("Select", 0) != 0 && c.lines.back().rfind("Deselect", 0) != 0 &&
          c.lines.back() != "Attribute")
        H().View().Document()->Undo();
      H().KeyDown(27);
      H().KeyUp(27);
      H().Run("Cancel", {}, false);
      H().DeselectAll();
    }
  }

  // The window image shows exactly the back buffer.
  bool WindowIsClean() {
    const QImage w = H().WindowImage(), b = H().BackBuffer();
    return !w.isNull() && w == b;
  }
};
