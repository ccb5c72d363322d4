# The stipple editor program's window offscreen on a list of 254 stipples bound to the hatch plug-ins.
if(TARGET stipple_editor)
  add_executable(stipple_editor_bench ${CMAKE_CURRENT_LIST_DIR}/stipple_editor_bench.cpp)
  target_link_libraries(stipple_editor_bench PRIVATE stipple_editor)
endif()
