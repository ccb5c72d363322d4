# Cell storage: writing, reading and querying a large cell.
get_property(database_cells GLOBAL PROPERTY SUITE_DATABASE_CELLS)
if(database_cells)
  # The shared big project: a 4-layer technology and the big cell of big_cell.h.
  add_library(bench_project STATIC ${CMAKE_CURRENT_LIST_DIR}/bench_project.cpp)
  target_include_directories(bench_project PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(bench_project PUBLIC editor_database editor_technology)
  add_executable(cell_bench ${CMAKE_CURRENT_LIST_DIR}/cell_bench.cpp)
  target_link_libraries(cell_bench PRIVATE editor_database)
endif()

# Swapping a large cell out to its image and back.
if(database_cells)
  add_executable(swap_bench ${CMAKE_CURRENT_LIST_DIR}/swap_bench.cpp)
  target_link_libraries(swap_bench PRIVATE editor_database)
endif()

# Opening a project of many CELL lines: the cell list and its name index.
if(database_cells)
  add_executable(project_open_bench ${CMAKE_CURRENT_LIST_DIR}/project_open_bench.cpp)
  target_link_libraries(project_open_bench PRIVATE editor_database)
endif()

# The converter's core: its cell database, path outlines and chopping.
if(TARGET converter_core)
  add_executable(converter_core_bench ${CMAKE_CURRENT_LIST_DIR}/converter_core_bench.cpp)
  target_link_libraries(converter_core_bench PRIVATE converter_core)
endif()

# The cell_bench cell written and read through the converter's model against the editor's, in one run.
if(database_cells AND TARGET converter_core)
  add_executable(converter_cell_bench ${CMAKE_CURRENT_LIST_DIR}/converter_cell_bench.cpp)
  target_link_libraries(converter_cell_bench PRIVATE converter_core editor_database)
endif()
