# The drawing tools' per-event work outside the window: path previews, polygon clicks, path commands.
if(TARGET editor_tools AND TARGET editor_document_testing)
  add_executable(draw_bench ${CMAKE_CURRENT_LIST_DIR}/draw_bench.cpp)
  target_link_libraries(draw_bench PRIVATE editor_tools editor_document_testing)
endif()
