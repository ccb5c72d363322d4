# The cell journal and its replay.
list(APPEND COMMANDS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/journal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/journal_codes.cpp)
list(APPEND COMMANDS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/journal_test.cpp)
