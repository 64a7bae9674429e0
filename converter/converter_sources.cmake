add_library(converter_core
  ${CMAKE_CURRENT_LIST_DIR}/converter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ico_decoder.cpp
)
target_include_directories(converter_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(converter_core PUBLIC iconfile codepage)

add_executable(ico2tes ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(ico2tes PRIVATE converter_core)
# Linked against libc alone: the C++ runtime is built in, which spares the
# dynamic loader most of its work at every start, and only what is used of it
# is kept.
if(NOT TESSERAK_SANITIZE)
  target_link_options(ico2tes PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
endif()
install(TARGETS ico2tes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
