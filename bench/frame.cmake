# The editor's window offscreen: start-up, the demo painted, view-area steps, buffer shifts, sink lines,
# the shared big project opened through the window.
if(TARGET editor_frame_app AND TARGET bench_project)
  add_executable(frame_bench ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp)
  target_link_libraries(frame_bench PRIVATE editor_frame_app bench_project)
  target_compile_definitions(frame_bench PRIVATE SUITE_BUILD_DIR="${CMAKE_BINARY_DIR}")
endif()

# The cell window's command table in the real frame: command states with 100,000 selected, the context
# menu, view levels over 40 levels, edit in place into the big cell.
if(TARGET editor_frame_app AND TARGET bench_project)
  add_executable(frame_command_bench ${CMAKE_CURRENT_LIST_DIR}/frame_command_bench.cpp)
  target_link_libraries(frame_command_bench PRIVATE editor_frame_app bench_project)
endif()

# The paint pipeline offscreen over the large cell: fit, zoomed, hatched, a pan strip, a stopped paint;
# printing, capture and the report dialogs' counts.
if(TARGET editor_frame_drawing AND TARGET editor_frame_dialogs)
  add_executable(paint_bench ${CMAKE_CURRENT_LIST_DIR}/paint_bench.cpp)
  target_link_libraries(paint_bench PRIVATE editor_frame_drawing editor_frame_dialogs platform_ui)
  target_include_directories(paint_bench PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(paint_bench PRIVATE SUITE_BUILD_DIR="${CMAKE_BINARY_DIR}"
    KL_MAKE_GDS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/kl_make_gds.py"
    KL_PAINT_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/kl_paint.py")
endif()

# The project and cell dialogs over 100,000 cells: list fills, the cell-name check, the hierarchy text,
# opening Import and Export.
if(TARGET editor_dialogs)
  add_executable(project_dialog_bench ${CMAKE_CURRENT_LIST_DIR}/project_dialog_bench.cpp)
  target_link_libraries(project_dialog_bench PRIVATE editor_dialogs platform_ui)
endif()

# The instance and hierarchy dialogs: the cell trees over 100,000 cells, the navigator's pick over
# 100,000 instances, the level map over 10,000 placed names.
if(TARGET editor_dialogs)
  add_executable(instance_dialog_bench ${CMAKE_CURRENT_LIST_DIR}/instance_dialog_bench.cpp)
  target_link_libraries(instance_dialog_bench PRIVATE editor_dialogs platform_ui)
endif()

# The layer dialogs over 100,000 cells and 256 layers: Delete by Layer's cell list, Layer Operation's lists.
if(TARGET editor_dialogs AND TARGET editor_commands_headless)
  add_executable(layer_dialog_bench ${CMAKE_CURRENT_LIST_DIR}/layer_dialog_bench.cpp)
  target_link_libraries(layer_dialog_bench PRIVATE editor_dialogs editor_commands_headless platform_ui)
endif()
