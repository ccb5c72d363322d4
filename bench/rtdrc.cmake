# The real-time check while drawing: latency from an edit to the paint that shows its errors, on cells of
# 10^4 to 10^6 boxes in the editor's main frame offscreen, with KLayout's whole-cell check as the peer.
if(TARGET editor_verification AND TARGET editor_tools_frame)
  add_executable(rtdrc_bench ${CMAKE_CURRENT_LIST_DIR}/rtdrc_bench.cpp)
  target_link_libraries(rtdrc_bench PRIVATE editor_verification editor_tools_frame)
  target_include_directories(rtdrc_bench PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(rtdrc_bench PRIVATE KL_RTDRC_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/kl_rtdrc.py"
                                                 RTDRC_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
endif()
