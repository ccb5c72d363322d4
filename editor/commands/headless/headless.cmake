# The headless host, the recording handlers and the command_console driver.
add_library(editor_commands_headless
  ${CMAKE_CURRENT_LIST_DIR}/headless_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tech_layer_names.cpp)
target_link_libraries(editor_commands_headless PUBLIC editor_commands editor_technology editor_document_commands
  editor_document_testing editor_verification_results editor_frame_settings)
add_executable(command_console ${CMAKE_CURRENT_LIST_DIR}/console_main.cpp)
target_link_libraries(command_console PRIVATE editor_commands_headless)
list(APPEND COMMANDS_TESTS ${CMAKE_CURRENT_LIST_DIR}/../tests/console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/document_commands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/option_layer_commands_test.cpp)
list(APPEND COMMANDS_TEST_LIBS editor_commands_headless)
