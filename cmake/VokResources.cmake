# vok_target_resources(<target> <script.rc> [INCLUDES <dirs>...] [DEFINES <name[=value]>...])
#
# Compiles a resource script with tools/rc at build time into a C++ source defining the target's
# vok_resource_image, adds that source to the target and sets the target property
# VOK_HAS_RESOURCES. The script finds its #include files in its own folder, then in INCLUDES, then
# in the platform's headers (windows.h for style names). The compiler writes a depfile, so a change
# to the script, an included header or a bitmap, icon or cursor file recompiles it.
set(_VOK_RESOURCES_PLATFORM_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/../platform/win/include)

function(vok_target_resources target script)
  cmake_parse_arguments(R "" "" "INCLUDES;DEFINES" ${ARGN})
  if(R_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vok_target_resources: unexpected arguments ${R_UNPARSED_ARGUMENTS}")
  endif()
  get_property(_done TARGET ${target} PROPERTY VOK_HAS_RESOURCES)
  if(_done)
    message(FATAL_ERROR "vok_target_resources: ${target} already has a resource script")
  endif()
  get_filename_component(_script ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(_name ${_script} NAME_WE)
  get_filename_component(_platform_include ${_VOK_RESOURCES_PLATFORM_INCLUDE} ABSOLUTE)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${target}_rc/${_name}_resources.cpp)
  set(_args)
  foreach(_d IN LISTS R_INCLUDES)
    get_filename_component(_d ${_d} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _args -I ${_d})
  endforeach()
  list(APPEND _args -I ${_platform_include})
  foreach(_d IN LISTS R_DEFINES)
    list(APPEND _args -D ${_d})
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target}_rc)
  add_custom_command(
    OUTPUT ${_out}
    COMMAND vokrc ${_args} -o ${_out} --depfile ${_out}.d ${_script}
    DEPENDS vokrc ${_script}
    DEPFILE ${_out}.d
    COMMENT "Compiling resources ${_name}.rc for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${_out})
  set_source_files_properties(${_out} PROPERTIES INCLUDE_DIRECTORIES ${_platform_include})
  set_target_properties(${target} PROPERTIES VOK_HAS_RESOURCES ON)
endfunction()
