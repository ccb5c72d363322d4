# suite_path_definitions(<target> NAME="value"...)
# Defines each NAME only in those of the target's sources that mention it. The values are absolute paths
# of one checkout; set on the whole target they would change every source's compile line and defeat the
# compiler cache between checkouts. A source that starts to use one of the names needs a fresh cmake run.
function(suite_path_definitions target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(paths "")
  set(folders "")
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE path)
    if(EXISTS "${path}")
      list(APPEND paths "${path}")
      cmake_path(GET path PARENT_PATH folder)
      list(APPEND folders "${folder}")
    endif()
  endforeach()
  # A header beside the sources that uses a name could reach any of them: those names go everywhere.
  list(REMOVE_DUPLICATES folders)
  set(everywhere "")
  foreach(folder IN LISTS folders)
    file(GLOB headers "${folder}/*.h" "${folder}/*.hpp")
    foreach(header IN LISTS headers)
      file(READ "${header}" text)
      foreach(def IN LISTS ARGN)
        string(REGEX REPLACE "=.*" "" name "${def}")
        string(FIND "${text}" "${name}" at)
        if(NOT at EQUAL -1)
          list(APPEND everywhere "${name}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  foreach(path IN LISTS paths)
    file(READ "${path}" text)
    foreach(def IN LISTS ARGN)
      string(REGEX REPLACE "=.*" "" name "${def}")
      string(FIND "${text}" "${name}" at)
      if(NOT at EQUAL -1 OR name IN_LIST everywhere)
        set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS "${def}")
      endif()
    endforeach()
  endforeach()
endfunction()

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
  suite_path_definitions(${exe}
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
  target_compile_definitions(${exe} PRIVATE SUITE_FUZZ_NAMESPACE=${SF_NAMESPACE})
  suite_path_definitions(${exe} SUITE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  target_compile_options(${exe} PRIVATE -fsanitize=fuzzer)
  target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
endfunction()

# suite_no_display_test(<program>)
# A window program started without any display says in one line that it needs one (and exits), instead
# of Qt's abort.
function(suite_no_display_test program)
  add_test(NAME ${program}_without_display
           COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                   $<TARGET_FILE:${program}>)
  set_tests_properties(${program}_without_display PROPERTIES PASS_REGULAR_EXPRESSION "^${program}: .*needs a display"
                       LABELS ${program})
endfunction()
