// The preprocessor of resource scripts: #include (quoted: the including file's folder, then the
// include folders; <...>: the include folders), #define and #undef (object- and function-like
// macros, without # and ##), #if/#ifdef/#ifndef/#elif/#else/#endif with defined() and
// __has_include(), #pragma once, #pragma code_page(1252 | 65001), #error. RC_INVOKED is defined.
// Included C files (.h, .c and their C++ kin) contribute only their directives; every other line
// of them is skipped, so id headers shared with the program's code can be included as they stand.
// Strings come out decoded to CP1252 bytes: as they stand under code page 1252 (the default), from
// UTF-8 under 65001 (a character without a CP1252 form is an error).
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "diag.h"
#include "lexer.h"

namespace rc {

struct PreprocessOptions {
  std::vector<std::string> include_dirs;
  std::vector<std::pair<std::string, std::string>> defines;  // name, value ("" = 1)
};

class Preprocessor {
 public:
  explicit Preprocessor(PreprocessOptions options);

  // The script's tokens after directives and macro expansion, without Newline tokens, ending with
  // End. String tokens hold decoded bytes. Throws CompileError.
  std::vector<Token> run(const std::string& script_path);

  // A file a statement names (a bitmap, an icon): looked up from the folder of the file holding the
  // token, then in the include folders; recorded as a dependency. Throws CompileError when absent.
  std::string find_file(const std::string& name, const Token& at);

  SourcePos pos(const Token& t) const;
  // Every file read or named so far, the script first.
  const std::vector<std::string>& dependencies() const { return m_deps; }

 private:
  struct Macro {
    bool function = false;
    std::vector<std::string> params;
    std::vector<Token> body;
  };
  struct Cond {
    bool active;     // this branch is being processed
    bool taken;      // some branch of this group was taken
    bool parent_active;
    bool seen_else;
  };

  void process_file(const std::string& path, const Token* from, int depth);
  void directive(const std::vector<Token>& line, size_t file_index, std::vector<Cond>& conds,
                 int depth);
  void emit(std::vector<Token> chunk);
  std::vector<Token> expand(const std::vector<Token>& in, std::set<std::string>& active);
  long long eval_condition(std::vector<Token> line, size_t start);
  std::string resolve_include(const std::string& name, bool angle, size_t from_file);
  std::string decode(const Token& t);
  [[noreturn]] void fail(const Token& at, const std::string& message) const;

  PreprocessOptions m_options;
  std::vector<std::string> m_files;  // by token file index
  std::vector<std::string> m_deps;
  std::set<std::string> m_once;
  std::map<std::string, Macro> m_macros;
  std::vector<Token> m_out;
  int m_code_page = 1252;
};

}  // namespace rc
