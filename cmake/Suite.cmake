# suite_test(<library-target> SOURCES <files...> [LIBS <targets...>])
# Builds <library-target>_tests from the module's tests/ folder and registers each GoogleTest case with
# ctest, labelled with the library's target name. Tests run headless with a private profile store.
# In the sanitizer build the leak suppressions of cmake/lsan.supp apply (system libraries only), and an
# undefined-behaviour report ends its test with a stack.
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
    PROPERTIES LABELS ${lib})
  # The environment goes on in a script of its own that runs after discovery: passed through the
  # discovery's PROPERTIES, a list of several variables would be split into properties of their own.
  set(env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  if(SUITE_SANITIZER_TEST_ENV)
    string(APPEND env ";${SUITE_SANITIZER_TEST_ENV}")
  endif()
  set(env_script "${CMAKE_CURRENT_BINARY_DIR}/${exe}_environment.cmake")
  file(WRITE "${env_script}"
    "if(${exe}_TESTS)\n  set_tests_properties(\${${exe}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_script}")
endfunction()

# suite_fuzz_target(<name> NAMESPACE <ns> SOURCES <files...> [LIBS <targets...>])
# With -DSUITE_FUZZ=ON and clang: a libFuzzer binary build/fuzz/<name>_fuzzer around <ns>::FuzzOne, the
# entry point that the module's ctest case also drives. Without the option nothing is built.
function(suite_fuzz_target name)
  cmake_parse_arguments(SF "" "NAMESPACE" "SOURCES;LIBS" ${ARGN})
  if(NOT SUITE_FUZZ)
    return()
  endif()
  set(exe ${name}_fuzzer)
  add_executable(${exe} ${CMAKE_SOURCE_DIR}/platform/base/testing/libfuzzer_main.cpp ${SF_SOURCES})
  target_link_libraries(${exe} PRIVATE ${SF_LIBS} platform_base_testing)
  target_compile_definitions(${exe} PRIVATE SUITE_FUZZ_NAMESPACE=${SF_NAMESPACE}
    SUITE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  target_compile_options(${exe} PRIVATE -fsanitize=fuzzer)
  target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
endfunction()
