# The editor's side of a large check result: read, filter, list, steps and the overlay's repaint, with
# KLayout's report database load as the peer.
if(TARGET editor_verification AND TARGET bench_project)
  add_executable(verification_bench ${CMAKE_CURRENT_LIST_DIR}/verification_bench.cpp)
  target_link_libraries(verification_bench PRIVATE editor_verification editor_frame_app bench_project)
  target_include_directories(verification_bench PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(verification_bench PRIVATE KL_RDB_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/kl_rdb_load.py")
endif()
