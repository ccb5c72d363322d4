# The technology editor's window offscreen on a technology of 256 layers and 254 stipples.
if(TARGET technology_editor_window)
  add_executable(tech_editor_bench ${CMAKE_CURRENT_LIST_DIR}/tech_editor_bench.cpp)
  target_link_libraries(tech_editor_bench PRIVATE technology_editor_window)
endif()
