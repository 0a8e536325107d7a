include(${CMAKE_CURRENT_LIST_DIR}/IncludeCheck.cmake)
tp_include_check_target()

# Folders are layers.  tp_layer(TARGET FOLDER LINKS ...) makes the static
# library of one folder and gives it, and whoever links it, an include root
# that holds that folder alone (a link in the build tree), so that
# "folder/file.h" resolves for the folder itself and for the layers it
# links, and an include of a layer above does not compile.  What include
# roots cannot hold (a quoted "../other/file.h" beside the including file,
# a private header of a layer) the include check refuses
# (cmake/IncludeCheck.cmake); every layer is compiled after it.
function(tp_layer target folder)
  cmake_parse_arguments(LAYER "" "" "LINKS;SOURCES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  if(NOT LAYER_SOURCES)
    file(GLOB LAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  add_library(${target} STATIC ${LAYER_SOURCES})
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${LAYER_LINKS})
  add_dependencies(${target} tp_include_check)
endfunction()
