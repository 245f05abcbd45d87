#include "preprocessor.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "number.h"

namespace fs = std::filesystem;

namespace rc {

namespace {

bool is_punct(const Token& t, const char* p) { return t.kind == TokKind::Punct && t.text == p; }

bool is_c_file(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext) c = char(tolower((unsigned char)c));
  return ext == ".h" || ext == ".hh" || ext == ".hpp" || ext == ".hxx" || ext == ".c" ||
         ext == ".cc" || ext == ".cpp" || ext == ".cxx";
}

// Reads in binary so that the lexer sees the bytes unchanged, carriage returns and a 0x1A end mark
// included.
bool read_all(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  // Tests the input stream, not ss: an empty file sets the fail bit on ss, yet it is a valid read
  // of no bytes.
  return !in.bad();
}

// CP1252 bytes 0x80-0x9F as Unicode code points (0: no character).
const uint16_t k_cp1252_high[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Gives the CP1252 byte of a code point, or -1 if there is none. U+20AC is entry 0 of the table
// and gives 0x80. The zero entries cannot match, because code point 0 has already returned as
// ASCII.
int cp1252_of(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
  for (int i = 0; i < 32; ++i)
    if (k_cp1252_high[i] == cp) return 0x80 + i;
  return -1;
}

}  // namespace

Preprocessor::Preprocessor(PreprocessOptions options) : m_options(std::move(options)) {
  auto define = [&](const std::string& name, const std::string& value) {
    Macro m;
    // An empty value defines the name as 1. File index -1 is what pos() reports as the command
    // line.
    std::vector<Token> toks = lex(value.empty() ? "1" : value, -1, "<command line>");
    for (Token& t : toks)
      if (t.kind != TokKind::Newline && t.kind != TokKind::End) m.body.push_back(t);
    m_macros[name] = std::move(m);
  };
  // Defined before the options, so a -D of the same name replaces it.
  define("RC_INVOKED", "1");
  for (const auto& [name, value] : m_options.defines) define(name, value);
}

SourcePos Preprocessor::pos(const Token& t) const {
  if (t.file < 0 || size_t(t.file) >= m_files.size()) return {"<command line>", 0};
  return {m_files[t.file], t.line};
}

void Preprocessor::fail(const Token& at, const std::string& message) const {
  throw CompileError(pos(at), message);
}

std::vector<Token> Preprocessor::run(const std::string& script_path) {
  m_out.clear();
  process_file(script_path, nullptr, 0);
  Token end;
  end.kind = TokKind::End;
  // File 0 is the script, registered first by process_file, so an error at the end of the input
  // still has a position.
  end.file = 0;
  end.line = m_out.empty() ? 1 : m_out.back().line;
  m_out.push_back(end);
  return std::move(m_out);
}

// Finds a file named by a token, first beside the file that holds the token, then in the include
// directories in order. The hit is recorded as a dependency at once; a miss is an error at that
// token.
std::string Preprocessor::find_file(const std::string& name, const Token& at) {
  std::vector<fs::path> candidates;
  fs::path p(name);
  if (p.is_absolute()) {
    candidates.push_back(p);
  } else {
    if (at.file >= 0 && size_t(at.file) < m_files.size())
      candidates.push_back(fs::path(m_files[at.file]).parent_path() / p);
    for (const std::string& dir : m_options.include_dirs) candidates.push_back(fs::path(dir) / p);
  }
  for (const fs::path& c : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(c, ec)) {
      std::string found = c.lexically_normal().string();
      m_deps.push_back(found);
      return found;
    }
  }
  fail(at, "cannot find file \"" + name + "\"");
}

// Returns an empty string when nothing is found and records no dependency, so __has_include can
// probe with it. Only the quoted form looks beside the including file first.
std::string Preprocessor::resolve_include(const std::string& name, bool angle, size_t from_file) {
  std::vector<fs::path> candidates;
  fs::path p(name);
  if (p.is_absolute()) {
    candidates.push_back(p);
  } else {
    if (!angle) candidates.push_back(fs::path(m_files[from_file]).parent_path() / p);
    for (const std::string& dir : m_options.include_dirs) candidates.push_back(fs::path(dir) / p);
  }
  for (const fs::path& c : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(c, ec)) return c.lexically_normal().string();
  }
  return {};
}

