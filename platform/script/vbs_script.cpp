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

struct Token {
  enum Kind { kWord, kString, kNumber, kSymbol } kind = kWord;
  std::string text;  // words lower case; symbols one character
  double number = 0;
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Fail(int line, const std::string& what, std::string* error) {
  *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// Cuts one statement's text into tokens; false on a character the host does not read.
bool Tokenize(std::string_view s, std::vector<Token>* tokens, std::string* what) {
  tokens->clear();
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
      tokens->push_back({Token::kWord, Lower(s.substr(i, j - i)), 0});
      i = j;
    } else if (c == '"') {
      std::string text;
      size_t j = i + 1;
      for (;; ++j) {
        if (j >= s.size()) {
          *what = "unterminated string constant";
          return false;
        }
        if (s[j] == '"') {
          if (j + 1 < s.size() && s[j + 1] == '"') {
            text += '"';
            ++j;
            continue;
          }
          break;
        }
        text += s[j];
      }
      tokens->push_back({Token::kString, text, 0});
      i = j + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      size_t j = i;
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
          j = k;
          while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        }
      }
      const std::optional<double> v = ParseDouble(s.substr(i, j - i));
      if (!v || (j < s.size() && (std::isalpha(static_cast<unsigned char>(s[j])) || s[j] == '_'))) {
        *what = "bad number '" + std::string(s.substr(i, j - i)) + "'";
        return false;
      }
      tokens->push_back({Token::kNumber, std::string(s.substr(i, j - i)), *v});
      i = j;
    } else if (std::strchr("=(),&.-", c)) {
      tokens->push_back({Token::kSymbol, std::string(1, c), 0});
      ++i;
    } else {
      *what = std::string("unsupported character '") + c + "'";
      return false;
    }
  }
  return true;
}

class StatementParser {
 public:
  StatementParser(const std::vector<Token>& t, int line, std::string* error) : t_(t), line_(line), error_(error) {}

  bool AtEnd() const { return at_ >= t_.size(); }
  bool IsWord(const char* w, size_t ahead = 0) const {
    return at_ + ahead < t_.size() && t_[at_ + ahead].kind == Token::kWord && t_[at_ + ahead].text == w;
  }
  bool IsSymbol(char c, size_t ahead = 0) const {
    return at_ + ahead < t_.size() && t_[at_ + ahead].kind == Token::kSymbol && t_[at_ + ahead].text[0] == c;
  }
  bool IsName(size_t ahead = 0) const { return at_ + ahead < t_.size() && t_[at_ + ahead].kind == Token::kWord; }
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
    e->terms.clear();
    for (;;) {
      Term term;
      if (AtEnd()) return Unsupported();
      if (IsSymbol('-') && at_ + 1 < t_.size() && t_[at_ + 1].kind == Token::kNumber) {
        ++at_;
        term.literal = {Value::kNumber, "", -Take().number};
      } else if (t_[at_].kind == Token::kString) {
        term.literal = {Value::kString, Take().text, 0};
      } else if (t_[at_].kind == Token::kNumber) {
        term.literal = {Value::kNumber, "", Take().number};
      } else if (IsWord("true") || IsWord("false")) {
        term.literal = {Value::kBool, "", Take().text == "true" ? 1.0 : 0.0};
      } else if (IsName() && !IsSymbol('.', 1) && !IsSymbol('(', 1) && !Reserved(t_[at_].text)) {
        term.kind = Term::kVariable;
        term.variable = Take().text;
      } else {
        return Unsupported();
      }
      e->terms.push_back(std::move(term));
      if (!IsSymbol('&')) return true;
      ++at_;
    }
  }

  // Arguments: "(" list ")" when `parenthesized`, else a bare list to the end.
  bool ParseArgs(bool parenthesized, std::vector<Expression>* args) {
    args->clear();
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
      args->push_back(std::move(e));
      if (IsSymbol(',')) {
        ++at_;
        continue;
      }
      break;
    }
    return parenthesized ? Expect(')') : true;
  }

  static bool Reserved(const std::string& w) {
    static const std::set<std::string> words{"dim",  "set",    "call",   "option", "rem",   "nothing", "wscript",
                                             "true", "false",  "if",     "then",   "else",  "end",     "for",
                                             "next", "while",  "wend",   "do",     "loop",  "sub",     "function",
                                             "and",  "or",     "not",    "mod",    "empty", "null",    "const",
                                             "redim", "select", "case",  "each",   "exit",  "goto",    "on",
                                             "error", "resume", "new",   "class",  "private", "public", "with"};
    return words.count(w) != 0;
  }

 private:
  const std::vector<Token>& t_;
  size_t at_ = 0;
  int line_;
  std::string* error_;
};

