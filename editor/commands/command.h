#pragma once
// One parsed command: a word and its ordered argument strings. Whoever builds it owns it; one object may
// carry several commands in turn (Reset).

#include <string>
#include <string_view>
#include <vector>

class CCommand {
 public:
  CCommand() = default;
  virtual ~CCommand() = default;

  // A null text is ignored.
  void SetName(const char* text) {
    if (text) word_ = text;
  }
  void SetName(std::string_view text) { word_.assign(text); }
  void AddArg(const char* text) {
    if (text) args_.emplace_back(text);
  }
  void AddArg(std::string_view text) { args_.emplace_back(text); }
  const std::string& GetName() const { return word_; }
  int GetArgCount() const { return static_cast<int>(args_.size()); }
  // Argument i; an index outside the list gives the empty text (callers treat a missing argument like an
  // empty one).
  const std::string& GetArg(int i) const;
  bool HasArg(int i) const { return i >= 0 && i < GetArgCount(); }
  const std::vector<std::string>& Args() const { return args_; }
  std::vector<std::string>& MutableArgs() { return args_; }
  void Reset() {
    word_.clear();
    args_.clear();
  }

  // Splits a typed or macro line at blanks and tabs: the first token is the word, the others the
  // arguments. There is no quoting. False (and the command reset) when the line holds no token.
  bool ParseLine(std::string_view line);
  // The word and the arguments joined by single blanks.
  std::string ToText() const;

 private:
  std::string word_;
  std::vector<std::string> args_;
};
