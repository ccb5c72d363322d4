# Stroke text: turning label text into paths.
if(TARGET editor_technology)
  add_executable(stroke_text_bench ${CMAKE_CURRENT_LIST_DIR}/stroke_text_bench.cpp)
  target_link_libraries(stroke_text_bench PRIVATE editor_technology)
endif()
