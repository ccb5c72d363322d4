# Rule language: vocabulary and the statement builders.
if(TARGET engine_rules)
  add_executable(rule_vocab_bench ${CMAKE_CURRENT_LIST_DIR}/rule_vocab_bench.cpp)
  target_link_libraries(rule_vocab_bench PRIVATE engine_rules)
endif()
if(TARGET engine_rules)
  add_executable(rule_deck_bench ${CMAKE_CURRENT_LIST_DIR}/rule_deck_bench.cpp)
  target_link_libraries(rule_deck_bench PRIVATE engine_rules)
endif()
