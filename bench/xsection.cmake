# Cross-sections: the gathering under a cut line, the openings, the simulation and the visible regions of
# every page, on a cell of about 10^4 objects along the line.
if(TARGET editor_verification_xsection)
  add_executable(xsection_bench ${CMAKE_CURRENT_LIST_DIR}/xsection_bench.cpp)
  target_link_libraries(xsection_bench PRIVATE editor_verification_xsection)
  target_include_directories(xsection_bench PRIVATE ${CMAKE_SOURCE_DIR})
endif()
