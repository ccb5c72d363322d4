# The command window's logic and its history.
list(APPEND COMMANDS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/command_history.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_window.cpp)
list(APPEND COMMANDS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/command_window_test.cpp)
