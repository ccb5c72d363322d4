/*
 * Rewrites a Cadence technology text so that the grammar can read it, and saves the result under a
 * new name beside the source. RunCadencePrepass works in memory, piece by piece: a piece is
 * copied, commented out or dropped, and for mode 0 a stream table built from the user-defined
 * layers is appended. PrepareCadenceTechFile adds the reading and writing around it and stores a
 * copy only when the text changed and no dropped section was cut off. The mode is the result of
 * CheckLayerRuleSections, so that has to run first on the same file.
 */
#include "translators/technology/prepass.h"

#include <string_view>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "translators/technology/cadence_scanner.h"

namespace translators::technology {

namespace {

// Lines of the file as the reading loop takes them: pieces of at most 4095 characters, each with its
// line end when it has one, and where it starts in the text.
struct Piece {
  std::string_view text;
  size_t offset;
};

// Joined in order, the pieces give back the whole text. They are views into it, so the text must
// outlive them. A line of 5000 characters becomes pieces of 4095 and 905, and only the last one
// carries the line end.
std::vector<Piece> SplitPieces(std::string_view text) {
  std::vector<Piece> pieces;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    while (end - at > 4095) {
      pieces.push_back({text.substr(at, 4095), at});
      at += 4095;
    }
    pieces.push_back({text.substr(at, end - at), at});
    at = end;
  }
  return pieces;
}

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
  return s;
}

