# Helpers shared by every component's CMakeLists: modules, programs and tests.
#
# vok_add_module(<target> FILE <SYSTEMNAME.DLL> SOURCES <src...> [EXPORTS <file.exports>]
#                [RC <script.rc>] [RC_INCLUDES <dir...>] [LIBS <lib...>])
#   An ELF shared object named exactly FILE (TESSARY.DLL, KESTRIN.DRV) in ${VOK_BIN_DIR}, linked with
#   libvokwin, carrying its module image: the export table, its compiled resources (RC) and its
#   LibMain and WEP. The image registers itself with the platform when the object initialises.
#   RC compiles the script through vok_target_resources (cmake/VokResources.cmake); the image then
#   refers to the target's vok_resource_image.
#
# vok_add_program(<target> FILE <NAME.EXE> SOURCES <src...> [EXPORTS <file.exports>]
#                 [RC <script.rc>] [RC_INCLUDES <dir...>] [LIBS <lib...>])
#   An executable named exactly FILE in ${VOK_BIN_DIR} whose process entry is the platform's: it
#   calls the program's WinMain around its start-up table (VOK_STARTUP_TABLE, win/kernel_module.h).
#
# The export table file, one entry a line ('#' or ';' starts a comment to the end of the line):
#   LIBMAIN <symbol>                 the entry run at the first load, int (HINSTANCE, WORD, WORD, LPSTR)
#   WEP <symbol>                     the exit routine, int (int); without it, the export named WEP
#   <ordinal> <name> [DATA] [= <symbol>]
#                                    an export of a function (or, with DATA, a variable); the symbol is
#                                    the name unless given; symbols have C linkage.
# Ordinals are 1-65535, each used once; names are unique.

include_guard(GLOBAL)