// One physical line's text without its comment ("'" outside a string).
std::string_view CutComment(std::string_view s) {
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    else if (s[i] == '\'' && !quoted) return s.substr(0, i);
  }
  return s;
}

// The statements of a logical line, cut at ":" outside strings.
std::vector<std::string> SplitStatements(const std::string& s) {
  std::vector<std::string> parts;
  std::string part;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    if (c == ':' && !quoted) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

}  // namespace

bool CVbsScript::Parse(std::string_view text, std::string* error) {
  statements_.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Logical lines: a line ending in " _" goes on with the next.
  struct Logical {
    int line;
    std::string text;
  };
  std::vector<Logical> lines;
  lines.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
  std::string pending;
  int pending_line = 0;
  int number = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view body = TrimBlanks(CutComment(raw));
    if (pending.empty()) pending_line = number;
    const bool goes_on = body.size() >= 2 && body.back() == '_' && (body[body.size() - 2] == ' ' || body[body.size() - 2] == '\t');
    if (body == "_") {
      pending += ' ';
      continue;
    }
    if (goes_on) {
      pending += std::string(body.substr(0, body.size() - 1));
      pending += ' ';
      continue;
    }
    pending += body;
    lines.push_back({pending_line, std::move(pending)});
    pending.clear();
    if (end == text.size()) break;
  }
  if (!pending.empty()) lines.push_back({pending_line, pending});

  bool explicit_names = false;
  std::set<std::string> declared;
  // Which variables hold the object at each point: names are checked in the order the script runs.
  std::set<std::string> objects;
  // The first use of each variable, (line, name), for Option Explicit: a script names its object on
  // every call, and one entry per name gives the same first undefined line.
  std::vector<std::pair<int, std::string>> used;
  std::unordered_set<std::string> seen;
  const auto use = [&](int line, const std::string& name) {
    if (seen.insert(name).second) used.emplace_back(line, name);
  };
  std::vector<Token> tokens;
  statements_.reserve(lines.size());
  for (const Logical& logical : lines) {
    for (const std::string& part : SplitStatements(logical.text)) {
      const std::string_view s = TrimBlanks(part);
      if (s.empty()) continue;
      const int line = logical.line;
      // Rem starts a comment statement: the rest of the line is its text.
      if (s.size() >= 3 && EqualsNoCase(s.substr(0, 3), "rem") && (s.size() == 3 || s[3] == ' ' || s[3] == '\t')) break;
      std::string what;
      if (!Tokenize(s, &tokens, &what)) return Fail(line, what, error);
      StatementParser p(tokens, line, error);
      Statement st;
      st.line = line;
      if (p.IsWord("option")) {
        p.Take();
        if (!p.IsWord("explicit")) return p.Unsupported();
        p.Take();
        if (!p.AtEnd()) return p.Unsupported();
        explicit_names = true;
        continue;
      }
      if (p.IsWord("dim")) {
        p.Take();
        for (;;) {
          if (!p.IsName()) return p.Unsupported();
          const std::string name = p.Take().text;
          if (StatementParser::Reserved(name)) return p.Unsupported();
          declared.insert(name);
          if (p.AtEnd()) break;
          if (!p.Expect(',')) return false;
        }
        continue;
      }
      if (p.IsWord("set")) {
        p.Take();
        if (!p.IsName() || StatementParser::Reserved(tokens[1].text) || !p.IsSymbol('=', 1)) return p.Unsupported();
        st.target = p.Take().text;
        p.Take();
        if (p.IsWord("nothing")) {
          p.Take();
          st.kind = Statement::kSetNothing;
          objects.erase(st.target);
        } else {
          if (p.IsWord("wscript") && p.IsSymbol('.', 1)) {
            p.Take();
            p.Take();
          }
          if (!p.IsWord("createobject")) return p.Unsupported();
          p.Take();
          std::vector<Expression> args;
          if (!p.ParseArgs(true, &args)) return false;
          if (args.size() != 1 || args[0].terms.size() != 1 || args[0].terms[0].kind != Term::kLiteral ||
              args[0].terms[0].literal.kind != Value::kString)
            return p.Unsupported();
          if (!EqualsNoCase(args[0].terms[0].literal.text, ipc::kAutomationProgId))
            return Fail(line, "only " + std::string(ipc::kAutomationProgId) + " can be created, not '" +
                                  args[0].terms[0].literal.text + "'",
                        error);
          st.kind = Statement::kCreateObject;
          objects.insert(st.target);
        }
        if (!p.AtEnd()) return p.Unsupported();
        use(line, st.target);
        statements_.push_back(std::move(st));
        continue;
      }
      // Call x.Method(args), x.Method args, x.Method(args), v = x.Method(args), v = expression,
      // WScript.Echo / Sleep / Quit.
      bool called = false;
      if (p.IsWord("call")) {
        p.Take();
        called = true;
      }
      if (!called && p.IsName() && p.IsSymbol('=', 1) && !StatementParser::Reserved(tokens[0].text)) {
        st.target = p.Take().text;
        p.Take();
        use(line, st.target);
        if (!(p.IsName() && p.IsSymbol('.', 1))) {
          st.kind = Statement::kAssign;
          Expression e;
          if (!p.ParseExpression(&e)) return false;
          if (!p.AtEnd()) return p.Unsupported();
          for (const Term& t : e.terms)
            if (t.kind == Term::kVariable) use(line, t.variable);
          st.args.push_back(std::move(e));
          objects.erase(st.target);
          statements_.push_back(std::move(st));
          continue;
        }
      }
      if (!(p.IsName() && p.IsSymbol('.', 1) && p.IsName(2))) return p.Unsupported();
      const std::string object = p.Take().text;
      p.Take();
      const std::string method = p.Take().text;
      const bool parenthesized = p.IsSymbol('(');
      if (called && !parenthesized && !p.AtEnd()) return p.Unsupported();
      if (!p.ParseArgs(parenthesized, &st.args)) return false;
      if (!p.AtEnd()) return p.Unsupported();
      for (const Expression& e : st.args)
        for (const Term& t : e.terms)
          if (t.kind == Term::kVariable) use(line, t.variable);
      if (object == "wscript") {
        if (!st.target.empty()) return p.Unsupported();
        if (method == "echo") {
          st.kind = Statement::kEcho;
        } else if (method == "sleep" && st.args.size() == 1) {
          st.kind = Statement::kSleep;
        } else if (method == "quit" && st.args.size() <= 1) {
          st.kind = Statement::kQuit;
        } else {
          return Fail(line, "WScript." + method + " is not supported", error);
        }
        statements_.push_back(std::move(st));
        continue;
      }
      if (StatementParser::Reserved(object)) return p.Unsupported();
      if (!objects.count(object)) return Fail(line, "'" + object + "' is not the " + ipc::kAutomationProgId + " object", error);
      const ipc::AutomationMethod* m = ipc::FindAutomationMethod(method);
      if (!m) return Fail(line, std::string(ipc::kAutomationProgId) + " has no method '" + method + "'", error);
      if (st.args.size() != std::strlen(m->params))
        return Fail(line, std::string(m->name) + " takes " + std::to_string(std::strlen(m->params)) + " arguments, not " +
                              std::to_string(st.args.size()),
                    error);
      st.kind = Statement::kCall;
      st.object = object;
      st.method = m->id;
      use(line, object);
      if (!st.target.empty()) objects.erase(st.target);
      statements_.push_back(std::move(st));
    }
  }
  if (explicit_names)
    for (const auto& [line, name] : used)
      if (!declared.count(name)) return Fail(line, "variable is undefined: '" + name + "'", error);
  return true;
}

