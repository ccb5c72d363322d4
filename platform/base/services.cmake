# Files, profile store, processes, threads and the other system services of the platform layer.
list(APPEND BASE_SOURCES
  paths.cpp names.cpp files.cpp file_sync.cpp file_batch.cpp atomic_write.cpp file_io.cpp lock_file.cpp profile.cpp install.cpp
  process.cpp threads.cpp dynamic_library.cpp clock.cpp memory_status.cpp disk_space.cpp large_memory.cpp small_blocks.cpp scratch_memory.cpp mapped_file.cpp command_line.cpp run_log.cpp
  abort_flag.cpp random.cpp display.cpp file_times.cpp file_digest.cpp)
list(APPEND BASE_TESTS
  tests/paths_test.cpp tests/files_test.cpp tests/file_batch_test.cpp tests/file_io_test.cpp tests/lock_file_test.cpp
  tests/profile_test.cpp tests/install_test.cpp tests/process_test.cpp tests/threads_test.cpp
  tests/dynamic_library_test.cpp tests/clock_test.cpp tests/abort_flag_test.cpp tests/large_memory_test.cpp tests/small_blocks_test.cpp tests/scratch_memory_test.cpp
  tests/mapped_file_test.cpp tests/file_digest_test.cpp)

# Programs and libraries the tests start or load.
add_executable(platform_base_test_helper tests/test_helper_main.cpp)
target_link_libraries(platform_base_test_helper PRIVATE platform_base)
set_target_properties(platform_base_test_helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
add_library(platform_base_test_plugin MODULE tests/test_plugin.cpp)
add_library(platform_base_test_plugin_unresolved MODULE tests/test_plugin_unresolved.cpp)
set_target_properties(platform_base_test_plugin platform_base_test_plugin_unresolved PROPERTIES
  PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")

# The test target is made after this file is read; attach the helpers to it once it exists.
function(platform_base_attach_test_helpers)
  add_dependencies(platform_base_tests platform_base_test_helper platform_base_test_plugin
    platform_base_test_plugin_unresolved)
  suite_path_definitions(platform_base_tests
    BASE_TEST_HELPER="$<TARGET_FILE:platform_base_test_helper>"
    BASE_TEST_PLUGIN="$<TARGET_FILE:platform_base_test_plugin>"
    BASE_TEST_PLUGIN_UNRESOLVED="$<TARGET_FILE:platform_base_test_plugin_unresolved>")
endfunction()
cmake_language(DEFER CALL platform_base_attach_test_helpers)
