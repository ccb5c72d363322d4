# Hierarchy: opening a deep shared hierarchy with and without its cache; selecting and deleting a million
# objects.
get_property(database_cells GLOBAL PROPERTY SUITE_DATABASE_CELLS)
if(database_cells)
  add_executable(hierarchy_bench ${CMAKE_CURRENT_LIST_DIR}/hierarchy_bench.cpp)
  target_link_libraries(hierarchy_bench PRIVATE editor_database)
  add_executable(selection_bench ${CMAKE_CURRENT_LIST_DIR}/selection_bench.cpp)
  target_link_libraries(selection_bench PRIVATE editor_database)
endif()