void Preprocessor::process_file(const std::string& path, const Token* from, int depth) {
  // Stops a header that includes itself without a guard. The script has depth 0, so from is set
  // whenever this fires.
  if (depth > 40) fail(*from, "#include nested too deeply");
  std::string bytes;
  if (!read_all(path, bytes)) {
    if (from) fail(*from, "cannot read \"" + path + "\"");
    throw CompileError({path, 0}, "cannot read the script");
  }
  std::error_code ec;
  fs::path canon = fs::weakly_canonical(fs::path(path), ec);
  std::string key = ec ? path : canon.string();
  if (m_once.count(key)) return;

  size_t file_index = m_files.size();
  m_files.push_back(path);
  m_deps.push_back(path);
  // From an included C file only the directives count; its declarations are dropped. The script
  // itself is always taken as text, whatever its extension.
  bool c_file = depth > 0 && is_c_file(path);
  std::vector<Token> toks = lex(bytes, int(file_index), path);

  std::vector<Cond> conds;
  std::vector<Token> chunk;  // text lines between directives
  size_t i = 0;
  while (toks[i].kind != TokKind::End) {
    bool active = conds.empty() || conds.back().active;
    if (toks[i].bol && is_punct(toks[i], "#")) {
      std::vector<Token> line;
      while (toks[i].kind != TokKind::Newline && toks[i].kind != TokKind::End) line.push_back(toks[i++]);
      // The text so far must be expanded before the directive acts: a #define below a line must
      // not change that line, and an include's tokens must come after it.
      if (!chunk.empty()) emit(std::move(chunk)), chunk.clear();
      if (line.size() > 1 && line[1].kind == TokKind::Ident && line[1].text == "pragma" &&
          line.size() > 2 && line[2].text == "once") {
        if (active) m_once.insert(key);
      } else if (line.size() > 1 && line[1].kind == TokKind::Ident && line[1].text == "include") {
        // An include in a skipped branch is not even looked up, so a missing file there is no
        // error.
        if (active) {
          if (line.size() < 3 || line[2].kind != TokKind::HeaderName) fail(line[0], "#include expects a file name");
          std::string found = resolve_include(line[2].text, line[2].angle, file_index);
          // A C header's <system> headers (<cstdint>) hold nothing a script needs.
          if (found.empty() && c_file && line[2].angle) continue;
          if (found.empty()) fail(line[0], "cannot find include file \"" + line[2].text + "\"");
          Token at = line[0];
          process_file(found, &at, depth + 1);
        }
      } else {
        directive(line, file_index, conds, depth);
      }
      continue;
    }
    if (toks[i].kind == TokKind::Newline) {
      ++i;
      continue;
    }
    if (active && !c_file) chunk.push_back(toks[i]);
    ++i;
  }
  if (!chunk.empty()) emit(std::move(chunk));
  // conds belongs to this call, so an #if must be closed in the file that opened it.
  if (!conds.empty()) throw CompileError({path, toks[i].line}, "#if without #endif");
}

