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
  // True when argument i was written in quotes on the parsed line (the Label parser finds its text so).
  bool IsArgQuoted(int i) const { return i >= 0 && size_t(i) < quoted_.size() && size_t(i) < args_.size() && quoted_[size_t(i)]; }
  const std::string& GetName() const { return word_; }
  int GetArgCount() const { return static_cast<int>(args_.size()); }
  // Argument i; an index outside the list gives the empty text (callers treat a missing argument like an
  // empty one).
  const std::string& GetArg(int i) const;
  bool HasArg(int i) const { return i >= 0 && i < GetArgCount(); }
  const std::vector<std::string>& Args() const { return args_; }
  // Arguments the caller rewrites no longer carry the parsed line's quoting.
  std::vector<std::string>& MutableArgs() {
    quoted_.clear();
    return args_;
  }
  void Reset() {
    word_.clear();
    args_.clear();
    quoted_.clear();
  }

  // Splits a typed, macro, journal or automation line into words (platform/base/quoted_words.h: a
  // double-quoted run is one word, "" in it a quote): the first is the command word, the others the
  // arguments. False (and the command reset) when the line holds no word.
  bool ParseLine(std::string_view line);
  // The word and the arguments joined by single blanks, unquoted (for echoes and messages).
  std::string ToText() const;

 private:
  std::string word_;
  std::vector<std::string> args_;
  std::vector<unsigned char> quoted_;
};
