#pragma once
// The result readers: a checker's binary error file ("DRC_bin.1", "ERC_bin.1", "lvs_bin.1" in the top
// cell's folder, found without regard to case) or an outside verifier's (XCalibre) text result, read into
// a new error list. A load that fails returns null and leaves the caller's list alone; the reader has
// said why through the message sink.
//
// Binary files are read in blocks through the suite's one codec of the format, every count and length
// checked against what remains. Only errors with a non-empty message matching the search pattern are
// kept, numbered in order. In the extractor's file an error without lists is dropped and consecutive
// errors of one message become one error. At 1,000 kept errors, and again at each tenfold count, the user
// is asked whether to go on; No keeps what was read.
//
// The text result: a header line "cell precision" (database units per micrometre), then per rule its name,
// a count line, a description block in braces and that many results, each a header "letter ordinal
// vertices" and one "x y" line per vertex. Letter "p" closes the outline. Coordinates become the editor's
// 1000 units per micrometre as x * 1000 / precision, rounded half away from zero.

#include <map>
#include <memory>
#include <string>

#include "editor/document/verification_errors.h"

// The result kinds of the readers, as the dialog's choice numbers them.
enum ResultKind : int { kResultDrc = 0, kResultErc = 1, kResultLvs = 2, kResultXcal = 3 };

class ResultReader {
 public:
  std::unique_ptr<CErrorList> ReadDrcBinResult(const std::string& folder, const char* pattern);
  std::unique_ptr<CErrorList> ReadErcBinResult(const std::string& folder, const char* pattern);
  std::unique_ptr<CErrorList> ReadLvsBinResult(const std::string& folder, const char* pattern);
  // Kinds 0 to 2 through the three above.
  std::unique_ptr<CErrorList> ReadBinResult(int kind, const std::string& folder, const char* pattern);
  // The rule descriptions stay in the reader.
  std::unique_ptr<CErrorList> ReadTextErrorFile(const std::string& path);
  // Empties `out` and copies every rule name and description into it.
  void CopyRuleDescriptions(std::map<std::string, std::string>* out) const { *out = descriptions_; }
  const std::map<std::string, std::string>& RuleDescriptions() const { return descriptions_; }

 private:
  std::unique_ptr<CErrorList> ReadBin(const std::string& folder, const char* name, const char* pattern, bool merge);
  std::map<std::string, std::string> descriptions_;
};

// 1 when the message matches the search pattern ("*" any run, "?" one character, case ignored). A null or
// empty pattern matches everything; a null message nothing.
int MatchErrorPattern(const char* message, const char* pattern);

// The file `name` in `folder` without regard to case: its path, or empty after the message of a missing
// file (also when two spellings exist and neither is the one asked for).
std::string FindResultFile(const std::string& folder, const char* name);
