# Cross-sections: the gathering under a cut line, the openings, the simulation and the visible regions of
# every page, on a cell of about 10^4 objects along the line; and the viewer's paint offscreen.
if(TARGET editor_verification_xsection)
  add_executable(xsection_bench ${CMAKE_CURRENT_LIST_DIR}/xsection_bench.cpp)
  target_link_libraries(xsection_bench PRIVATE editor_verification_xsection)
  target_include_directories(xsection_bench PRIVATE ${CMAKE_SOURCE_DIR})
  # The viewer's paint, offscreen, where the Qt side is built.
  if(TARGET editor_verification)
    target_link_libraries(xsection_bench PRIVATE editor_verification platform_ui)
    target_compile_definitions(xsection_bench PRIVATE XSECTION_BENCH_VIEWER)
  endif()
endif()
