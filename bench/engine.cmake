# The verification engine's foundation: run log lines, cell and layer look-ups, record pools, transforms
# and a windowless pradexpro run on the demo.
if(TARGET engine_rules AND TARGET pradexpro)
  add_executable(engine_base_bench ${CMAKE_CURRENT_LIST_DIR}/engine_base_bench.cpp)
  target_link_libraries(engine_base_bench PRIVATE engine_rules)
  target_compile_definitions(engine_base_bench PRIVATE
    PRADEXPRO_PATH="$<TARGET_FILE:pradexpro>" DEMO_PROJECT="${CMAKE_BINARY_DIR}/demo/demo.prj")
  add_dependencies(engine_base_bench pradexpro)
endif()
# The checker's layer booleans on box files against KLayout and the geometry library's engine.
if(TARGET edgetool AND TARGET geom_bench)
  add_executable(edge_bool_bench ${CMAKE_CURRENT_LIST_DIR}/edge_bool_bench.cpp)
  target_link_libraries(edge_bool_bench PRIVATE formats platform_base)
  target_compile_definitions(edge_bool_bench PRIVATE
    EDGETOOL_PATH="$<TARGET_FILE:edgetool>" GEOM_BENCH_PATH="$<TARGET_FILE:geom_bench>"
    KLAYOUT_BOOL_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/klayout_bool.py")
  add_dependencies(edge_bool_bench edgetool geom_bench)
endif()
# The checker's DATA IN and expansion on generated layouts against KLayout's flatten and merge.
if(TARGET engine_layers)
  add_executable(expand_bench ${CMAKE_CURRENT_LIST_DIR}/expand_bench.cpp)
  target_link_libraries(expand_bench PRIVATE engine_layers formats platform_base ${CMAKE_DL_LIBS})
  target_compile_definitions(expand_bench PRIVATE
    KLAYOUT_EXPAND_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/klayout_expand.py")
endif()
# The design rule checks on box files (KLayout's side: klayout_drc.py).
if(TARGET engine_checks)
  add_executable(drc_check_bench ${CMAKE_CURRENT_LIST_DIR}/drc_check_bench.cpp)
  target_link_libraries(drc_check_bench PRIVATE engine_checks)
  # The result files of a run (KLayout's side of RESULT.GDS: kl_write_gds.py).
  add_executable(result_bench ${CMAKE_CURRENT_LIST_DIR}/result_bench.cpp)
  target_link_libraries(result_bench PRIVATE engine_checks)
  target_compile_definitions(result_bench PRIVATE KL_WRITE_GDS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/kl_write_gds.py")
endif()
# The checker's derived-layer operations on box files against KLayout's Region operations.
if(TARGET edgetool)
  add_executable(layer_ops_bench ${CMAKE_CURRENT_LIST_DIR}/layer_ops_bench.cpp)
  target_link_libraries(layer_ops_bench PRIVATE formats platform_base)
  target_compile_definitions(layer_ops_bench PRIVATE
    EDGETOOL_PATH="$<TARGET_FILE:edgetool>" KLAYOUT_LAYER_OPS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/klayout_layer_ops.py")
  add_dependencies(layer_ops_bench edgetool)
endif()
# Nets of the scmos inverter arrays through netlist_dump, FLAT and HIER, against KLayout's LayoutToNetlist.
if(TARGET netlist_dump AND TARGET scmos_generate)
  add_executable(net_bench ${CMAKE_CURRENT_LIST_DIR}/net_bench.cpp)
  target_compile_definitions(net_bench PRIVATE
    NETLIST_DUMP_PATH="$<TARGET_FILE:netlist_dump>" SCMOS_GENERATE_PATH="$<TARGET_FILE:scmos_generate>"
    KL_NETS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/kl_nets.py")
  add_dependencies(net_bench netlist_dump scmos_generate)
endif()
# Device extraction of inverter arrays through netlist_dump, against KLayout's LayoutToNetlist.
if(TARGET netlist_dump AND TARGET brenmopro)
  add_executable(device_bench ${CMAKE_CURRENT_LIST_DIR}/device_bench.cpp)
  target_link_libraries(device_bench PRIVATE formats platform_base)
  target_compile_definitions(device_bench PRIVATE
    NETLIST_DUMP_PATH="$<TARGET_FILE:netlist_dump>" KL_DEVICES_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/kl_devices.py"
    BRENMOPRO_PATH="$<TARGET_FILE:brenmopro>")
  add_dependencies(device_bench netlist_dump brenmopro)
endif()
# The extractor brenmopro on the scmos inverter arrays, FLAT with and without shapes and HIER, against Magic.
if(TARGET brenmopro AND TARGET scmos_generate)
  add_executable(extract_bench ${CMAKE_CURRENT_LIST_DIR}/extract_bench.cpp)
  target_compile_definitions(extract_bench PRIVATE
    BRENMOPRO_PATH="$<TARGET_FILE:brenmopro>" SCMOS_GENERATE_PATH="$<TARGET_FILE:scmos_generate>")
  add_dependencies(extract_bench brenmopro scmos_generate)
endif()
