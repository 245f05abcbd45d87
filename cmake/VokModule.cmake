# Helpers shared by every component's CMakeLists.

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
