#pragma once
// The compiler of real-time rule files (".rul"): a small line-oriented language of derived layers (AND,
// OR, NOT, XOR), the edge checks ENC, ENCLOSE, EXT (or SPACE), INT, OVERLAP, WIDTH and LENGTH, the
// perimeter check PLENGTH, the error output ERROR and the scale factor LAMBDA, in the blocks
// "*DESCRIPTION", "*LAYER" (or "*INPUT-LAYER") and "*OPERATION", up to "*END". Every other word of the
// batch checker's rule decks is reserved: it is skipped or answered with a warning.
//
// Lines are read in pieces of at most 511 characters and upper-cased (a to z only). Every message is a
// whole line without its line end; a message written with its own "\r\n" is followed by an empty line.
// Errors mark the file as failed but compilation goes on to the end (or "*END") so every error is
// listed; a failed file installs nothing. Numbers are read the same in every locale.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/verification/rtdrc/rt_engine.h"
#include "editor/verification/rtdrc/rule_program.h"

// The 102 reserved words, in table order; SPACE is read as EXT.
const std::vector<std::string_view>& RtDrcReservedWords();

// The option letters in table order ("C", "C'", "D", ...) with their bits.
struct RtDrcOptionLetter {
  std::string_view letters;
  uint32_t bit;
};
const std::vector<RtDrcOptionLetter>& RtDrcOptionLetters();
// The options of `mask` written one after the other in table order ("CC'EOPP'T").
std::string RtDrcOptionText(uint32_t mask);

// Reads the whole of `token` as a number: an optional sign, digits and points (digits after the first
// point are fraction digits, further points are skipped, a sign or a point alone is 0), then optionally
// "E" with an optional sign and digits. False when anything is left over.
bool ParseRtDrcNumber(std::string_view token, double* value);

class CRtDrcRuleParser {
 public:
  using MessageSink = std::function<void(const std::string&)>;

  // Compiles into `engine`, whose symbol table the caller seeds with the technology's layer names.
  CRtDrcRuleParser(CRtDrcEngine& engine, MessageSink sink) : engine_(engine), sink_(std::move(sink)) {}

  // Compiles the file: 1 when it compiled and its program is installed in the engine with the halo of
  // its checks; 0 otherwise, and the engine keeps its program and halo. The scale factor and the largest
  // bound start afresh with each file.
  int ParseRtDrcRuleFile(const std::string& path);
  void ResetLineNumber() { line_number_ = 0; }

  // The statements of the file being compiled (kept only during a compile; for tests of a single line).
  const std::vector<RtDrcStatement>& Statements() const { return statements_; }
  std::unique_ptr<RtDrcProgram> BuildProgram() const { return ::BuildProgram(statements_); }
  void FreeStatements() { statements_.clear(); }

  // Compiles `text` as the lines of a file without installing anything: 1 when no error was reported.
  // The statements stay for Statements(). The scale factor and largest bound start afresh.
  int ParseText(std::string_view text);
  // The largest bound of the edge-pair checks (ENC, ENCLOSE, EXT, INT, OVERLAP and WIDTH: the lower bound
  // of LT and LE, the upper of RANGE and SELRA) of the last file or text, in thousandths of a micrometre.
  // The halo installed with a program is twice it.
  int64_t LargestBound() const { return largest_; }

 private:
  enum class Block { kNone, kDescription, kLayer, kOperation };
  enum class Kind { kNone, kReserved, kName };
  struct Token {
    Kind kind = Kind::kNone;
    std::string text;
  };

  void ResetState();
  // Runs the statement loop over the text's lines, up to "*END".
  void RunText(std::string_view text);
  // One line of at most 511 characters with its line end; false at "*END".
  bool ParseLine(std::string line);
  Token Next();
  // Hands a message to the sink, cut to fit a 511-character field with its line end.
  void Say(std::string text);
  // A message template: a leading "(%d)" is the line number, each "%s", "%-10s" or "%d" the next text.
  void Warn(const char* tmpl, std::initializer_list<std::string_view> args);
  void Error(const char* tmpl, std::initializer_list<std::string_view> args);

  // Token readers: each prints its own message (unless quiet) and returns false.
  bool ReadKeyword(std::string_view word, bool quiet);
  bool ReadLayerName(std::string* name, bool quiet);
  bool ReadReal(double* value);
  bool ReadCondition(bool raises, int* code, double* lower, double* upper);
  // The quoted message; 0 no opening quote, 1 no closing quote (both without a message), 2 too long
  // (reported), 3 read.
  int ReadMessage(std::string* message);
  // The option set after a check keyword; false after its message.
  struct CheckForm;
  bool ReadOptions(const CheckForm& form, uint32_t* options);

  void ParseLambda();
  void ParseBoolean(int op);
  void ParseCheck(const CheckForm& form);
  void ParsePerimeter();
  void ParseErrorOutput();
  void ParseRest(bool check_statement);
  // Raises the largest bound (thousandths of a micrometre).
  void RaiseLargest(double thousandths);

  CRtDrcEngine& engine_;
  MessageSink sink_;
  std::vector<RtDrcStatement> statements_;
  int line_number_ = 0;
  Block block_ = Block::kNone;
  bool failed_ = false;
  double lambda_ = 1.0;
  int64_t largest_ = 0;
  std::string line_;
  size_t pos_ = 0;
};