void Preprocessor::directive(const std::vector<Token>& line, size_t file_index, std::vector<Cond>& conds,
                             int depth) {
  (void)file_index;
  (void)depth;
  bool active = conds.empty() || conds.back().active;
  if (line.size() == 1) return;  // the null directive
  const Token& d = line[1];
  const std::string& name = d.text;
  // Returns the name at the given index of the line, or fails. Skipped branches avoid calling it,
  // so malformed directives there pass.
  auto need_ident = [&](size_t at) -> const std::string& {
    if (line.size() <= at || line[at].kind != TokKind::Ident) fail(d, "#" + name + " expects a name");
    return line[at].text;
  };

  if (name == "ifdef" || name == "ifndef") {
    bool value = false;
    if (active) value = m_macros.count(need_ident(2)) != 0;
    if (name == "ifndef") value = !value;
    // Masking with active keeps a nested condition off inside a skipped branch, where value is
    // just the default, inverted for #ifndef. It is pushed all the same, so that its #endif has
    // something to pop.
    conds.push_back({active && value, active && value, active, false});
    return;
  }
  if (name == "if") {
    // The expression is evaluated only in active text, so a skipped branch may hold one this
    // compiler cannot read.
    bool value = active && eval_condition(line, 2) != 0;
    conds.push_back({value, value, active, false});
    return;
  }
  if (name == "elif") {
    if (conds.empty() || conds.back().seen_else) fail(d, "#elif without #if");
    Cond& c = conds.back();
    // Once a branch has been taken, later conditions are not evaluated at all: after "#if 1", an
    // "#elif 1/0" raises no error.
    bool value = c.parent_active && !c.taken && eval_condition(line, 2) != 0;
    c.active = value;
    c.taken = c.taken || value;
    return;
  }
  if (name == "else") {
    if (conds.empty() || conds.back().seen_else) fail(d, "#else without #if");
    Cond& c = conds.back();
    c.active = c.parent_active && !c.taken;
    c.taken = true;
    c.seen_else = true;
    return;
  }
  if (name == "endif") {
    if (conds.empty()) fail(d, "#endif without #if");
    conds.pop_back();
    return;
  }
  // Conditionals were handled above even in skipped text, to keep the nesting right; everything
  // below acts only in active text.
  if (!active) return;

  if (name == "define") {
    const std::string& macro_name = need_ident(2);
    Macro m;
    size_t k = 3;
    // The parenthesis must touch the name: "#define F(x) x" takes a parameter, while "#define F
    // (x)" has the body "(x)".
    if (line.size() > 3 && is_punct(line[3], "(") && !line[3].space) {
      m.function = true;
      k = 4;
      for (;;) {
        if (k >= line.size()) fail(d, "unterminated macro parameter list");
        if (is_punct(line[k], ")")) { ++k; break; }
        if (line[k].kind != TokKind::Ident) fail(d, "bad macro parameter list");
        m.params.push_back(line[k].text);
        ++k;
        if (k < line.size() && is_punct(line[k], ",")) ++k;
      }
    }
    for (; k < line.size(); ++k) m.body.push_back(line[k]);
    m_macros[macro_name] = std::move(m);
    return;
  }
  if (name == "undef") {
    m_macros.erase(need_ident(2));
    return;
  }
  if (name == "pragma") {
    if (line.size() > 2 && line[2].text == "code_page") {
      if (line.size() < 6 || !is_punct(line[3], "(") || line[4].kind != TokKind::Number || !is_punct(line[5], ")"))
        fail(d, "#pragma code_page expects (1252) or (65001)");
      auto v = parse_number(line[4].text);
      if (!v || (v->value != 1252 && v->value != 65001)) fail(d, "unsupported code page " + line[4].text);
      m_code_page = int(v->value);
    }
    return;  // other pragmas are for other tools
  }
  if (name == "error") {
    std::string text;
    for (size_t k = 2; k < line.size(); ++k) text += (k > 2 ? " " : "") + line[k].text;
    fail(d, "#error " + text);
  }
  if (name == "line" || name == "warning" || name == "ident") return;
  if (is_c_file(m_files[line[0].file])) return;  // a C header's own business
  fail(d, "unknown directive #" + name);
}

// Expands macros recursively. active holds the names being expanded, and such a name is copied
// unchanged, so "#define A A+1" turns A into A+1 instead of recursing forever.
std::vector<Token> Preprocessor::expand(const std::vector<Token>& in, std::set<std::string>& active) {
  std::vector<Token> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const Token& t = in[i];
    auto it = t.kind == TokKind::Ident ? m_macros.find(t.text) : m_macros.end();
    if (it == m_macros.end() || active.count(t.text)) {
      out.push_back(t);
      continue;
    }
    const Macro& m = it->second;
    std::vector<Token> body;
    if (m.function) {
      // A function-like macro without a call after it is an ordinary word.
      if (i + 1 >= in.size() || !is_punct(in[i + 1], "(")) {
        out.push_back(t);
        continue;
      }
      std::vector<std::vector<Token>> args(1);
      size_t k = i + 2;
      int nest = 0;
      for (;; ++k) {
        if (k >= in.size()) fail(t, "unterminated call of macro " + t.text);
        if (is_punct(in[k], "(")) ++nest;
        if (is_punct(in[k], ")")) {
          if (nest == 0) break;
          --nest;
        }
        // Only commas outside nested parentheses separate arguments: F((a,b),c) has two.
        if (nest == 0 && is_punct(in[k], ","))
          args.emplace_back();
        else
          args.back().push_back(in[k]);
      }
      // F() is parsed as one empty argument; for a macro without parameters that means none.
      if (m.params.empty() && args.size() == 1 && args[0].empty()) args.clear();
      if (args.size() != m.params.size())
        fail(t, "macro " + t.text + " takes " + std::to_string(m.params.size()) + " arguments");
      for (const Token& b : m.body) {
        size_t p = 0;
        while (p < m.params.size() && !(b.kind == TokKind::Ident && b.text == m.params[p])) ++p;
        if (p < m.params.size()) {
          // Arguments are expanded before the macro's own name becomes active, so nested calls
          // work: with F(x) defined as x+1, F(F(1)) gives 1+1+1.
          std::vector<Token> arg = expand(args[p], active);
          body.insert(body.end(), arg.begin(), arg.end());
        } else {
          body.push_back(b);
        }
      }
      // k is at the closing parenthesis; the loop's increment steps past it.
      i = k;
    } else {
      body = m.body;
    }
    active.insert(t.text);
    std::vector<Token> result = expand(body, active);
    active.erase(t.text);
    // The result takes the position of the use, so errors point at the script line rather than at
    // the definition.
    for (Token& r : result) {
      r.file = t.file;
      r.line = t.line;
      out.push_back(std::move(r));
    }
  }
  return out;
}

