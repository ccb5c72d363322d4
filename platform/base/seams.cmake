# Painter and prompts seams, their test doubles and the hatch drawing table's host side.
list(APPEND BASE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_pixel_collector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern16.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prompts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording_painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording_command_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripted_prompts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hatch_draw_host.cpp)
list(APPEND BASE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/painter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/prompts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/recording_painter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/hatch_draw_host_test.cpp)
