/*
 * Reads a small part of VBScript into flat lists and runs them against a set of callbacks. Parse
 * drops comments, joins continued lines, cuts them into statements and tokens, and stores each
 * accepted statement as positions in shared lists of arguments, terms and text. It refuses an
 * unsupported statement, an unknown method or a wrong number of arguments before anything has run.
 * RunScript then walks the statements in order, keeps the variables, converts arguments to the
 * kinds each method takes and gives the exit status. It relies on the checks of Parse, so it is
 * for a script whose Parse returned true.
 */
#include "platform/script/vbs_script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_set>

#include "platform/base/text.h"

namespace platform::script {
namespace {

// `number` has a meaning for kNumber alone, whose `text` holds the digits as written. A string's
// text is without its outer quotes and with doubled quotes made single.
struct Token {
  enum Kind { kWord, kString, kNumber, kSymbol } kind = kWord;
  std::string text;  // words lower case; symbols one character
  double number = 0;
};

// The character classes of the C locale, which the host runs in, without a library call a character.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Returns false so that a caller can report and give up in one `return`.
bool Fail(int line, const std::string& what, std::string* error) {
  *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// Cuts one statement's text into tokens, the first `*count` of `tokens`; false on a character the host
// does not read. The list is kept from one statement to the next, so its texts keep their storage.
bool Tokenize(std::string_view s, std::vector<Token>* tokens, size_t* count, std::string* what) {
  // The list may still hold tokens of an earlier, longer statement past `n`, so callers go by
  // `*count` and not by the size of the list.
  size_t n = 0;
  // The slot's text is left as it was; whoever takes a slot must assign or clear it. The reference
  // holds until the next slot is taken, which may move the list.
  const auto next = [&](Token::Kind kind) -> Token& {
    if (n == tokens->size()) tokens->emplace_back();
    Token& t = (*tokens)[n++];
    t.kind = kind;
    t.number = 0;
    return t;
  };
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (IsLetter(c)) {
      size_t j = i;
      while (j < s.size() && IsNameChar(s[j])) ++j;
      Token& t = next(Token::kWord);
      t.text.assign(s.data() + i, j - i);
      // Lower case here is what makes keywords, variables and method names match whatever case the
      // script uses. String literals keep theirs.
      for (char& ch : t.text) ch = Lower(ch);
      i = j;
    } else if (c == '"') {
      Token& t = next(Token::kString);
      t.text.clear();
      // Runs between quotes are taken whole; "" inside the literal is one quote.
      size_t j = i + 1;
      for (;;) {
        const size_t close = s.find('"', j);
        if (close == std::string_view::npos) {
          *what = "unterminated string constant";
          return false;
        }
        t.text.append(s.data() + j, close - j);
        // For `"a""b"` the first run is a; its closing quote is followed by another, so one quote
        // is added and reading goes on after both, which gives a"b.
        if (close + 1 < s.size() && s[close + 1] == '"') {
          t.text += '"';
          j = close + 2;
          continue;
        }
        j = close;
        break;
      }
      i = j + 1;
    } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      // Takes digits and points without counting the points, and leaves it to ParseDouble to judge
      // the whole.
      size_t j = i;
      while (j < s.size() && (IsDigit(s[j]) || s[j] == '.')) ++j;
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        // The exponent is taken only when a digit follows it: 1E3 reads as 1000, while in `1e` the
        // number stops before the letter and is then refused.
        size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && IsDigit(s[k])) {
          j = k;
          while (j < s.size() && IsDigit(s[j])) ++j;
        }
      }
      const std::optional<double> v = ParseDouble(s.substr(i, j - i));
      // A letter or underscore right after the digits is refused, so `2x` is not read as a number
      // followed by a name.
      if (!v || (j < s.size() && (IsLetter(s[j]) || s[j] == '_'))) {
        *what = "bad number '" + std::string(s.substr(i, j - i)) + "'";
        return false;
      }
      Token& t = next(Token::kNumber);
      t.text.assign(s.data() + i, j - i);
      t.number = *v;
      i = j;
    } else if (c == '=' || c == '(' || c == ')' || c == ',' || c == '&' || c == '.' || c == '-') {
      // The minus sign is a token here but is accepted only before a number literal; a plus sign
      // is not in the list and is refused as a character.
      next(Token::kSymbol).text.assign(1, c);
      ++i;
    } else {
      *what = std::string("unsupported character '") + c + "'";
      return false;
    }
  }
  *count = n;
  return true;
}