# vok_add_tests(<name> <sources...> LIBS <libs...>)
# One GoogleTest executable per component, discovered by CTest.
function(vok_add_tests name)
  if(NOT VOK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VOK_BIN_DIR=${VOK_BIN_DIR};VOK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# Reads an export table file into the generated source's declarations and entries.
function(_vok_parse_exports file out_decls out_entries out_count out_libmain out_wep)
  file(READ ${file} text)
  string(REPLACE ";" "#" text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(_vok_syms "")
  set(decls "")
  set(entries "")
  set(count 0)
  set(libmain "nullptr")
  set(wep "nullptr")
  set(declared "")
  set(ordinals "")
  set(names "")
  set(lineno 0)
  foreach(line IN LISTS lines)
    math(EXPR lineno "${lineno} + 1")
    string(REGEX REPLACE "[#;].*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^(LIBMAIN|WEP)[ \t]+([A-Za-z_][A-Za-z0-9_]*)$")
      set(sym ${CMAKE_MATCH_2})
      if(CMAKE_MATCH_1 STREQUAL "LIBMAIN")
        set(libmain "&${sym}")
        set(proto "int ${sym}(HINSTANCE, WORD, WORD, LPSTR)")
      else()
        set(wep "&${sym}")
        set(proto "int ${sym}(int)")
      endif()
      list(APPEND declared ${sym})
      string(APPEND decls "${proto};\n")
    elseif(line MATCHES "^([0-9]+)[ \t]+([A-Za-z_][A-Za-z0-9_]*)([ \t]+DATA)?([ \t]*=[ \t]*([A-Za-z_][A-Za-z0-9_]*))?$")
      set(ordinal ${CMAKE_MATCH_1})
      set(name ${CMAKE_MATCH_2})
      set(is_data 0)
      if(CMAKE_MATCH_3)
        set(is_data 1)
      endif()
      set(sym ${name})
      if(CMAKE_MATCH_5)
        set(sym ${CMAKE_MATCH_5})
      endif()
      if(ordinal LESS 1 OR ordinal GREATER 65535)
        message(FATAL_ERROR "${file}:${lineno}: ordinal ${ordinal} out of range 1-65535")
      endif()
      if(ordinal IN_LIST ordinals)
        message(FATAL_ERROR "${file}:${lineno}: ordinal ${ordinal} used twice")
      endif()
      if(name IN_LIST names)
        message(FATAL_ERROR "${file}:${lineno}: name ${name} used twice")
      endif()
      list(APPEND ordinals ${ordinal})
      list(APPEND names ${name})
      string(APPEND entries "    {${ordinal}, \"${name}\", (void*)&${sym}, ${is_data}},\n")
      math(EXPR count "${count} + 1")
      set(_vok_kind_${sym} ${is_data})
      if(name STREQUAL "WEP" AND NOT is_data)
        set(_vok_wep_sym ${sym})
      endif()
      list(APPEND _vok_syms ${sym})
    else()
      message(FATAL_ERROR "${file}:${lineno}: not an export line: ${line}")
    endif()
  endforeach()
  # An export named WEP is the exit routine when none is named, as Windows finds it.
  if(wep STREQUAL "nullptr" AND DEFINED _vok_wep_sym)
    set(wep "&${_vok_wep_sym}")
    list(APPEND declared ${_vok_wep_sym})
    string(APPEND decls "int ${_vok_wep_sym}(int);\n")
  endif()
  # Symbols only exported are declared by kind; only their address is taken.
  foreach(sym IN LISTS _vok_syms)
    if(NOT sym IN_LIST declared)
      list(APPEND declared ${sym})
      if(_vok_kind_${sym})
        string(APPEND decls "extern char ${sym};\n")
      else()
        string(APPEND decls "void ${sym}();\n")
      endif()
    endif()
  endforeach()
  set(${out_decls} "${decls}" PARENT_SCOPE)
  set(${out_entries} "${entries}" PARENT_SCOPE)
  set(${out_count} ${count} PARENT_SCOPE)
  set(${out_libmain} "${libmain}" PARENT_SCOPE)
  set(${out_wep} "${wep}" PARENT_SCOPE)
endfunction()

# Writes the module image source of a target and adds it to the target.
function(_vok_module_image target file exports register)
  string(REGEX REPLACE "\\.[^.]*$" "" module_name "${file}")
  string(TOUPPER "${module_name}" module_name)
  set(decls "")
  set(entries "")
  set(count 0)
  set(libmain "nullptr")
  set(wep "nullptr")
  set(origin "no export table")
  if(exports)
    get_filename_component(exports "${exports}" ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${exports})
    _vok_parse_exports(${exports} decls entries count libmain wep)
    set(origin "${exports}")
  endif()
  if(count GREATER 0)
    set(table "const VokExport vok_exports[] = {\n${entries}};\n")
    set(table_ref "vok_exports")
  else()
    set(table "")
    set(table_ref "nullptr")
  endif()
  set(has_rc "$<BOOL:$<TARGET_PROPERTY:${target},VOK_HAS_RESOURCES>>")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_module_image.cpp)
  file(GENERATE OUTPUT ${out} CONTENT "// Generated by vok_add_module from ${origin}: the module image of ${file}.
#include \"winplat/module_image.h\"

extern \"C\" {
${decls}$<${has_rc}:__attribute__((visibility(\"hidden\"))) extern const VokResourceImage vok_resource_image;
>}

namespace {

${table}const VokModuleImage vok_image = {
    VOK_MODULE_IMAGE_MAGIC, \"${module_name}\", ${table_ref}, ${count},
    $<IF:${has_rc},&vok_resource_image,nullptr>, ${libmain}, ${wep}};

__attribute__((constructor(101))) void vok_register_image() { ${register}(&vok_image); }
__attribute__((destructor(101))) void vok_unregister_image() { vok_unregister_module_image(&vok_image); }

}  // namespace
")
  target_sources(${target} PRIVATE ${out})
endfunction()

function(_vok_module_resources target)
  cmake_parse_arguments(R "" "RC" "RC_INCLUDES;RC_DEFINES" ${ARGN})
  if(NOT R_RC)
    return()
  endif()
  if(COMMAND vok_target_resources)
    vok_target_resources(${target} ${R_RC} INCLUDES ${R_RC_INCLUDES} DEFINES ${R_RC_DEFINES})
  else()
    message(WARNING "${target}: no resource compiler in this tree; ${R_RC} not compiled")
  endif()
endfunction()

function(vok_add_module target)
  cmake_parse_arguments(M "" "FILE;EXPORTS;RC" "SOURCES;LIBS;RC_INCLUDES" ${ARGN})
  if(NOT M_FILE)
    message(FATAL_ERROR "vok_add_module(${target}): FILE is required")
  endif()
  add_library(${target} SHARED ${M_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${M_FILE}
    LIBRARY_OUTPUT_DIRECTORY ${VOK_BIN_DIR})
  target_link_libraries(${target} PUBLIC vokwin PRIVATE ${M_LIBS})
  _vok_module_resources(${target} RC "${M_RC}" RC_INCLUDES ${M_RC_INCLUDES})
  _vok_module_image(${target} ${M_FILE} "${M_EXPORTS}" vok_register_module_image)
endfunction()

function(vok_add_program target)
  cmake_parse_arguments(P "" "FILE;EXPORTS;RC" "SOURCES;LIBS;RC_INCLUDES;RC_DEFINES" ${ARGN})
  if(NOT P_FILE)
    message(FATAL_ERROR "vok_add_program(${target}): FILE is required")
  endif()
  add_executable(${target} ${P_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${P_FILE} SUFFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${VOK_BIN_DIR})
  target_link_libraries(${target} PRIVATE vokwin_main vokwin ${P_LIBS})
  _vok_module_resources(${target} RC "${P_RC}" RC_INCLUDES ${P_RC_INCLUDES}
                        RC_DEFINES ${P_RC_DEFINES})
  _vok_module_image(${target} ${P_FILE} "${P_EXPORTS}" vok_register_program_image)
endfunction()
