# The rule language: vocabulary, option readers, the name, layer and device tables and the records the
# statements of a deck end in. Included by this folder's CMakeLists.txt, which adds these lists to
# engine_rules and its tests.
set(RULE_LANGUAGE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/rule_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rule_tokenizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rule_keywords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rule_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rule_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rule_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/check_groups.cpp
)
# The listing code of the rule_dump driver, shared with the golden tests.
set(RULE_LANGUAGE_DUMP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/rule_dump_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/rule_build_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/rule_deck_parse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testing/recording_operations.cpp
)
set(RULE_LANGUAGE_TESTS
  ${RULE_LANGUAGE_DUMP_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/tests/rule_tokenizer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/rule_keywords_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/rule_options_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/rule_tables_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/device_tables_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/rule_operations_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/rule_dump_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/rule_fuzz_test.cpp
)

# The test driver: built with the tests, not installed.
macro(add_rule_dump_driver)
  add_executable(rule_dump ${CMAKE_CURRENT_LIST_DIR}/tests/rule_dump.cpp ${RULE_LANGUAGE_DUMP_SOURCES})
  target_link_libraries(rule_dump PRIVATE engine_rules)
  set_target_properties(rule_dump PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
endmacro()
