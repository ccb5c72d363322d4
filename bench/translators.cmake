# The two translators: a project rewritten for release 3000 against the codec's own read and write,
# a large Cadence technology and display file pair, and the parser's stack limit.
if(TARGET translators_release AND TARGET translators_technology)
  add_executable(translator_bench ${CMAKE_CURRENT_LIST_DIR}/translator_bench.cpp)
  target_link_libraries(translator_bench PRIVATE translators_release translators_technology)
endif()