void Preprocessor::emit(std::vector<Token> chunk) {
  std::set<std::string> active;
  for (Token& t : expand(chunk, active)) {
    // Strings are decoded after expansion, so one from a macro body follows the code page in force
    // where the macro is used.
    if (t.kind == TokKind::String) t.text = decode(t);
    m_out.push_back(std::move(t));
  }
}

// Resolves escapes and, under code page 65001, converts UTF-8 to CP1252. Escapes give final bytes
// that skip the conversion, so "\x80" is byte 0x80 under either code page.
std::string Preprocessor::decode(const Token& t) {
  const std::string& s = t.text;
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    if (c == '\\') {
      if (i + 1 >= s.size()) fail(t, "bad escape at the end of a string");
      char e = s[i + 1];
      i += 2;
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        case 'x': case 'X': {
          int v = 0, n = 0;
          // At most two digits are taken, so "\x41B" is "A" followed by "B".
          while (n < 2 && i < s.size() && isxdigit((unsigned char)s[i])) {
            v = v * 16 + (isdigit((unsigned char)s[i]) ? s[i] - '0' : (tolower((unsigned char)s[i]) - 'a' + 10));
            ++i, ++n;
          }
          if (n == 0) fail(t, "\\x without hex digits");
          out += char(v);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            int v = e - '0', n = 1;
            while (n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7') v = v * 8 + (s[i++] - '0'), ++n;
            // Three octal digits reach 511, so "\400" (256) is refused while "\377" (255) fits.
            if (v > 255) fail(t, "octal escape above 255");
            out += char(v);
          } else {
            fail(t, std::string("unknown escape \\") + e);
          }
      }
      continue;
    }
    if (c >= 0x80 && m_code_page == 65001) {
      int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
      // A length of 0 is a byte that cannot start a character. Checking the end here keeps the
      // loop below within the string.
      if (len == 0 || i + len > s.size()) fail(t, "invalid UTF-8 in a string");
      uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
      for (int k = 1; k < len; ++k) {
        unsigned char cc = s[i + k];
        if ((cc & 0xC0) != 0x80) fail(t, "invalid UTF-8 in a string");
        // Each continuation byte adds six bits: E2 82 AC starts with 2, then gives 0x82 and
        // 0x20AC, which becomes byte 0x80.
        cp = (cp << 6) | (cc & 0x3F);
      }
      int b = cp1252_of(cp);
      if (b < 0) fail(t, "character U+" + std::to_string(cp) + " has no CP1252 form");
      out += char(b);
      i += len;
      continue;
    }
    out += char(c);
    ++i;
  }
  return out;
}

