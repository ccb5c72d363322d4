# The main window's records from the other programs (in use, technology saved, rename over 2,000 cell
# files) and the opening of its option sheets.
if(TARGET editor_frame_app AND TARGET editor_frame_dialogs_options)
  add_executable(frame_record_bench ${CMAKE_CURRENT_LIST_DIR}/frame_record_bench.cpp)
  target_link_libraries(frame_record_bench PRIVATE editor_frame_app editor_frame_dialogs_options)
  target_compile_definitions(frame_record_bench PRIVATE SUITE_BUILD_DIR="${CMAKE_BINARY_DIR}")
endif()
