# CIF and DXF: 10^6 random boxes plus a small cell placed 1000 times, read and written in process; the
# linking of 10^6 collinear lines and a CIF of 50,000 cells and 500,000 calls.
if(TARGET converter_run)
  add_executable(cif_dxf_bench ${CMAKE_CURRENT_LIST_DIR}/cif_dxf_bench.cpp)
  target_link_libraries(cif_dxf_bench PRIVATE converter_run)
endif()
