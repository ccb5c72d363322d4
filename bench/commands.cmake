# The command language: dispatch of generated command lines, journal writing and replay.
if(TARGET editor_commands_headless)
  add_executable(command_bench ${CMAKE_CURRENT_LIST_DIR}/command_bench.cpp)
  target_link_libraries(command_bench PRIVATE editor_commands_headless)
endif()
