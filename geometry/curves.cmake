# Curve point lists: ellipse polygons, label text offsets, interpolated path curves.
list(APPEND GEOMETRY_SOURCES curve_points.cpp)
list(APPEND GEOMETRY_TESTS tests/curve_points_test.cpp)
