/*
 * Lets a test give rules as text and shapes as coordinates, then compare the errors as strings or
 * segments. Checker compiles the rules into its own engine, builds the layers from the shapes,
 * runs the program and takes the errors out. A program has to be installed before Run, either by
 * Compile or directly through Engine().
 */
#pragma once
// Shapes, compiled rules and error texts for the check engine's tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/verification/rtdrc/rt_engine.h"
#include "editor/verification/rtdrc/rule_compiler.h"

namespace rtdrc_test {

inline CRtDrcShape Poly(int layer, std::vector<Point> points, std::string name) {
  // Repeats the first point to close the ring, so four corners become five points. The list must
  // not be empty, since front() needs an element.
  points.push_back(points.front());
  CRtDrcShape s;
  s.layer = uint8_t(layer);
  s.points = std::move(points);
  s.name = std::move(name);
  return s;
}

inline CRtDrcShape Box(int layer, int x1, int y1, int x2, int y2, std::string name = "_1") {
  return Poly(layer, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, std::move(name));
}

inline std::string Segment(const RtDrcSegment& s) {
  return std::to_string(s.a.x) + "," + std::to_string(s.a.y) + "-" + std::to_string(s.b.x) + "," +
         std::to_string(s.b.y);
}

// "segment segment ...|message" of each error.
inline std::vector<std::string> Describe(const std::vector<RtDrcError>& errors) {
  std::vector<std::string> out;
  for (const RtDrcError& e : errors) {
    std::string line;
    for (const RtDrcSegment& s : e.segments) line += (line.empty() ? "" : " ") + Segment(s);
    // An error without a message ends in "|-", which keeps it apart from one whose message text is
    // empty.
    line += "|" + (e.has_message ? e.message.text : std::string("-"));
    out.push_back(line);
  }
  return out;
}

inline bool HasSegment(const RtDrcError& e, int x1, int y1, int x2, int y2) {
  // Coordinates must match exactly, but a segment stored from either end counts.
  for (const RtDrcSegment& s : e.segments)
    if ((s.a == Point{x1, y1} && s.b == Point{x2, y2}) || (s.b == Point{x1, y1} && s.a == Point{x2, y2})) return true;
  return false;
}

// An engine over the layers METAL1 (0), METAL2 (1), POLY (2) and CONTACT (3).
class Checker {
 public:
  Checker() { engine_.ResetSymbols({"METAL1", "METAL2", "POLY", "CONTACT"}); }
  // Compiles the statements of an operation block; false (with the messages) when they do not compile.
  bool Compile(const std::string& operations) {
    messages_.clear();
    CRtDrcRuleParser parser(engine_, [this](const std::string& l) { messages_ += l + "\n"; });
    // Returning here skips InstallProgram, so a failed compile does not replace the program
    // installed before.
    if (!parser.ParseText("*OPERATION\n" + operations)) return false;
    engine_.InstallProgram(parser.BuildProgram());
    return true;
  }
  std::vector<RtDrcError> Run(std::vector<CRtDrcShape> shapes, std::vector<std::string>* names = nullptr) {
    std::vector<std::string> local;
    engine_.BuildLayers(shapes, names ? names : &local);
    engine_.Run();
    return engine_.TakeErrors();
  }
  std::vector<RtDrcError> Check(const std::string& operations, std::vector<CRtDrcShape> shapes) {
    if (!Compile(operations)) {
      // ADD_FAILURE marks the test failed but lets it go on, so a caller expecting no errors
      // cannot pass on the empty list returned here.
      ADD_FAILURE() << operations << "\n" << messages_;
      return {};
    }
    return Run(std::move(shapes));
  }
  CRtDrcEngine& Engine() { return engine_; }
  const std::string& Messages() const { return messages_; }

 private:
  CRtDrcEngine engine_;
  std::string messages_;
};

}  // namespace rtdrc_test