// Evaluates the tokens from start on; line[0] is the # and line[1] the directive's name, used for
// error positions.
long long Preprocessor::eval_condition(std::vector<Token> line, size_t start) {
  const Token& at = line[1];
  // defined and __has_include first, before macros are expanded.
  std::vector<Token> pre;
  for (size_t k = start; k < line.size(); ++k) {
    const Token& t = line[k];
    // The operand must be read before expansion: with FOO defined as 1, "defined FOO" would
    // otherwise become "defined 1".
    if (t.kind == TokKind::Ident && (t.text == "defined" || t.text == "__has_include")) {
      bool paren = k + 1 < line.size() && is_punct(line[k + 1], "(");
      size_t n = k + (paren ? 2 : 1);
      bool value = false;
      if (t.text == "defined") {
        if (n >= line.size() || line[n].kind != TokKind::Ident) fail(at, "defined expects a name");
        value = m_macros.count(line[n].text) != 0;
      } else {
        if (!paren || n >= line.size()) fail(at, "__has_include expects (\"file\") or (<file>)");
        std::string name;
        bool angle = false;
        if (line[n].kind == TokKind::String) {
          name = line[n].text;
        } else if (is_punct(line[n], "<")) {
          angle = true;
          ++n;
          while (n < line.size() && !is_punct(line[n], ">")) name += line[n++].text;
        }
        if (n >= line.size()) fail(at, "__has_include expects (\"file\") or (<file>)");
        value = !resolve_include(name, angle, size_t(line[0].file)).empty();
      }
      if (paren) {
        ++n;
        if (n >= line.size() || !is_punct(line[n], ")")) fail(at, "missing ) after " + t.text);
      }
      Token v = t;
      v.kind = TokKind::Number;
      v.text = value ? "1" : "0";
      pre.push_back(v);
      // n is at the last token used, the name or the closing parenthesis.
      k = n;
      continue;
    }
    pre.push_back(t);
  }
  std::set<std::string> active;
  std::vector<Token> toks = expand(pre, active);
  size_t p = 0;
  auto peek = [&](const char* op) { return p < toks.size() && is_punct(toks[p], op); };
  // Declared ahead of unary because the two call each other.
  std::function<long long(int)> binary;
  std::function<long long()> unary = [&]() -> long long {
    if (p >= toks.size()) fail(at, "incomplete #if expression");
    const Token& t = toks[p];
    if (is_punct(t, "(")) {
      ++p;
      long long v = binary(0);
      if (!peek(")")) fail(at, "missing ) in #if expression");
      ++p;
      return v;
    }
    if (is_punct(t, "!")) return ++p, !unary();
    if (is_punct(t, "~")) return ++p, ~unary();
    if (is_punct(t, "-")) return ++p, -unary();
    if (is_punct(t, "+")) return ++p, unary();
    if (t.kind == TokKind::Number) {
      auto v = parse_number(t.text);
      if (!v) fail(at, "bad number " + t.text + " in #if");
      ++p;
      return (long long)v->value;
    }
    if (t.kind == TokKind::Ident) return ++p, 0;  // an undefined name is 0
    fail(at, "unexpected " + t.text + " in #if expression");
  };
  struct Op { const char* text; int prec; };
  static const Op k_ops[] = {{"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6},
                             {"<", 7}, {">", 7}, {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8},
                             {"+", 9}, {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
  // Precedence climbing: reads an operand, then takes operators that bind tighter than min_prec.
  binary = [&](int min_prec) -> long long {
    long long lhs = unary();
    for (;;) {
      // The conditional binds loosest, so it is taken only at level 0, that is, for a whole
      // expression or a parenthesised one.
      if (peek("?") && min_prec == 0) {
        ++p;
        long long a = binary(0);
        if (!peek(":")) fail(at, "missing : in #if expression");
        ++p;
        long long b = binary(0);
        lhs = lhs ? a : b;
        continue;
      }
      const Op* op = nullptr;
      // The strict comparison groups equal operators from the left: in 10-4-3 the right side of
      // the first minus stops at 4, giving 6 and then 3.
      for (const Op& o : k_ops)
        if (peek(o.text) && o.prec > min_prec) op = &o;
      if (!op) return lhs;
      ++p;
      long long rhs = binary(op->prec);
      std::string o = op->text;
      if ((o == "/" || o == "%") && rhs == 0) fail(at, "division by zero in #if");
      // Shift counts are masked to 0-63, the range defined for a 64-bit value.
      lhs = o == "||" ? (lhs || rhs) : o == "&&" ? (lhs && rhs) : o == "|" ? (lhs | rhs)
          : o == "^" ? (lhs ^ rhs) : o == "&" ? (lhs & rhs) : o == "==" ? (lhs == rhs)
          : o == "!=" ? (lhs != rhs) : o == "<" ? (lhs < rhs) : o == ">" ? (lhs > rhs)
          : o == "<=" ? (lhs <= rhs) : o == ">=" ? (lhs >= rhs) : o == "<<" ? (lhs << (rhs & 63))
          : o == ">>" ? (lhs >> (rhs & 63)) : o == "+" ? (lhs + rhs) : o == "-" ? (lhs - rhs)
          : o == "*" ? (lhs * rhs) : o == "/" ? (lhs / rhs) : (lhs % rhs);
    }
  };
  if (toks.empty()) fail(at, "#" + line[1].text + " without an expression");
  long long v = binary(0);
  // Catches leftovers such as the second number in "#if 1 2".
  if (p != toks.size()) fail(at, "unexpected " + toks[p].text + " in #if expression");
  return v;
}

}  // namespace rc
