# The technology model, its files (".tec", colour map, stipple list) and the hatch module host.
list(APPEND TECHNOLOGY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tech_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tec_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tec_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stipple.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stipple_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stipple_line_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stipple_edit_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stipple_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hatch_module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hatch_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hatch_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tech_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer_palette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tech_editor_state.cpp)
list(APPEND TECHNOLOGY_LIBS hatches_common)
list(APPEND TECHNOLOGY_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/tech_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/tec_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/stipple_list_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/stipple_edit_list_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/hatch_host_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/reader_fuzz_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/tech_fuzz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/tec_options_test.cpp)
