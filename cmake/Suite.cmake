# suite_test(<library-target> SOURCES <files...> [LIBS <targets...>])
# Builds <library-target>_tests from the module's tests/ folder and registers each GoogleTest case with
# ctest, labelled with the library's target name. Tests run headless with a private profile store.
function(suite_test lib)
  cmake_parse_arguments(ST "" "" "SOURCES;LIBS" ${ARGN})
  set(exe ${lib}_tests)
  add_executable(${exe} ${ST_SOURCES})
  target_link_libraries(${exe} PRIVATE ${lib} ${ST_LIBS} platform_base_testing GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_compile_definitions(${exe} PRIVATE
    SUITE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    SUITE_BUILD_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${lib} ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()
