# pelmor_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib... [PRELOAD shared-library-target])
# One GoogleTest executable per library's tests folder, registered test by test with CTest. With
# PRELOAD its tests run with that library loaded first (LD_PRELOAD), ahead of the sanitizer's
# runtime, which is told not to mind.
function(pelmor_add_test)
  if(NOT PELMOR_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME;PRELOAD" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests may use anything: every header by its path from the repository root.
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Tests find the fonts of the assets folder (testing/fonts.hpp).
  target_compile_definitions(${ARG_NAME} PRIVATE PELMOR_ASSETS_DIR="${PELMOR_ASSETS_DIR}")
  add_dependencies(${ARG_NAME} pelmor_assets)
  set(properties TIMEOUT 300)
  if(ARG_PRELOAD)
    add_dependencies(${ARG_NAME} ${ARG_PRELOAD})
    list(APPEND properties ENVIRONMENT "LD_PRELOAD=$<TARGET_FILE:${ARG_PRELOAD}>"
         ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::verify_asan_link_order=0")
  endif()
  gtest_discover_tests(${ARG_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
