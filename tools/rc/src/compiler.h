// The resource compiler: a script in, its resources in the Windows 3.x forms out.
//
// Statements: name DIALOG, MENU, ACCELERATORS, RCDATA, BITMAP, CURSOR, ICON and STRINGTABLE, with
// the classic memory options (PRELOAD, MOVEABLE, DISCARDABLE, ...) accepted and ignored. A name is
// an id (a constant expression, 1-65535) or a word or string kept upper-cased. Expressions take
// numbers, | & + - * / ~ and parentheses; styles also take NOT to clear bits.
#pragma once

#include <string>
#include <vector>

#include "preprocessor.h"
#include "resource.h"

namespace rc {

struct CompileOutput {
  std::vector<Resource> resources;     // in script order; string blocks last, by block id
  std::vector<std::string> dependencies;  // every file read, the script first
};

// Throws CompileError ("file:line: message") at the first fault.
CompileOutput compile(const std::string& script_path, const PreprocessOptions& options);

}  // namespace rc
