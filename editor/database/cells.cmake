# Cells on disk: quad-trees, cells, the cell file, instances, the undo chain and the project.
list(APPEND DATABASE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/quad_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instance_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_cell_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/undo_chain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/group_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_selection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_graph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_side_readers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hierarchy_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_in_place.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view_detail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swap_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/old_cells.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_seams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_backup.cpp)
list(APPEND DATABASE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/quad_tree_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/cell_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/cell_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/instance_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/view_operations_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/undo_chain_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/project_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/cell_side_readers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/hierarchy_cache_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/cell_reader_fuzz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/reader_fuzz_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/cell_selection_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/cell_links_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/swap_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/old_cells_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/project_operations_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/project_memory_test.cpp)
list(APPEND DATABASE_LIBS formats)
set_property(GLOBAL PROPERTY SUITE_DATABASE_CELLS ON)