// Where a statement's parts go: the script's shared lists and text.
struct Store {
  std::pmr::vector<Expression>& args;
  std::pmr::vector<Term>& terms;
  std::pmr::string& text;
  // Gives a position and a size instead of a view, because the text grows with later statements
  // and may move.
  TextRef Keep(std::string_view s) {
    const TextRef r{uint32_t(text.size()), uint32_t(s.size())};
    text += s;
    return r;
  }
};

// Walks the tokens of one statement from left to right. A method that gives false has already
// written the error, and entries it had added to the store stay there, so Parse has to give up at
// that point.
class StatementParser {
 public:
  StatementParser(const Token* t, size_t count, int line, std::string* error, Store* store)
      : t_(t), size_(count), line_(line), error_(error), store_(store) {}

  bool AtEnd() const { return at_ >= size_; }
  // `ahead` counts tokens from the current one. Looking past the end gives false, so callers can
  // test several places without checking the length first.
  bool IsWord(std::string_view w, size_t ahead = 0) const {
    return at_ + ahead < size_ && t_[at_ + ahead].kind == Token::kWord && t_[at_ + ahead].text == w;
  }
  bool IsSymbol(char c, size_t ahead = 0) const {
    return at_ + ahead < size_ && t_[at_ + ahead].kind == Token::kSymbol && t_[at_ + ahead].text[0] == c;
  }
  bool IsName(size_t ahead = 0) const { return at_ + ahead < size_ && t_[at_ + ahead].kind == Token::kWord; }
  // Does not check for the end; a caller first makes sure by one of the tests above that a token
  // is there. The reference is into the token list, so it holds until the next statement is
  // tokenized.
  const Token& Take() { return t_[at_++]; }
  bool Expect(char c) {
    if (IsSymbol(c)) {
      ++at_;
      return true;
    }
    return Unsupported();
  }
  bool Unsupported() { return Fail(line_, "unsupported statement", error_); }

  // term ("&" term)*; a term is a literal, True/False, a variable, or "-" and a number.
  bool ParseExpression(Expression* e) {
    // Expressions do not nest, so the terms pushed from here on form one unbroken run that `first`
    // and `count` describe.
    e->first = uint32_t(store_->terms.size());
    e->count = 0;
    for (;;) {
      Term term;
      if (AtEnd()) return Unsupported();
      // `-1` becomes one literal with the value -1. `-x` is refused here, and in `1 - 2` the
      // expression ends after 1 and the caller refuses what is left.
      if (IsSymbol('-') && at_ + 1 < size_ && t_[at_ + 1].kind == Token::kNumber) {
        ++at_;
        term.literal = Value::kNumber;
        term.number = -Take().number;
      } else if (t_[at_].kind == Token::kString) {
        term.literal = Value::kString;
        term.text = store_->Keep(Take().text);
      } else if (t_[at_].kind == Token::kNumber) {
        term.literal = Value::kNumber;
        term.number = Take().number;
      } else if (IsWord("true") || IsWord("false")) {
        term.literal = Value::kBool;
        term.number = Take().text == "true" ? 1.0 : 0.0;
      } else if (IsName() && !IsSymbol('.', 1) && !IsSymbol('(', 1) && !Reserved(t_[at_].text)) {
        // A name followed by a point or a bracket does not get here, so method calls cannot stand
        // inside an expression.
        term.kind = Term::kVariable;
        term.text = store_->Keep(Take().text);
      } else {
        return Unsupported();
      }
      store_->terms.push_back(term);
      ++e->count;
      // Without another `&` the expression is done, and what follows is the caller's to judge. A
      // `&` at the very end comes back to the end test above and is refused.
      if (!IsSymbol('&')) return true;
      ++at_;
    }
  }

  // Arguments: "(" list ")" when `parenthesized`, else a bare list to the end; they are the script's
  // expressions [*first, *first + *count).
  bool ParseArgs(bool parenthesized, uint32_t* first, uint32_t* count) {
    *first = uint32_t(store_->args.size());
    *count = 0;
    // `()` gives no arguments, and so does a bare list with nothing in it.
    if (parenthesized) {
      if (!Expect('(')) return false;
      if (IsSymbol(')')) {
        ++at_;
        return true;
      }
    } else if (AtEnd()) {
      return true;
    }
    for (;;) {
      Expression e;
      if (!ParseExpression(&e)) return false;
      // ParseExpression adds to the terms but not to this list, so the arguments of one call stay
      // next to each other.
      store_->args.push_back(e);
      ++*count;
      if (IsSymbol(',')) {
        ++at_;
        continue;
      }
      break;
    }
    return parenthesized ? Expect(')') : true;
  }

