# Platform drawing: hatch fills of many small shapes through the plug-ins' drawing table, synthetic and
# through the four plug-ins of the hatch folder.
if(TARGET platform_ui AND TARGET editor_technology AND benchmark_FOUND)
  add_executable(hatch_fill_bench ${CMAKE_CURRENT_LIST_DIR}/hatch_fill_bench.cpp)
  target_link_libraries(hatch_fill_bench PRIVATE platform_ui editor_technology benchmark::benchmark)
  target_compile_definitions(hatch_fill_bench PRIVATE SUITE_HATCH_DIR="${SUITE_HATCH_DIR}")
  get_property(hatch_plugins GLOBAL PROPERTY SUITE_HATCH_PLUGINS)
  if(hatch_plugins)
    add_dependencies(hatch_fill_bench ${hatch_plugins})
  endif()
endif()
