# The mouse tools in the editor's window offscreen on the shared big project: point snaps, cross-hair
# moves, pan steps, box zooms and rectangle moves with gravity, selection (with KLayout's select_from in
# its own run), drags and the editing tools.
if(TARGET editor_tools_testing AND TARGET bench_project)
  add_executable(tool_bench ${CMAKE_CURRENT_LIST_DIR}/tool_bench.cpp)
  target_link_libraries(tool_bench PRIVATE editor_tools_testing bench_project)
  target_compile_definitions(tool_bench PRIVATE KL_MAKE_GDS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/kl_make_gds.py"
    KL_SELECT_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/kl_select.py")
endif()

# The parameter dialogs' live previews in the window offscreen: the first Preview, each field change to
# the repainted window, Cancel, over 10^4 rectangles, polygons and paths.
if(TARGET editor_tools_testing AND TARGET editor_dialogs)
  add_executable(preview_bench ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cpp)
  target_link_libraries(preview_bench PRIVATE editor_tools_testing editor_dialogs editor_technology)
endif()

# The find and selection dialogs offscreen over a cell of 10^6 objects and a project of 10^5 cells: Find
# Next to the last label, Show All of 10^5 labels, the Enhanced Select lists.
if(TARGET editor_tools_testing AND TARGET editor_dialogs AND TARGET bench_project)
  add_executable(find_bench ${CMAKE_CURRENT_LIST_DIR}/find_bench.cpp)
  target_link_libraries(find_bench PRIVATE editor_tools_testing editor_dialogs bench_project)
endif()