  // `w` must be in lower case, as word tokens are. Words in the list cannot name a variable or an
  // object.
  static bool Reserved(std::string_view w) {
    // In order, for a binary search.
    static constexpr std::string_view kWords[] = {
        "and",  "call",  "case",    "class",  "const",  "dim",    "do",   "each",    "else",    "empty", "end",
        "error", "exit", "false",   "for",    "function", "goto", "if",   "loop",    "mod",     "new",   "next",
        "not",  "nothing", "null",  "on",     "option", "or",     "private", "public", "redim", "rem",   "resume",
        "select", "set", "sub",     "then",   "true",   "wend",   "while", "with",   "wscript"};
    // Stops the build if a word is added out of order, since the binary search would then miss
    // words.
    static_assert(std::is_sorted(std::begin(kWords), std::end(kWords)));
    return std::binary_search(std::begin(kWords), std::end(kWords), w);
  }

 private:
  const Token* t_;
  size_t size_;
  size_t at_ = 0;
  int line_;
  std::string* error_;
  Store* store_;
};

// One physical line's text without its comment ("'" outside a string).
std::string_view CutComment(std::string_view s) {
  // Most of the cost is saved on lines with no apostrophe at all; the scan below is for the rest.
  if (s.find('\'') == std::string_view::npos) return s;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    // A doubled quote flips the state twice, so the text after it still counts as inside the
    // string.
    if (s[i] == '"') quoted = !quoted;
    else if (s[i] == '\'' && !quoted) return s.substr(0, i);
  }
  return s;
}

// The statements of a logical line, cut at ":" outside strings (views into `s`).
void SplitStatements(std::string_view s, std::vector<std::string_view>* parts) {
  // `k.Undo : k.Redo` gives two parts, while a colon in `"a:b"` cuts nothing. Parts may be empty
  // or blank; Parse passes over those.
  parts->clear();
  if (s.find(':') == std::string_view::npos) {
    parts->push_back(s);
    return;
  }
  bool quoted = false;
  size_t from = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (s[i] == ':' && !quoted) {
      parts->push_back(s.substr(from, i - from));
      from = i + 1;
    }
  }
  parts->push_back(s.substr(from));
}

}  // namespace

