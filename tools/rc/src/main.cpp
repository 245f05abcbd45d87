// vokrc: compiles one resource script into the C++ source of a module's resource table.
//
//   vokrc [-I dir]... [-D name[=value]]... -o out.cpp [--depfile out.d] [--table out.bin] script.rc
//
// Errors go to stderr as "file:line: message"; the exit status is then 1 and no output is left.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "compiler.h"
#include "table.h"

namespace {

// Writes a temporary file beside the target and renames it over the target, which is thus replaced
// in one step rather than written in place. The inner block closes the stream before the rename.
bool write_file(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

int usage() {
  std::cerr << "usage: vokrc [-I dir]... [-D name[=value]]... -o out.cpp [--depfile out.d] "
               "[--table out.bin] script.rc\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  rc::PreprocessOptions options;
  std::string output, depfile, table_out, script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and advances i past it; false means the
    // command line ended first.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "-I" || a == "-D") {
      if (!value(v)) return usage();
    } else if (a.size() > 2 && (a.rfind("-I", 0) == 0 || a.rfind("-D", 0) == 0)) {
      // Splits the joined form, so "-Iinc" continues below exactly as "-I" with the value "inc".
      v = a.substr(2);
      a = a.substr(0, 2);
    }
    if (a == "-I") {
      options.include_dirs.push_back(v);
    } else if (a == "-D") {
      size_t eq = v.find('=');
      // Without "=", eq is npos and substr(0, eq) takes the whole name; the empty value then
      // becomes 1 in the preprocessor.
      options.defines.push_back({v.substr(0, eq), eq == std::string::npos ? "" : v.substr(eq + 1)});
    } else if (a == "-o") {
      if (!value(output)) return usage();
    } else if (a == "--depfile") {
      if (!value(depfile)) return usage();
    } else if (a == "--table") {
      if (!value(table_out)) return usage();
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else if (script.empty()) {
      script = a;
    } else {
      return usage();
    }
  }
  if (script.empty() || output.empty()) return usage();

  try {
    rc::CompileOutput compiled = rc::compile(script, options);
    // Everything is compiled and packed in memory before the first file is written.
    std::vector<uint8_t> table = rc::pack_table(compiled.resources);
    std::string name = std::filesystem::path(script).filename().string();
    bool ok = write_file(output, rc::table_source(table, name));
    if (ok && !table_out.empty()) ok = write_file(table_out, std::string(table.begin(), table.end()));
    if (ok && !depfile.empty()) ok = write_file(depfile, rc::depfile_text(output, compiled.dependencies));
    if (!ok) {
      std::cerr << "vokrc: cannot write the output\n";
      // Also removes an output left by an earlier run, so a build cannot take it for the result of
      // this one.
      std::remove(output.c_str());
      return 1;
    }
  } catch (const rc::CompileError& e) {
    // CompileError is caught before its base std::exception, which would lose the file and line.
    std::cerr << e.to_string() << "\n";
    std::remove(output.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::cerr << script << ": " << e.what() << "\n";
    std::remove(output.c_str());
    return 1;
  }
  return 0;
}
