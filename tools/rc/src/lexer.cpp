/*
 * Splits the bytes of one file into tokens in a single forward pass. Each turn of the loop
 * recognises one thing at the current position, either skips it or pushes a token, and moves past
 * it. Small pieces of state carry over between turns: whether a line has just begun, whether a
 * blank came before, and how far an #include has been recognised. The order of the tests matters,
 * since comments and header names must be seen before their first character is taken as an
 * operator.
 */
#include "lexer.h"

#include <cstring>

#include "diag.h"

namespace rc {

namespace {

bool ident_start(unsigned char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ident_char(unsigned char c) { return ident_start(c) || (c >= '0' && c <= '9'); }

}  // namespace

std::vector<Token> lex(const std::string& s, int file, const std::string& file_name) {
  std::vector<Token> out;
  size_t i = 0;
  int line = 1;
  bool bol = true;
  // Set after "#" at the start of a line, then "include": the next thing is a header name.
  int directive_state = 0;
  bool space = false;

  // Gives the pending bol and space marks to this token and clears them, so they describe only the
  // first token after a line start or a blank.
  auto push = [&](TokKind kind, std::string text, int at_line) {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    t.bol = bol;
    t.space = space;
    t.file = file;
    t.line = at_line;
    bol = false;
    space = false;
    out.push_back(std::move(t));
  };

  while (i < s.size()) {
    unsigned char c = s[i];
    // A continued line yields no Newline token, so a directive can span several lines, yet the
    // line count still advances to keep error positions right.
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\n' || (s[i + 1] == '\r' && i + 2 < s.size() && s[i + 2] == '\n'))) {
      i += s[i + 1] == '\n' ? 2 : 3;
      ++line;
      continue;
    }
    if (c == '\n') {
      Token t;
      t.kind = TokKind::Newline;
      t.file = file;
      t.line = line;
      out.push_back(t);
      ++line;
      ++i;
      bol = true;
      space = false;
      directive_state = 0;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == 0x1A) {
      space = true;
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      space = true;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      int start = line;
      size_t end = s.find("*/", i + 2);
      if (end == std::string::npos) throw CompileError({file_name, start}, "unterminated comment");
      // Newlines inside the comment are counted but give no tokens, so a directive goes on after a
      // comment that spans lines.
      for (size_t k = i; k < end; ++k)
        if (s[k] == '\n') ++line;
      i = end + 2;
      space = true;
      continue;
    }
    // Only state 2, right after # and include, reads a path raw; elsewhere "<" is an operator and
    // a quote starts a string with escapes.
    if (directive_state == 2 && (c == '"' || c == '<')) {
      char close = c == '"' ? '"' : '>';
      size_t end = s.find(close, i + 1);
      size_t eol = s.find('\n', i + 1);
      if (end == std::string::npos || (eol != std::string::npos && end > eol))
        throw CompileError({file_name, line}, "unterminated file name in #include");
      push(TokKind::HeaderName, s.substr(i + 1, end - i - 1), line);
      out.back().angle = c == '<';
      i = end + 1;
      directive_state = 0;
      continue;
    }
    if (c == '"') {
      // The body is kept raw; "" stands for one quote, as in resource scripts.
      size_t k = i + 1;
      std::string body;
      for (;;) {
        if (k >= s.size() || s[k] == '\n') throw CompileError({file_name, line}, "unterminated string");
        if (s[k] == '\\' && k + 1 < s.size()) {
          if (s[k + 1] == '\n') { k += 2; ++line; continue; }
          body += s[k];
          body += s[k + 1];
          k += 2;
          continue;
        }
        if (s[k] == '"') {
          if (k + 1 < s.size() && s[k + 1] == '"') {
            // Stored as an escaped quote, so that decoding the escapes later gives one quote:
            // "a""b" becomes a"b.
            body += "\\\"";
            k += 2;
            continue;
          }
          break;
        }
        body += s[k++];
      }
      push(TokKind::String, body, line);
      i = k + 1;
      directive_state = 0;
      continue;
    }
    if (c == '\'') {
      // A character constant becomes its number.
      size_t k = i + 1;
      int value = -1;
      if (k < s.size() && s[k] == '\\' && k + 1 < s.size()) {
        char e = s[k + 1];
        value = e == 'n' ? 10 : e == 't' ? 9 : e == 'r' ? 13 : e == '0' ? 0 : (unsigned char)e;
        k += 2;
      } else if (k < s.size()) {
        value = (unsigned char)s[k];
        ++k;
      }
      // With no closing quote this is a lone punctuator, and scanning resumes right behind it. An
      // apostrophe in skipped header text is thus no error, while 'A' gives the number 65.
      if (k >= s.size() || s[k] != '\'') {
        push(TokKind::Punct, "'", line);
        ++i;
        continue;
      }
      push(TokKind::Number, std::to_string(value), line);
      i = k + 1;
      continue;
    }
    if (c >= '0' && c <= '9') {
      size_t k = i;
      while (k < s.size() && (ident_char(s[k]) || s[k] == '.')) ++k;
      push(TokKind::Number, s.substr(i, k - i), line);
      i = k;
      directive_state = 0;
      continue;
    }
    if (ident_start(c)) {
      size_t k = i;
      while (k < s.size() && ident_char(s[k])) ++k;
      std::string name = s.substr(i, k - i);
      bool was_bol_hash = directive_state == 1;
      push(TokKind::Ident, name, line);
      directive_state = (was_bol_hash && name == "include") ? 2 : 0;
      i = k;
      continue;
    }
    static const char* const k_two[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "##", "::"};
    std::string op(1, char(c));
    for (const char* two : k_two)
      if (i + 1 < s.size() && s[i] == two[0] && s[i + 1] == two[1]) op = two;
    // Has to be read before push, which clears bol.
    bool hash_at_bol = c == '#' && bol;
    push(TokKind::Punct, op, line);
    directive_state = hash_at_bol ? 1 : 0;
    i += op.size();
  }
  Token end;
  end.kind = TokKind::End;
  end.file = file;
  end.line = line;
  out.push_back(end);
  return out;
}

}  // namespace rc
