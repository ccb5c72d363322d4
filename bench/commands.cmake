# The command language: dispatch of generated command lines, journal writing and replay.
if(TARGET editor_commands_headless)
  add_executable(command_bench ${CMAKE_CURRENT_LIST_DIR}/command_bench.cpp)
  target_link_libraries(command_bench PRIVATE editor_commands_headless)
  target_compile_definitions(command_bench PRIVATE DEMO_DIR="${CMAKE_BINARY_DIR}/demo"
                             WSCRIPT="$<TARGET_FILE:wscript>")
  add_dependencies(command_bench wscript)
endif()
# The cell document: creation commands, Undo and Redo.
if(TARGET editor_commands_headless)
  add_executable(document_bench ${CMAKE_CURRENT_LIST_DIR}/document_bench.cpp)
  target_link_libraries(document_bench PRIVATE editor_commands_headless)
  target_compile_definitions(document_bench PRIVATE DEMO_DIR="${CMAKE_BINARY_DIR}/demo"
                             KL_UNDO_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/kl_undo.py")
endif()
# The cell document's editing: the commands on the shared big project (selection, moves, grid fitting,
# attributes, delete, path flattening, copy and paste, each with its Undo), the selection modifiers,
# stretches, measurements and flattening.
if(TARGET editor_commands_headless AND TARGET bench_project)
  add_executable(edit_bench ${CMAKE_CURRENT_LIST_DIR}/edit_bench.cpp)
  target_link_libraries(edit_bench PRIVATE editor_commands_headless bench_project formats)
  target_compile_definitions(edit_bench PRIVATE KLAYOUT_FLATTEN_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/klayout_flatten.py"
                             KLAYOUT_EDIT_COMMANDS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/klayout_edit_commands.py")
endif()
# The geometry commands on whole layers and cells (layer and cell booleans, the cuts, rotations,
# reflections, cut and move, repeats, conversions), each with its Undo, against KLayout's Region.
if(TARGET editor_commands_headless AND TARGET bench_project)
  add_executable(geometry_commands_bench ${CMAKE_CURRENT_LIST_DIR}/geometry_commands_bench.cpp)
  target_link_libraries(geometry_commands_bench PRIVATE editor_commands_headless bench_project formats)
  target_compile_definitions(geometry_commands_bench PRIVATE
                             KLAYOUT_GEOMETRY_COMMANDS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/klayout_geometry_commands.py")
  # The selection's booleans, sizes, slices, hole chopping and vertex clean-ups, against KLayout's Region.
  add_executable(selection_booleans_bench ${CMAKE_CURRENT_LIST_DIR}/selection_booleans_bench.cpp)
  target_link_libraries(selection_booleans_bench PRIVATE editor_commands_headless bench_project formats)
  target_compile_definitions(selection_booleans_bench PRIVATE
                             KLAYOUT_SELECTION_BOOLEANS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/klayout_selection_booleans.py")
endif()
