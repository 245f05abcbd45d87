// Raw tokens of a script or an included header. The lexer is permissive, because included C
// headers hold declarations the compiler skips: any other character becomes a one-character
// punctuator, and only the parser decides what is wrong.
#pragma once

#include <string>
#include <vector>

namespace rc {

enum class TokKind { End, Newline, Ident, Number, String, Punct, HeaderName };

struct Token {
  TokKind kind = TokKind::End;
  // Ident: the name; Number: its text ("0x50000000L"); String: the body between the quotes with
  // escapes not yet decoded; Punct: the operator; HeaderName: the path of an #include.
  std::string text;
  bool angle = false;  // HeaderName written as <...>
  bool bol = false;    // first token of its line
  bool space = false;  // blank or comment right before it
  int file = -1;       // index into the preprocessor's file list
  int line = 0;
};

// Splits one file into tokens, ending with End. Comments and line continuations vanish; every line
// end gives a Newline. Throws CompileError for an unterminated string or comment.
std::vector<Token> lex(const std::string& bytes, int file, const std::string& file_name);

}  // namespace rc
