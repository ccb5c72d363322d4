# Boolean engine benchmark and its random box generator.
if(TARGET geometry)
  add_executable(geom_bench ${CMAKE_CURRENT_SOURCE_DIR}/geom_bench.cpp)
  target_link_libraries(geom_bench PRIVATE geometry)
  add_executable(geom_boxes ${CMAKE_CURRENT_SOURCE_DIR}/geom_boxes.cpp)
endif()