// May be called again on the same object; the earlier script is dropped first. When it returns
// false, the lists hold whatever was read up to the refusal and are not to be run.
bool CVbsScript::Parse(std::string_view text, std::string* error) {
  statements_.clear();
  args_.clear();
  terms_.clear();
  text_.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool explicit_names = false;
  std::set<std::string, std::less<>> declared;
  // Which variables hold the object at each point: names are checked in the order the script runs.
  std::set<std::string, std::less<>> objects;
  // Called when a variable is given something other than the object, so that later calls through
  // that name are refused.
  const auto forget = [&objects](std::string_view name) {
    if (auto it = objects.find(name); it != objects.end()) objects.erase(it);
  };
  // The first use of each variable, (line, name), for Option Explicit: a script names its object on
  // every call, and one entry per name gives the same first undefined line.
  std::vector<std::pair<int, std::string>> used;
  std::set<std::string, std::less<>> seen;
  const auto use = [&](int line, std::string_view name) {
    if (seen.find(name) != seen.end()) return;
    seen.emplace(name);
    used.emplace_back(line, std::string(name));
  };
  // Reads the statement's arguments back from the shared lists, so `first_arg` and `args` must be
  // set and the expressions stored before it is called.
  const auto use_terms = [&](int line, const Statement& st) {
    for (uint32_t i = 0; i < st.args; ++i) {
      const Expression& e = args_[st.first_arg + i];
      for (uint32_t k = 0; k < e.count; ++k)
        if (const Term& t = terms_[e.first + k]; t.kind == Term::kVariable) use(line, Text(t.text));
    }
  };
  Store store{args_, terms_, text_};
  std::vector<Token> tokens;
  size_t count = 0;
  std::vector<std::string_view> parts;
  // A call a line is the common script: room for that many at once.
  const size_t line_count = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
  statements_.reserve(line_count);
  args_.reserve(line_count);
  terms_.reserve(line_count);
  // A piece of the script is kept at most once, so the kept text does not outgrow the script.
  text_.reserve(text.size());
  // The statements of one logical line, read into the lists; false with the error.
  const auto read_line = [&](int logical_line, std::string_view logical) -> bool {
    SplitStatements(logical, &parts);
    for (std::string_view part : parts) {
      const std::string_view s = TrimBlanks(part);
      if (s.empty()) continue;
      const int line = logical_line;
      // Rem starts a comment statement: the rest of the line is its text.
      if (s.size() >= 3 && Lower(s[0]) == 'r' && EqualsNoCase(s.substr(0, 3), "rem") && (s.size() == 3 || s[3] == ' ' || s[3] == '\t')) break;
      std::string what;
      // From here the token texts stay put until the next part is tokenized, which is why
      // references to them can be held below.
      if (!Tokenize(s, &tokens, &count, &what)) return Fail(line, what, error);
      StatementParser p(tokens.data(), count, line, error, &store);
      Statement st;
      st.line = line;
      // Sets a flag that is looked at after the last line, so the statement applies to the whole
      // script wherever it stands.
      if (p.IsWord("option")) {
        p.Take();
        if (!p.IsWord("explicit")) return p.Unsupported();
        p.Take();
        if (!p.AtEnd()) return p.Unsupported();
        explicit_names = true;
        continue;
      }
      // Leaves no statement behind. Declaring a name twice is accepted, as the names go into a
      // set.
      if (p.IsWord("dim")) {
        p.Take();
        for (;;) {
          if (!p.IsName()) return p.Unsupported();
          const std::string& name = p.Take().text;
          if (StatementParser::Reserved(name)) return p.Unsupported();
          declared.insert(name);
          if (p.AtEnd()) break;
          if (!p.Expect(',')) return false;
        }
        continue;
      }
      if (p.IsWord("set")) {
        p.Take();
        // The name test comes first because it proves that a second token exists; otherwise
        // `tokens[1]` could be missing or left over from an earlier statement.
        if (!p.IsName() || StatementParser::Reserved(tokens[1].text) || !p.IsSymbol('=', 1)) return p.Unsupported();
        const std::string& target = p.Take().text;
        st.target = store.Keep(target);
        p.Take();
        if (p.IsWord("nothing")) {
          p.Take();
          st.kind = Statement::kSetNothing;
          forget(target);
        } else {
          if (p.IsWord("wscript") && p.IsSymbol('.', 1)) {
            p.Take();
            p.Take();
          }
          if (!p.IsWord("createobject")) return p.Unsupported();
          p.Take();
          uint32_t first = 0, n = 0;
          // Remembered so that the terms of the program name can be taken off the list again once
          // it is checked.
          const size_t terms_before = terms_.size();
          if (!p.ParseArgs(true, &first, &n)) return false;
          // The argument must be a single string literal. A variable or a joined text is refused,
          // since its value is not known until the script runs.
          const Term* only = n == 1 && args_[first].count == 1 ? &terms_[args_[first].first] : nullptr;
          if (!only || only->kind != Term::kLiteral || only->literal != Value::kString) return p.Unsupported();
          const std::string_view prog = Text(only->text);
          if (!EqualsNoCase(prog, ipc::kAutomationProgId))
            return Fail(line, "only " + std::string(ipc::kAutomationProgId) + " can be created, not '" + std::string(prog) + "'",
                        error);
          // The program name is checked here and needed no more.
          args_.resize(first);
          terms_.resize(terms_before);
          st.kind = Statement::kCreateObject;
          // From this statement on the name may be used for calls; no other statement adds a name
          // here.
          objects.insert(target);
        }
        if (!p.AtEnd()) return p.Unsupported();
        use(line, target);
        statements_.push_back(st);
        continue;
      }
      // Call x.Method(args), x.Method args, x.Method(args), v = x.Method(args), v = expression,
      // WScript.Echo / Sleep / Quit.
      bool called = false;
      if (p.IsWord("call")) {
        p.Take();
        called = true;
      }
      // Points at the variable that receives the result, or stays null for a call whose result is
      // dropped.
      const std::string* target = nullptr;
      if (!called && p.IsName() && p.IsSymbol('=', 1) && !StatementParser::Reserved(tokens[0].text)) {
        target = &p.Take().text;
        st.target = store.Keep(*target);
        p.Take();
        use(line, *target);
        // A name and a point after `=` mean a method call, handled further down with `target` set.
        // Anything else is an expression.
        if (!(p.IsName() && p.IsSymbol('.', 1))) {
          st.kind = Statement::kAssign;
          Expression e;
          if (!p.ParseExpression(&e)) return false;
          if (!p.AtEnd()) return p.Unsupported();
          // The right-hand side is stored as the statement's one argument, so RunScript evaluates
          // it like the argument of a call.
          st.first_arg = uint32_t(args_.size());
          st.args = 1;
          args_.push_back(e);
          use_terms(line, st);
          // This holds even for `j = k` where k is the object: Parse does not follow the copy, and
          // a call through j is refused.
          forget(*target);
          statements_.push_back(st);
          continue;
        }
      }
      if (!(p.IsName() && p.IsSymbol('.', 1) && p.IsName(2))) return p.Unsupported();
      const std::string& object = p.Take().text;
      p.Take();
      const std::string& method = p.Take().text;
      // A bracket right after the method encloses the whole list, so `k.Move (1), 2, 3, 4` is
      // refused for the comma left after it.
      const bool parenthesized = p.IsSymbol('(');
      // With `Call`, arguments need brackets; `Call k.Undo` without any is accepted.
      if (called && !parenthesized && !p.AtEnd()) return p.Unsupported();
      if (!p.ParseArgs(parenthesized, &st.first_arg, &st.args)) return false;
      if (!p.AtEnd()) return p.Unsupported();
      use_terms(line, st);
      if (object == "wscript") {
        // Echo, Sleep and Quit give no result, so assigning one is refused.
        if (target) return p.Unsupported();
        if (method == "echo") {
          st.kind = Statement::kEcho;
        } else if (method == "sleep" && st.args == 1) {
          st.kind = Statement::kSleep;
        } else if (method == "quit" && st.args <= 1) {
          st.kind = Statement::kQuit;
        } else {
          return Fail(line, "WScript." + method + " is not supported", error);
        }
        statements_.push_back(st);
        continue;
      }
      if (StatementParser::Reserved(object)) return p.Unsupported();
      // There are no branches or loops, so the order of the text is the order of the run and a
      // plain set is enough to know what holds the object here.
      if (objects.find(object) == objects.end())
        return Fail(line, "'" + object + "' is not the " + ipc::kAutomationProgId + " object", error);
      const ipc::AutomationMethod* m = ipc::FindAutomationMethod(method);
      if (!m) return Fail(line, std::string(ipc::kAutomationProgId) + " has no method '" + method + "'", error);
      // `params` has one letter for each argument, so its length is the number expected. The kinds
      // wait for RunScript, because variables have no value yet.
      if (st.args != std::strlen(m->params))
        return Fail(line, std::string(m->name) + " takes " + std::to_string(std::strlen(m->params)) + " arguments, not " +
                              std::to_string(st.args),
                    error);
      st.kind = Statement::kCall;
      st.object = store.Keep(object);
      st.method = m->id;
      use(line, object);
      // Comes after the check of the object, so `k = k.Undo` is accepted and the next call through
      // k is refused.
      if (target) forget(*target);
      statements_.push_back(st);
    }
    return true;
  };

  // Logical lines: a line ending in " _" goes on with the next; joined lines are gathered in
  // `pending`. Each is read as soon as it is whole, and nothing of it is kept but what its statements
  // hold.
  std::string pending;
  bool continued = false;
  int pending_line = 0;
  int number = 0;
  size_t at = 0;
  // Equality is let in so that an empty script, or the empty piece after a last line end, is read
  // as one blank line; the break at the end of the loop stops it there.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // The comment goes first, so a line with a comment after its ` _` is still continued.
    std::string_view body = TrimBlanks(CutComment(raw));
    // Kept from the first of the joined lines, so errors and statements carry the number where the
    // logical line starts.
    if (!continued) pending_line = number;
    // The blank before the underscore is required, so a line ending in a name such as `a_` is not
    // continued.
    const bool goes_on = body.size() >= 2 && body.back() == '_' && (body[body.size() - 2] == ' ' || body[body.size() - 2] == '\t');
    // Trimming has removed the blank in front of a lone underscore, so the test above cannot see
    // this case.
    if (body == "_") {
      pending += ' ';
      continued = true;
      continue;
    }
    if (goes_on) {
      pending += body.substr(0, body.size() - 1);
      pending += ' ';
      continued = true;
      continue;
    }
    if (continued) {
      pending += body;
      if (!read_line(pending_line, pending)) return false;
      // Can be cleared at once, because the statements hold copies in the shared text and no views
      // into this string.
      pending.clear();
      continued = false;
    } else if (!read_line(pending_line, body)) {
      return false;
    }
    if (end == text.size()) break;
  }
  // The text ended on a continued line, so what was gathered has still to be read.
  if (continued && !read_line(pending_line, pending)) return false;
  // Checked last, against the declarations of the whole script. An error of another kind is
  // therefore reported first, even when it stands on a later line.
  if (explicit_names)
    for (const auto& [line, name] : used)
      if (declared.find(name) == declared.end()) return Fail(line, "variable is undefined: '" + name + "'", error);
  return true;
}

