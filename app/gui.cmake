# The windows: Qt 6 Widgets.  Included by app/CMakeLists.txt when the
# windows are built; TP_GUI_SOURCES holds every window source of app/ and ui/.
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)

# The document codec has no Qt in it, so it can be tested and fuzzed alone.
set(TP_DOCUMENT_CODEC_SOURCE ${CMAKE_SOURCE_DIR}/ui/document_codec.cpp)
list(REMOVE_ITEM TP_GUI_SOURCES ${TP_DOCUMENT_CODEC_SOURCE} ${CMAKE_CURRENT_SOURCE_DIR}/windows_placeholder.cpp)
add_library(tpdoccodec STATIC ${TP_DOCUMENT_CODEC_SOURCE})
target_link_libraries(tpdoccodec PUBLIC tpcore)

# Window code in a library of its own, shared by the program and the
# window tests.
add_library(tpgui STATIC ${TP_GUI_SOURCES})
set_target_properties(tpgui PROPERTIES AUTOMOC ON)
target_link_libraries(tpgui PUBLIC tpapp tpdoccodec Qt6::Widgets Qt6::PrintSupport)

add_executable(transformacja main.cpp)
target_link_libraries(transformacja PRIVATE tpgui)
