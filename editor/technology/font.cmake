# The stroke font and the text-to-path conversion.
list(APPEND TECHNOLOGY_SOURCES ${CMAKE_CURRENT_LIST_DIR}/vector_font.cpp ${CMAKE_CURRENT_LIST_DIR}/stroke_text.cpp)
list(APPEND TECHNOLOGY_LIBS editor_database)
list(APPEND TECHNOLOGY_TESTS ${CMAKE_CURRENT_LIST_DIR}/tests/vector_font_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/stroke_text_test.cpp)