// The text form used by Echo, by `&` and for string parameters. Empty, Nothing and the object give
// an empty string.
std::string ValueText(const Value& v) {
  switch (v.kind) {
    case Value::kString:
      return v.text;
    case Value::kNumber: {
      char buf[40];
      // Up to 15 significant digits without trailing zeros: 1000.0 is shown as 1000 and 0.5 as
      // 0.5.
      std::snprintf(buf, sizeof buf, "%.15g", v.number);
      return buf;
    }
    case Value::kBool:
      return v.number != 0 ? "True" : "False";
    default:
      return "";
  }
}

namespace {

// False when the value has no number: the object, Nothing, or a text that ParseDouble does not
// accept.
bool Number(const Value& v, double* out) {
  switch (v.kind) {
    case Value::kNumber:
      *out = v.number;
      return true;
    case Value::kBool:
      *out = v.number != 0 ? -1 : 0;  // VBScript's True is -1
      return true;
    case Value::kEmpty:
      *out = 0;
      return true;
    case Value::kString: {
      const std::optional<double> d = ParseDouble(TrimBlanks(v.text));
      if (!d) return false;
      *out = *d;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Gives 0 at the end of the script, the code of a Quit that was reached, or 1 with `*error` set
// when a statement fails. Calls already made stay made. An exit code of 1 may thus come from Quit
// too, without an error text.
int RunScript(const CVbsScript& script, const ScriptWorld& world, std::string* error) {
  std::map<std::string, Value, std::less<>> vars;
  // Adds the variable as Empty when it is missing. It is for writing; reading goes through
  // `term_value`, which adds nothing.
  const auto var = [&vars](std::string_view text) -> Value& {
    auto it = vars.find(text);
    if (it == vars.end()) it = vars.emplace(std::string(text), Value{}).first;
    return it->second;
  };
  // The first CreateObject connects and later ones reuse that connection. Setting a variable to
  // Nothing does not end it.
  bool connected = false;
  const auto term_value = [&](const Term& t) -> Value {
    if (t.kind == Term::kLiteral)
      return {t.literal, t.literal == Value::kString ? std::string(script.Text(t.text)) : std::string(), t.number};
    auto it = vars.find(script.Text(t.text));
    return it == vars.end() ? Value{} : it->second;
  };
  const auto eval = [&](const Expression& e) -> Value {
    // One term keeps its kind, so a number stays a number. Two or more are joined as text: `"cell"
    // & 7` gives cell7.
    if (e.count == 1) return term_value(script.TermOf(e, 0));
    Value joined{Value::kString, "", 0};
    for (uint32_t i = 0; i < e.count; ++i) joined.text += ValueText(term_value(script.TermOf(e, i)));
    return joined;
  };
  auto fail = [error](int line, const std::string& what) {
    *error = "line " + std::to_string(line) + ": " + what;
    return 1;
  };
  // What the script shows, waits for or ends with comes after the editor ran the calls before it.
  auto sync = [&](int line) {
    std::string why;
    if (!connected || !world.sync || world.sync(&why)) return 0;
    return fail(line, why);
  };
  std::vector<ipc::AutomationValue> args;
  for (const Statement& st : script.Statements()) {
    switch (st.kind) {
      // Variables come into being when first assigned and read as Empty before that, so a
      // declaration has nothing to do at run time.
      case Statement::kDim:
        break;
      case Statement::kCreateObject: {
        if (!connected) {
          std::string why;
          if (!world.connect(&why)) return fail(st.line, "cannot create " + std::string(ipc::kAutomationProgId) + ": " + why);
          connected = true;
        }
        var(script.Text(st.target)) = {Value::kObject, "", 0};
        break;
      }
      case Statement::kSetNothing:
        var(script.Text(st.target)) = {Value::kNothing, "", 0};
        break;
      case Statement::kAssign: {
        // The value is worked out before the target is written, so `a = a & "x"` reads the old a.
        Value v = eval(script.Arg(st, 0));
        var(script.Text(st.target)) = std::move(v);
        break;
      }
      case Statement::kEcho: {
        if (sync(st.line)) return 1;
        std::string line;
        for (uint32_t i = 0; i < st.args; ++i) {
          if (i) line += ' ';
          line += ValueText(eval(script.Arg(st, i)));
        }
        world.echo(line);
        break;
      }
      case Statement::kSleep: {
        if (sync(st.line)) return 1;
        double ms = 0;
        // 86400000 ms is one day; with negative times refused too, the conversion to int below
        // stays in range. It cuts fractions, so 1.7 waits 1 ms.
        if (!Number(eval(script.Arg(st, 0)), &ms) || ms < 0 || ms > 86400000) return fail(st.line, "bad time for WScript.Sleep");
        world.sleep(int(ms));
        break;
      }
      case Statement::kQuit: {
        if (sync(st.line)) return 1;
        double code = 0;
        // Without an argument the code stays 0.
        if (st.args != 0 && !Number(eval(script.Arg(st, 0)), &code)) return fail(st.line, "type mismatch in WScript.Quit");
        return int(code);
      }
      case Statement::kCall: {
        const std::string_view object = script.Text(st.object);
        // Checks the value the variable holds now, where Parse went by its name.
        auto it = vars.find(object);
        if (it == vars.end() || it->second.kind != Value::kObject)
          return fail(st.line, "object required: '" + std::string(object) + "'");
        const ipc::AutomationMethod& m = ipc::AutomationMethodAt(st.method);
        // The argument list is kept from call to call, so its texts keep their storage.
        args.resize(st.args);
        for (uint32_t i = 0; i < st.args; ++i) {
          const Expression& e = script.Arg(st, i);
          ipc::AutomationValue& a = args[i];
          // The slot may hold an earlier call's argument, so each path below sets the text again,
          // and the number is reset here.
          a.type = m.params[i];
          a.number = 0;
          // A literal text (an Execute line) goes to the call without a copy of its own.
          const Term* literal = e.count == 1 ? &script.TermOf(e, 0) : nullptr;
          if (a.type == 's' && literal && literal->kind == Term::kLiteral && literal->literal == Value::kString) {
            a.text.assign(script.Text(literal->text));
            continue;
          }
          const Value v = eval(e);
          double d = 0;
          if (a.type == 's') {
            // The object and Nothing are refused, since ValueText would quietly turn them into an
            // empty string. Empty is let through as one.
            if (v.kind == Value::kObject || v.kind == Value::kNothing) return fail(st.line, "type mismatch in " + std::string(m.name));
            a.text = ValueText(v);
          } else if (!Number(v, &d)) {
            return fail(st.line, "type mismatch in " + std::string(m.name));
          } else if (a.type == 'h') {
            a.text.clear();
            // Rounding comes before the range check: 32767.4 becomes 32767 and passes, while 40000
            // is refused. In the usual rounding mode halves go to the even neighbour, so 2.5
            // becomes 2.
            d = std::nearbyint(d);
            if (d < -32768 || d > 32767) return fail(st.line, "overflow in " + std::string(m.name));
            a.number = d;
          } else if (a.type == 'b') {
            a.text.clear();
            // Brings True, which Number gives as -1, and other nonzero values to 1.
            a.number = d != 0 ? 1 : 0;
          } else {
            a.text.clear();
            a.number = d;
          }
        }
        bool result = false;
        std::string why;
        // False means the call itself failed and ends the script. A method that answers False is
        // no failure; that is in `result`.
        if (!world.call(st.method, args, &result, &why)) return fail(st.line, why);
        // An empty target name means the statement was not an assignment. A method without a
        // result leaves Empty in the variable.
        if (st.target.size != 0)
          var(script.Text(st.target)) = m.returns_value ? Value{Value::kBool, "", result ? 1.0 : 0.0} : Value{};
        break;
      }
    }
  }
  // A failure found while waiting at the end is reported under the last statement's line. A script
  // with no statements has not connected, so its 0 is not shown.
  const int last = script.Statements().empty() ? 0 : script.Statements().back().line;
  return sync(last);
}

}  // namespace platform::script
