add_library(editor_core
  ${CMAKE_CURRENT_LIST_DIR}/program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canvas_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transformations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon_transforms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_generator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_confirmation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recovery.cpp
)
target_include_directories(editor_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(editor_core PUBLIC toolkit iconfile)

if(TARGET platform_sdl)
  add_executable(tesserak ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  target_link_libraries(tesserak PRIVATE editor_core platform_sdl)
  install(TARGETS tesserak RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
