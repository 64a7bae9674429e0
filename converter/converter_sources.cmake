add_library(converter_core
  ${CMAKE_CURRENT_LIST_DIR}/converter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ico_decoder.cpp
)
target_include_directories(converter_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(converter_core PUBLIC iconfile codepage)

add_executable(ico2tes ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(ico2tes PRIVATE converter_core)
# A static program starts in a fraction of the time the dynamic loader takes.
include(CheckLinkerFlag)
check_linker_flag(CXX -static TESSERAK_LINKS_STATIC)
if(TESSERAK_LINKS_STATIC AND NOT TESSERAK_SANITIZE)
  target_link_options(ico2tes PRIVATE -static)
endif()
install(TARGETS ico2tes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
