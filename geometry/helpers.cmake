# Planar, clipping, text, number and solver helpers (no database types).
list(APPEND GEOMETRY_SOURCES
  geo_types.cpp planar.cpp vector2d.cpp clip_rect.cpp geo_text.cpp angles.cpp linear_solver.cpp id_array.cpp
  path_edge_loop.cpp window_stretch.cpp
  file_dialog.cpp)
list(APPEND GEOMETRY_TESTS
  tests/planar_test.cpp tests/clip_rect_test.cpp tests/geo_text_test.cpp tests/angles_test.cpp
  tests/linear_solver_test.cpp tests/window_stretch_test.cpp)
