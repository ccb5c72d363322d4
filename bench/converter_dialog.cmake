# The converter's dialog offscreen: a log flood through the dialog's run context against the headless
# one, the abort latency during a 10^6-box import, and the same import through the dialog and without.
if(TARGET converter_app)
  add_executable(converter_dialog_bench ${CMAKE_CURRENT_LIST_DIR}/converter_dialog_bench.cpp)
  target_link_libraries(converter_dialog_bench PRIVATE converter_app formats_testing)
endif()
