# Layout objects: creating a cell's worth of rectangles in one item array.
if(TARGET editor_database)
  add_executable(box_bench ${CMAKE_CURRENT_LIST_DIR}/box_bench.cpp)
  target_link_libraries(box_bench PRIVATE editor_database)
endif()
