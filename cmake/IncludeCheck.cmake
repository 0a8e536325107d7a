# The layer rules of the includes, checked over the sources:
#   - no include path with a ".." component: a folder reaches another
#     folder's headers only through that layer's include root, which it
#     has when it links the layer (cmake/Layers.cmake);
#   - no private header of a layer from outside the folders it allows:
#     vexfit's private headers (every header in vexfit/ itself; its public
#     ones are in vexfit/include/) belong to vexfit/ and to its own tests
#     and benchmarks of its internals (tests/vexfit/, bench/vexfit/,
#     bench/corrections/, which link vexfit_internal).
# Include roots alone do not hold these: a quoted include is looked for
# beside the including file first, so "../results/x.h" compiles anywhere.
#
# tp_check_includes(ROOT) checks the tree at ROOT and stops with the
# offending lines.  The build runs it at configure time and again whenever
# a source changes (the target tp_include_check, which every layer waits
# for), so a developer's own build refuses a bad include before compiling:
#   cmake -DTP_CHECK_ROOT=DIR [-DTP_CHECK_STAMP=FILE] -P cmake/IncludeCheck.cmake

# Folders whose sources are checked.
set(TP_CHECKED_FOLDERS vexfit text points fit results diagnosis apply run cli ui app tests bench)

# Layers with private headers: LAYER|GLOB of the private headers|folders
# allowed to include them (relative to the root, ;-separated in the last
# field as a comma list).
set(TP_PRIVATE_HEADERS "vexfit|vexfit/*.h|vexfit,tests/vexfit,bench/vexfit,bench/corrections")

function(tp_source_files root out)
  set(options "")
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(options CONFIGURE_DEPENDS)
  endif()
  set(patterns "")
  foreach(folder ${TP_CHECKED_FOLDERS})
    foreach(ext c cc cpp h hpp)
      list(APPEND patterns ${root}/${folder}/*.${ext})
    endforeach()
  endforeach()
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${options} ${patterns})
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(tp_check_includes root)
  tp_source_files(${root} files)
  # Private headers: their names (as included bare, through the layer's
  # own root) and their paths from the root.
  set(private_names "")
  set(private_paths "")
  set(private_owner "")
  foreach(entry ${TP_PRIVATE_HEADERS})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 layer)
    list(GET parts 1 glob)
    list(GET parts 2 allowed)
    file(GLOB headers LIST_DIRECTORIES false ${root}/${glob})
    foreach(h ${headers})
      file(RELATIVE_PATH rel ${root} ${h})
      get_filename_component(name ${h} NAME)
      list(APPEND private_names ${name})
      list(APPEND private_paths ${rel})
      list(APPEND private_owner "${layer}|${allowed}")
    endforeach()
  endforeach()

  set(errors "")
  foreach(f ${files})
    file(RELATIVE_PATH rel_file ${root} ${f})
    get_filename_component(dir ${f} DIRECTORY)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*" "\\1;\\2" m "${line}")
      list(GET m 0 quote)
      list(GET m 1 path)
      if(quote STREQUAL "<")
        set(close ">")
      else()
        set(close "\"")
      endif()
      if(path MATCHES "(^|/)\\.\\.(/|$)")
        string(APPEND errors "  ${rel_file}: #include ${quote}${path}${close}: a path through \"..\"; include the layer's header by its name (\"folder/file.h\") and link the layer\n")
        continue()
      endif()
      # A quoted include of a file beside the including one is that file.
      if(quote STREQUAL "\"" AND EXISTS ${dir}/${path})
        continue()
      endif()
      get_filename_component(name ${path} NAME)
      set(k -1)
      list(FIND private_paths ${path} k)
      if(k EQUAL -1 AND NOT path MATCHES "/")
        list(FIND private_names ${path} k)
      endif()
      if(k EQUAL -1)
        continue()
      endif()
      list(GET private_owner ${k} owner)
      string(REPLACE "|" ";" owner "${owner}")
      list(GET owner 0 layer)
      list(GET owner 1 allowed)
      string(REPLACE "," ";" allowed "${allowed}")
      set(inside FALSE)
      foreach(a ${allowed})
        if(rel_file MATCHES "^${a}/")
          set(inside TRUE)
        endif()
      endforeach()
      if(NOT inside)
        string(APPEND errors "  ${rel_file}: #include ${quote}${path}${close}: a private header of ${layer}; use its public interface (${layer}/include)\n")
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Includes that break the layers:\n${errors}")
  endif()
endfunction()

# In the build: the check now, and the target that repeats it when a
# source changes.
function(tp_include_check_target)
  tp_check_includes(${CMAKE_SOURCE_DIR})
  tp_source_files(${CMAKE_SOURCE_DIR} files)
  set(stamp ${CMAKE_BINARY_DIR}/include_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTP_CHECK_ROOT=${CMAKE_SOURCE_DIR} -DTP_CHECK_STAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/IncludeCheck.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/IncludeCheck.cmake
    COMMENT "Checking the includes against the layers"
    VERBATIM)
  add_custom_target(tp_include_check ALL DEPENDS ${stamp})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND TP_CHECK_ROOT)
  tp_check_includes(${TP_CHECK_ROOT})
  if(TP_CHECK_STAMP)
    file(TOUCH ${TP_CHECK_STAMP})
  endif()
endif()
