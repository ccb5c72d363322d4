# The drawing tools and their geometry and command lines: snap-mode geometry, the polygon and path entries, the
# round shapes' outlines and the command text every drawing gesture ends in.
set(TOOLS_DRAW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/snap_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/draw_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polygon_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/round_shapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drawing_tool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rectangle_tool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polygon_tool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_tool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ellipse_tool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arc_tool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/draw_tools.cpp)
set(TOOLS_DRAW_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/draw_geometry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/draw_commands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/draw_entry_test.cpp)
set(TOOLS_DRAW_LIBS editor_commands editor_document editor_database geometry platform_base)