std::string ValueText(const Value& v) {
  switch (v.kind) {
    case Value::kString:
      return v.text;
    case Value::kNumber: {
      char buf[40];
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

int RunScript(const CVbsScript& script, const ScriptWorld& world, std::string* error) {
  std::map<std::string, Value> vars;
  bool connected = false;
  auto eval = [&vars](const Expression& e) {
    std::vector<Value> values;
    for (const Term& t : e.terms) {
      if (t.kind == Term::kLiteral) {
        values.push_back(t.literal);
      } else {
        auto it = vars.find(t.variable);
        values.push_back(it == vars.end() ? Value{} : it->second);
      }
    }
    if (values.size() == 1) return values[0];
    Value joined{Value::kString, "", 0};
    for (const Value& v : values) joined.text += ValueText(v);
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
  for (const Statement& st : script.Statements()) {
    switch (st.kind) {
      case Statement::kDim:
        break;
      case Statement::kCreateObject: {
        if (!connected) {
          std::string why;
          if (!world.connect(&why)) return fail(st.line, "cannot create " + std::string(ipc::kAutomationProgId) + ": " + why);
          connected = true;
        }
        vars[st.target] = {Value::kObject, "", 0};
        break;
      }
      case Statement::kSetNothing:
        vars[st.target] = {Value::kNothing, "", 0};
        break;
      case Statement::kAssign:
        vars[st.target] = eval(st.args[0]);
        break;
      case Statement::kEcho: {
        if (sync(st.line)) return 1;
        std::string line;
        for (size_t i = 0; i < st.args.size(); ++i) {
          if (i) line += ' ';
          line += ValueText(eval(st.args[i]));
        }
        world.echo(line);
        break;
      }
      case Statement::kSleep: {
        if (sync(st.line)) return 1;
        double ms = 0;
        if (!Number(eval(st.args[0]), &ms) || ms < 0 || ms > 86400000) return fail(st.line, "bad time for WScript.Sleep");
        world.sleep(int(ms));
        break;
      }
      case Statement::kQuit: {
        if (sync(st.line)) return 1;
        double code = 0;
        if (!st.args.empty() && !Number(eval(st.args[0]), &code)) return fail(st.line, "type mismatch in WScript.Quit");
        return int(code);
      }
      case Statement::kCall: {
        auto it = vars.find(st.object);
        if (it == vars.end() || it->second.kind != Value::kObject) return fail(st.line, "object required: '" + st.object + "'");
        const ipc::AutomationMethod& m = ipc::AutomationMethodAt(st.method);
        std::vector<ipc::AutomationValue> args;
        for (size_t i = 0; i < st.args.size(); ++i) {
          const Value v = eval(st.args[i]);
          ipc::AutomationValue a;
          a.type = m.params[i];
          double d = 0;
          if (a.type == 's') {
            if (v.kind == Value::kObject || v.kind == Value::kNothing) return fail(st.line, "type mismatch in " + std::string(m.name));
            a.text = ValueText(v);
          } else if (!Number(v, &d)) {
            return fail(st.line, "type mismatch in " + std::string(m.name));
          } else if (a.type == 'h') {
            d = std::nearbyint(d);
            if (d < -32768 || d > 32767) return fail(st.line, "overflow in " + std::string(m.name));
            a.number = d;
          } else if (a.type == 'b') {
            a.number = d != 0 ? 1 : 0;
          } else {
            a.number = d;
          }
          args.push_back(std::move(a));
        }
        bool result = false;
        std::string why;
        if (!world.call(st.method, args, &result, &why)) return fail(st.line, why);
        if (!st.target.empty())
          vars[st.target] = m.returns_value ? Value{Value::kBool, "", result ? 1.0 : 0.0} : Value{};
        break;
      }
    }
  }
  const int last = script.Statements().empty() ? 0 : script.Statements().back().line;
  return sync(last);
}

}  // namespace platform::script
