// Handlers that let no exception out: every slot of the windows is
// connected through guarded(), which catches whatever the handler throws
// (a failed allocation, an unexpected error) and shows it in a Polish
// message box; the program then goes on with the next event.  The
// application's notify() catches what an event handler lets out, as a
// last resort; catching here first keeps the exception out of Qt's own
// code, which does not expect one.
#pragma once

#include <exception>
#include <utility>

namespace tp {

// The message box for an exception caught in a handler.
void reportCaughtException(std::exception_ptr error);

// A functor that calls the member function of the object with the
// signal's arguments and catches every exception.
template <class O, class C, class R, class... A>
auto guarded(O* object, R (C::*method)(A...)) {
  return [object, method](A... args) {
    try {
      (object->*method)(std::forward<A>(args)...);
    } catch (...) {
      reportCaughtException(std::current_exception());
    }
  };
}

// The same for a functor without arguments.
template <class F>
auto guarded(F f) {
  return [f]() {
    try {
      f();
    } catch (...) {
      reportCaughtException(std::current_exception());
    }
  };
}

}  // namespace tp
