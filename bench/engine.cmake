# The verification engine's foundation: run log lines, cell and layer look-ups, record pools, transforms
# and a windowless pradexpro run on the demo.
if(TARGET engine_rules AND TARGET pradexpro)
  add_executable(engine_base_bench ${CMAKE_CURRENT_LIST_DIR}/engine_base_bench.cpp)
  target_link_libraries(engine_base_bench PRIVATE engine_rules)
  target_compile_definitions(engine_base_bench PRIVATE
    PRADEXPRO_PATH="$<TARGET_FILE:pradexpro>" DEMO_PROJECT="${CMAKE_BINARY_DIR}/demo/demo.prj")
  add_dependencies(engine_base_bench pradexpro)
endif()
