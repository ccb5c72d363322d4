# Paths and their outline, labels, circles, ellipses and pins.
list(APPEND DATABASE_SOURCES path.cpp path_outline.cpp path_trace.cpp label.cpp circle.cpp ellipse.cpp pin.cpp)
list(APPEND DATABASE_TESTS
  tests/path_test.cpp tests/path_trace_test.cpp tests/label_test.cpp tests/circle_test.cpp tests/ellipse_test.cpp tests/pin_test.cpp)
