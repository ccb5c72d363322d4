# Cell storage: writing, reading and querying a large cell.
get_property(database_cells GLOBAL PROPERTY SUITE_DATABASE_CELLS)
if(database_cells)
  add_executable(cell_bench ${CMAKE_CURRENT_LIST_DIR}/cell_bench.cpp)
  target_link_libraries(cell_bench PRIVATE editor_database)
endif()
