// rtdrc_pairs: the real-time check's side of the batch comparison. Reads boxes as "layer l b r t" lines
// (database units of 1 nm; layer 1 is METAL1, 2 is METAL2), runs one whole-cell job with the checks named
// on the command line, and writes each check's errors to OUT/CHECK.rt, one error a line with the points
// of its segments ("x1 y1 x2 y2 ..."): WIDTH and EXT of METAL1 below 0.3, ENC of METAL1 by METAL2 below
// 0.1, EXT of METAL1 from METAL2 and INT of the two below 0.3, the batch deck's statements.
// Usage: rtdrc_pairs BOXES OUT CHECK...   Status 1 when the rules or the boxes cannot be read.

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/document/rt_drc_errors.h"
#include "editor/verification/rtdrc/rt_engine.h"
#include "editor/verification/rtdrc/rule_compiler.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: rtdrc_pairs BOXES OUT CHECK...\n");
    return 2;
  }
  const std::map<std::string, std::string> statements = {
      {"WIDTH", "WIDTH METAL1 LT 0.3 \"WIDTH\""},          {"EXT", "EXT METAL1 LT 0.3 \"EXT\""},
      {"ENC", "ENC METAL1 METAL2 LT 0.1 \"ENC\""},         {"EXT2", "EXT METAL1 METAL2 LT 0.3 \"EXT2\""},
      {"INT", "INT METAL1 METAL2 LT 0.3 \"INT\""}};
  std::string rules = "*OPERATION\n";
  std::vector<std::string> checks;
  for (int i = 3; i < argc; ++i) {
    const auto found = statements.find(argv[i]);
    if (found == statements.end()) {
      std::fprintf(stderr, "rtdrc_pairs: no check %s\n", argv[i]);
      return 2;
    }
    rules += found->second + "\n";
    checks.push_back(argv[i]);
  }
  rules += "*END\n";
  CRtDrcEngine engine;
  engine.ResetSymbols({"METAL1", "METAL2"});
  std::string messages;
  CRtDrcRuleParser parser(engine, [&](const std::string& line) { messages += line + "\n"; });
  if (!parser.ParseText(rules)) {
    std::fprintf(stderr, "rtdrc_pairs: the rules do not compile:\n%s", messages.c_str());
    return 1;
  }
  engine.InstallProgram(parser.BuildProgram());

  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "rtdrc_pairs: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<CRtDrcShape> shapes;
  int layer = 0, l = 0, b = 0, r = 0, t = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    if (!(words >> layer >> l >> b >> r >> t)) continue;
    CRtDrcShape s;
    s.layer = uint8_t(layer - 1);
    s.points = {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
    s.name = "_" + std::to_string(shapes.size() + 1);
    shapes.push_back(std::move(s));
  }
  std::vector<std::string> names;
  engine.BuildLayers(shapes, &names);
  engine.Run();
  std::map<std::string, std::ofstream> out;
  for (const std::string& c : checks) out[c].open(std::string(argv[2]) + "/" + c + ".rt");
  for (const RtDrcError& e : engine.TakeErrors()) {
    auto file = out.find(e.has_message ? e.message.text : std::string());
    if (file == out.end()) continue;
    std::string line;
    for (const RtDrcSegment& s : e.segments)
      line += (line.empty() ? "" : " ") + std::to_string(s.a.x) + " " + std::to_string(s.a.y) + " " +
              std::to_string(s.b.x) + " " + std::to_string(s.b.y);
    file->second << line << "\n";
  }
  return 0;
}
