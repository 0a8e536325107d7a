# Hardening of the optimised builds, the flags Debian builds its own
# packages with (dpkg-buildflags, hardening=+all):
#   -fstack-protector-strong  canary in every function with a local array
#                             or an address-taken local
#   -D_FORTIFY_SOURCE=2       bounds-checked variants of the string and
#                             memory functions; needs -O1 or more, hence
#                             only the optimised build types
#   -Wl,-z,relro,-z,now       relocations resolved at start-up and the
#                             tables made read-only afterwards
# The sanitizer build keeps its own instrumentation: the fortified
# functions would hide accesses from AddressSanitizer, so there the
# option is off.  The flags change no computed figure.
set(_tp_optimised_types Release RelWithDebInfo MinSizeRel)
if(NOT TP_SANITIZE AND CMAKE_BUILD_TYPE IN_LIST _tp_optimised_types)
  set(_tp_hardening_default ON)
else()
  set(_tp_hardening_default OFF)
endif()
option(TP_HARDENING "Build with stack protector, _FORTIFY_SOURCE=2 and full RELRO"
       ${_tp_hardening_default})

if(TP_HARDENING)
  if(TP_SANITIZE)
    message(FATAL_ERROR "TP_HARDENING and TP_SANITIZE exclude each other")
  endif()
  add_compile_options(-fstack-protector-strong)
  # A definition given twice with another value would warn: replace any
  # the compiler or CXXFLAGS bring (as options, which follow the flags).
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
