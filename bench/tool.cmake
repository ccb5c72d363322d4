# The mouse tools in the editor's window offscreen on the shared big project: point snaps, cross-hair
# moves, pan steps, box zooms and rectangle moves with gravity.
if(TARGET editor_tools_testing AND TARGET bench_project)
  add_executable(tool_bench ${CMAKE_CURRENT_LIST_DIR}/tool_bench.cpp)
  target_link_libraries(tool_bench PRIVATE editor_tools_testing bench_project)
endif()
