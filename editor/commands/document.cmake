# The command groups that run on the project and the cell document (project, cells, creation, edit).
add_library(editor_document_commands
  ${CMAKE_CURRENT_LIST_DIR}/create_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stretch_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operation_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modify_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/find_script_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instance_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/macros.cpp
  ${CMAKE_CURRENT_LIST_DIR}/undo_bracket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/option_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_option_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preference_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_reference.cpp
  ${CMAKE_BINARY_DIR}/generated/command_reference_text.cpp)
# The command reference is compiled into the program.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/generated/command_reference_text.cpp
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_LIST_DIR}/data/command_reference.txt
    -DOUTPUT=${CMAKE_BINARY_DIR}/generated/command_reference_text.cpp -DNAME=kCommandReferenceText
    -P ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/data/command_reference.txt ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake)
target_link_libraries(editor_document_commands PUBLIC editor_commands editor_document)
