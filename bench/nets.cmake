# Net tracing over generated combs (flat and arrayed) and the reads of large shape files.
if(TARGET editor_verification_nets)
  add_executable(net_trace_bench ${CMAKE_CURRENT_LIST_DIR}/net_trace_bench.cpp)
  target_link_libraries(net_trace_bench PRIVATE editor_verification_nets)
  target_compile_definitions(net_trace_bench PRIVATE KL_TRACE_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/kl_trace.py")
endif()
