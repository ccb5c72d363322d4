# Layout object core: the object header and its virtual operations, slot arrays, rectangle relations,
# placements, rectangles, polygons and the clipboard archive.
list(APPEND DATABASE_SOURCES
  db_services.cpp archive.cpp obj.cpp object_pool.cpp transform.cpp rect_relations.cpp box.cpp boundary.cpp)
list(APPEND DATABASE_TESTS
  tests/obj_test.cpp tests/object_pool_test.cpp tests/item_array_test.cpp tests/rect_relations_test.cpp tests/transform_test.cpp
  tests/box_test.cpp tests/boundary_test.cpp)