// Only a space or a tab ends the word, so "layerRules(" keeps its parenthesis and is compared with
// it.
std::string_view FirstWord(std::string_view trimmed) {
  size_t end = trimmed.find_first_of(" \t");
  return trimmed.substr(0, end);
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsTrimmed(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !IsTrimmed(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

int CheckLayerRuleSections(const std::string& path) {
  std::string text;
  if (!platform::ReadWholeFile(path, &text)) return -1;
  bool layer_rules = false;
  for (const Piece& p : SplitPieces(text)) {
    std::string_view word = FirstWord(Trim(p.text));
    if (platform::EqualsNoCase(word, "layerRules(")) layer_rules = true;
    // Case matters here, unlike in the test above, and the scan ends at once, so a later
    // "layerRules(" no longer counts.
    if (word == "streamLayers(") return layer_rules ? 3 : 2;
  }
  return layer_rules ? 1 : 0;
}

// "tech.tf" with number 0 gives "tech_0.tf". The disk is not looked at here;
// PrepareCadenceTechFile tries the numbers in turn.
std::string ReadingCopyName(const std::string& path, int number) {
  std::string stem = path.size() > 3 ? path.substr(0, path.size() - 3) : std::string();
  return stem + platform::StrFormat("_%d.tf", number);
}

PrepassResult RunCadencePrepass(std::string_view text, int mode, CCadenceTables& tables) {
  PrepassResult r;
  r.text.reserve(text.size() + 1024);
  std::vector<std::string_view> keywords = {"iccHeader",  "iccRevision",   "iccLayers",
                                            "iccVias",    "iccEquivalentLayers", "iccBoundaryLayers",
                                            "iccScopes",  "iccKeepouts",   "iccConductors",
                                            "LEFDEF_MANUFACTURINGGRID"};
  std::vector<std::string_view> heads = {"layerFunctions(", "tfcDefineDeviceClassProp(", "prRoutingOffset("};
  // For mode 0 the pieces are copied as they are until the user-defined block has been collected,
  // and filtering starts after it. Any other mode filters from the first piece.
  bool filter = mode != 0;
  bool definitions = false, layer_table = false;
  const std::vector<Piece> pieces = SplitPieces(text);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view line = pieces[i].text;
    const std::string_view t = Trim(line);
    if (t.empty()) {
      r.text += line;
      continue;
    }
    const std::string_view first = FirstWord(t);
    if (!filter) {
      if (platform::EqualsNoCase(first, "layerDefinitions(")) {
        definitions = true;
      } else if (definitions && platform::EqualsNoCase(first, "techLayers(")) {
        layer_table = true;
      } else if (layer_table && first == ";User-Defined") {
        // The block's lines are copied; the head line goes after them.
        for (++i; i < pieces.size(); ++i) {
          const std::string_view b = pieces[i].text;
          r.text += b;
          const std::string_view bt = Trim(b);
          if (bt.empty()) continue;
          const std::string_view bf = FirstWord(bt);
          if (bf == ";System-Reserved" || bf == ")") break;
          // A comment line names no layer.
          if (bf.front() == ';') continue;
          // "( metal1 10 M1 )" splits into "(", "metal1", "10" and so on, so word 1 is the name
          // and word 2 the number. With 300 instead of 10 the layer is still recorded, but its
          // empty number later brings a warning in place of a table row.
          std::vector<std::string_view> w = Words(b);
          if (w.size() < 2) continue;
          UserDefinedLayer layer;
          layer.name = w[1];
          if (w.size() >= 3) {
            auto n = platform::ParseInt(w[2]);
            if (n && *n >= 0 && *n <= 255) layer.number = platform::StrFormat("%d", int(*n));
          }
          r.user_layers.push_back(std::move(layer));
        }
        r.text += line;
        // The head is a comment, so without a line end it would swallow whatever is appended next.
        if (!line.empty() && line.back() != '\n') r.text += '\n';
        filter = true;
        // i stands on the piece that closed the block, already copied, or past the last piece; the
        // outer loop steps on from there.
        continue;
      }
      r.text += line;
      continue;
    }
    std::vector<std::string_view> w = Words(line);
    bool done = false;
    if (w.size() >= 2) {
      // The keyword is looked for as the second word, as in "( iccHeader". Each is erased when
      // found, so only its first line is commented out, and the break is needed because erase
      // invalidates the iterator.
      for (auto it = keywords.begin(); it != keywords.end(); ++it) {
        if (!platform::EqualsNoCase(w[1], *it)) continue;
        keywords.erase(it);
        r.text += ";";
        r.text += t;
        r.text += "\n";
        r.changed = true;
        done = true;
        break;
      }
    }
    if (done) continue;
    for (auto it = heads.begin(); it != heads.end(); ++it) {
      if (first != *it) continue;
      heads.erase(it);
      r.changed = true;
      done = true;
      // Skip to where the section's parentheses balance, counted as the grammar reads them (comments
      // left out), and the rest of that line.
      CCadenceScanner scanner(text.substr(pieces[i].offset));
      int depth = 0;
      size_t end = text.size();
      for (;;) {
        CadenceToken token = scanner.Next();
        if (token.kind == CadenceTokenKind::kEnd) {
          // A file cut inside the section: skipping to its end would hide everything lost after it.
          tables.ReportError("THE FILE ENDS INSIDE '%.*s' WITH %d GROUPS LEFT OPEN ...", int(first.size() - 1),
                             first.data(), depth);
          r.failed = true;
          break;
        }
        if (token.kind == CadenceTokenKind::kLeftBrace) ++depth;
        else if (token.kind == CadenceTokenKind::kRightBrace) --depth;
        // The depth is still 0 before the first opening parenthesis, so the token kind has to be
        // tested as well.
        if (depth <= 0 && token.kind == CadenceTokenKind::kRightBrace) {
          const size_t at = pieces[i].offset + scanner.Position();
          size_t nl = text.find('\n', at - 1);
          end = nl == std::string_view::npos ? text.size() : nl + 1;
          break;
        }
      }
      while (i + 1 < pieces.size() && pieces[i + 1].offset < end) ++i;
      break;
    }
    if (!done) r.text += line;
  }
  if (mode == 0) {
    r.changed = true;
    r.text +=
        "\n\n\n;********************************\n; LAYER RULES\n;********************************\n"
        "layerRules(\n\nstreamLayers(\n;( layer\ttreamNumber\tdataType\ttranslate )\n"
        ";( -----\t------------\t--------\t--------- )\n";
    for (const UserDefinedLayer& l : r.user_layers) {
      if (l.number.empty()) {
        tables.ReportWarning("'%s' USER-DEFINED LAYER HAS NO LAYER NUMBER IN 0..255 AND IS NOT TRANSLATED ...",
                             l.name.c_str());
        continue;
      }
      // Layer metal1 with number 10 gives ( ("metal1" "drawing") 10 0 t ), with tabs between the
      // columns.
      r.text += "( (\"" + l.name + "\" \"drawing\")\t" + l.number + "\t0\tt\t)\n";
    }
    r.text += ") ;streamLayers\n\n) ;layerRules\n";
  }
  return r;
}

bool PrepareCadenceTechFile(const std::string& path, int mode, CCadenceTables& tables, std::string* copy_path) {
  std::string text;
  if (!platform::ReadWholeFile(path, &text)) return false;
  PrepassResult r = RunCadencePrepass(text, mode, tables);
  if (!r.changed || r.failed) return false;
  for (int n = 0; n < 100; ++n) {
    const std::string name = ReadingCopyName(path, n);
    // A name in use is passed over, not overwritten. A file can still appear between this check
    // and the write; kExists then moves on to the next number, while kError gives up at once.
    if (platform::GetPathKind(name, false) != platform::PathKind::kMissing) continue;
    switch (platform::WriteNewFile(name, r.text)) {
      case platform::CreateResult::kCreated:
        *copy_path = name;
        return true;
      case platform::CreateResult::kExists:
        continue;
      case platform::CreateResult::kError:
        return false;
    }
  }
  return false;
}

}  // namespace translators::technology
