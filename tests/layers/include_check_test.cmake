# The include check (cmake/IncludeCheck.cmake) on small trees made here:
# each forbidden include is refused with its file named, and what the
# layers allow passes.
#   cmake -DCHECK=cmake/IncludeCheck.cmake -DWORK=DIR -P include_check_test.cmake

function(tree name)
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  # The private headers of the library and a same-named header of fit/.
  file(WRITE ${root}/vexfit/fit_state.h "#pragma once\n")
  file(WRITE ${root}/vexfit/include/vexfit2.h "#pragma once\n")
  file(WRITE ${root}/vexfit/api.cpp "#include \"fit_state.h\"\n#include \"vexfit2.h\"\n")
  file(WRITE ${root}/fit/fit_state.h "#pragma once\n")
  file(WRITE ${root}/tests/vexfit/state_test.cpp "#include \"fit_state.h\"\n#include <vector>\n")
  set(root ${root} PARENT_SCOPE)
endfunction()

function(expect name result pattern)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTP_CHECK_ROOT=${WORK}/${name} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result STREQUAL "pass" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: refused what the layers allow:\n${err}")
  endif()
  if(result STREQUAL "fail")
    if(rc EQUAL 0)
      message(FATAL_ERROR "${name}: passed, should have been refused")
    endif()
    if(NOT err MATCHES "${pattern}")
      message(FATAL_ERROR "${name}: refused without naming ${pattern}:\n${err}")
    endif()
  endif()
  message(STATUS "${name}: ${result} as expected")
endfunction()

# Allowed: the library's own private includes and its tests', a layer's
# own header of the same name, public headers anywhere.
tree(clean)
file(WRITE ${root}/fit/fit_report.cpp "#include \"fit_state.h\"\n#include \"vexfit2.h\"\n#include \"fit/fit_state.h\"\n")
expect(clean pass "")

tree(parent)
file(WRITE ${root}/fit/fit_report.cpp "#include \"../results/point_transformation.h\"\n")
expect(parent fail "fit/fit_report.cpp: #include \"../results/point_transformation.h\": a path through")

tree(parent_angle)
file(WRITE ${root}/tests/ui/window_test.cpp "  #  include <ui/../apply/shift_fit.h>\n")
expect(parent_angle fail "tests/ui/window_test.cpp: #include <ui/../apply/shift_fit.h>")

tree(private_bare)
file(WRITE ${root}/ui/analysis_model.cpp "#include \"fit_state.h\"\n")
expect(private_bare fail "ui/analysis_model.cpp: #include \"fit_state.h\": a private header of vexfit")

tree(private_path)
file(WRITE ${root}/tests/apply/saved_fit_test.cpp "#include \"vexfit/fit_state.h\"\n")
expect(private_path fail "tests/apply/saved_fit_test.cpp: #include \"vexfit/fit_state.h\": a private header of vexfit")
