# Test-only hatch plug-ins, each variant in the folder the tests load from: a good one and one with the
# same identifier (the first by name wins), one of an old interface, one missing an export.
set(TECH_TEST_HATCH_DIR "${CMAKE_BINARY_DIR}/tests/technology_hatches")
function(tech_test_hatch name)
  cmake_parse_arguments(TH "" "" "DEFINES" ${ARGN})
  add_library(${name} MODULE ${CMAKE_CURRENT_LIST_DIR}/test_hatch_plugin.c)
  target_link_libraries(${name} PRIVATE hatches_common)
  target_compile_definitions(${name} PRIVATE ${TH_DEFINES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} C_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY "${TECH_TEST_HATCH_DIR}")
  add_dependencies(editor_technology_tests ${name})
endfunction()
if(TARGET editor_technology_tests)
  tech_test_hatch(a_testhatch)
  tech_test_hatch(b_testhatch_twin DEFINES TEST_HATCH_VERSION=774)
  tech_test_hatch(c_oldhatch DEFINES TEST_HATCH_ID="Oldhatch" TEST_HATCH_VERSION=772)
  tech_test_hatch(d_brokenhatch DEFINES TEST_HATCH_ID="Brokenhatch" TEST_HATCH_OMIT_RESET=1)
  suite_path_definitions(editor_technology_tests TECH_TEST_HATCH_DIR="${TECH_TEST_HATCH_DIR}")
endif()
