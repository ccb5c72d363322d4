# GDSII: streams of 10^6 boxes written with the codec, imported and exported by tolvanepro (normal and
# hierarchy mode), read and written in process, and the same files through KLayout when it is installed.
if(TARGET converter_run AND TARGET tolvanepro)
  add_executable(gds_bench ${CMAKE_CURRENT_LIST_DIR}/gds_bench.cpp)
  target_link_libraries(gds_bench PRIVATE converter_run)
  target_compile_definitions(gds_bench PRIVATE
    TOLVANEPRO_PATH="$<TARGET_FILE:tolvanepro>"
    KLAYOUT_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/gds_klayout.py"
    DEMO_TECH="${CMAKE_BINARY_DIR}/demo/demo.tec")
  add_dependencies(gds_bench tolvanepro)
endif()
