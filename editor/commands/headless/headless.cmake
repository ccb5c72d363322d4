# The headless host, the recording handlers and the command_console driver.
add_library(editor_commands_headless
  ${CMAKE_CURRENT_LIST_DIR}/headless_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headless_levels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tech_layer_names.cpp)
target_link_libraries(editor_commands_headless PUBLIC editor_commands editor_technology editor_document_commands
  editor_document_testing editor_verification_results editor_frame_settings)
add_executable(command_console ${CMAKE_CURRENT_LIST_DIR}/console_main.cpp)
target_link_libraries(command_console PRIVATE editor_commands_headless)
if(TARGET wscript)
  add_dependencies(command_console wscript)
endif()
list(APPEND COMMANDS_TESTS ${CMAKE_CURRENT_LIST_DIR}/../tests/console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/document_commands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/option_layer_commands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/automation_test.cpp)
list(APPEND COMMANDS_TEST_LIBS editor_commands_headless)
# The geometry commands against KLayout (label interop; each case skips without /usr/bin/klayout).
if(TARGET GTest::gtest)
  add_executable(editor_geometry_interop_tests ${CMAKE_CURRENT_LIST_DIR}/../tests/geometry_interop_test.cpp)
  target_link_libraries(editor_geometry_interop_tests PRIVATE editor_commands_headless platform_base_testing
                        GTest::gtest GTest::gtest_main)
  set_target_properties(editor_geometry_interop_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_dependencies(editor_geometry_interop_tests demo_generate)
  suite_path_definitions(editor_geometry_interop_tests DEMO_GENERATE="$<TARGET_FILE:demo_generate>")
  gtest_discover_tests(editor_geometry_interop_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS interop
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
