# Platform drawing: hatch fills of many small shapes through the plug-ins' drawing table.
if(TARGET platform_ui AND benchmark_FOUND)
  add_executable(hatch_fill_bench ${CMAKE_CURRENT_LIST_DIR}/hatch_fill_bench.cpp)
  target_link_libraries(hatch_fill_bench PRIVATE platform_ui benchmark::benchmark)
endif()
