#pragma once
// The hand-written scanner of Cadence technology and display resource files. It knows no quoted
// strings: a word is a run of word characters, quotes included. Class keywords are recognised without
// regard to case; ";" at the start of a token and "/* " open comments; a zero byte ends the text.

#include <cstdint>
#include <string_view>

namespace translators::technology {

enum class CadenceTokenKind { kEnd, kUndefined, kLeftBrace, kRightBrace, kString, kClass };

// The class tokens in the grammar's token order (the keyword table's order, with the layer function
// class, which no keyword gives, after the equivalent layer class).
inline constexpr int kCadenceClassCount = 72;
inline constexpr int kLayerFunctionClassOrdinal = 23;
// The class token names, in that order.
extern const char* const kCadenceClassTokenNames[kCadenceClassCount];

struct CadenceToken {
  CadenceTokenKind kind = CadenceTokenKind::kEnd;
  int class_ordinal = -1;  // kClass only
  std::string_view text;   // the word, "(" or ")", the undefined character; empty at the end
};

class CCadenceScanner {
 public:
  explicit CCadenceScanner(std::string_view text) : text_(text) {}
  CadenceToken Next();
  // The newlines passed, from 1.
  int64_t Line() const { return line_; }
  // The offset of the next character to scan.
  size_t Position() const { return pos_; }

 private:
  void SkipBlockComment();
  std::string_view text_;
  size_t pos_ = 0;
  int64_t line_ = 1;
};

// The ordinal of a class keyword (any case), or -1 for a plain word.
int LookUpClassKeyword(std::string_view word);

}  // namespace translators::technology
