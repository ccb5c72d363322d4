# The scan-line boolean engine and its companions.
set(BOOLEAN_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/bool_edge_list.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/bool_event_heap.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/boolean_engine.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/boolean_ops.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/polygon_builder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/rectangle_cluster.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/radix_sort.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/polygon_sizer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/polygon_checker.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/layer_edge_classifier.cpp
)
# Results must not depend on whether the compiler fuses multiply-adds.
set_source_files_properties(${BOOLEAN_SOURCES} PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
list(APPEND GEOMETRY_SOURCES ${BOOLEAN_SOURCES})
list(APPEND GEOMETRY_TESTS
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/boolean_engine_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/polygon_builder_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/polygon_checker_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/polygon_sizer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/boolean_classifier_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/boolean_random_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/radix_sort_test.cpp
)
