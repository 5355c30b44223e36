#pragma once
// The underlying computation's state, reader, error and continuation operations as parsers:
// lifts run in place; the scoped ones run their sub-parser to a full outcome (an R, a Consumed
// reply, through the run function found with the parser) inside the computation's operation.
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "tessel/detail/node.hpp"
#include "tessel/detail/prims.hpp"

namespace tessel::detail {

template <class S, class U, class M>
auto putParser(typename M::state_type s) {
  return liftParser<S, U, M>([s = std::move(s)] {
    M::put(s);
    return unit;
  });
}
template <class S, class U, class M, class F>
auto stateParser(F f) {
  using R = std::decay_t<std::invoke_result_t<F&, typename M::state_type>>;
  using A = std::decay_t<decltype(std::declval<R>().first)>;
  return liftParser<S, U, M>([f = std::move(f)]() -> A {
    R r = f(typename M::state_type(M::get()));
    M::put(std::move(r.second));
    return std::move(r.first);
  });
}
template <class S, class U, class M, class F>
auto modifyParser(F f) {
  return liftParser<S, U, M>([f = std::move(f)] {
    M::put(f(typename M::state_type(M::get())));
    return unit;
  });
}

template <class R, class S, class U, class M, class A, class F>
TesselT<S, U, M, A> localParser(F f, const TesselT<S, U, M, A>& p) {
  return replyParser<S, U, M, A, R>(
      [f = std::move(f), p](const State<S, U>& st) { return M::local(f, [&] { return runTesselT(p, st); }); });
}

template <class S, class U, class M, class A>
TesselT<S, U, M, A> throwErrorParser(typename M::error_type e) {
  return liftParser<S, U, M>([e = std::move(e)]() -> A {
    M::throwError(e);
    throw std::logic_error("throwError returned");  // M::throwError must not return
  });
}
template <class R, class S, class U, class M, class A, class H>
TesselT<S, U, M, A> catchErrorParser(const TesselT<S, U, M, A>& p, H h) {
  return replyParser<S, U, M, A, R>([p, h = std::move(h)](const State<S, U>& st) {
    return M::catchError([&] { return runTesselT(p, st); },
                         [&](typename M::error_type e) { return runTesselT(h(std::move(e)), st); });
  });
}

// What an escape function's parser raises, caught by the callCC run that made the function.
struct EscapeBase {
  const void* id;
};
template <class S, class U, class A>
struct Escape : EscapeBase {
  A value;
  State<S, U> state;
};

template <class S, class U, class M, class B, class R, class A>
TesselT<S, U, M, B> escapeParser(const void* id, A a) {
  return replyParser<S, U, M, B, R>([id, a = std::move(a)](const State<S, U>& st) -> R {
    throw Escape<S, U, A>{{id}, a, st};
  });
}

template <class S, class U, class M, class A, class R, class OkT, class EscapeFn, class F>
TesselT<S, U, M, A> callCCParser(F f) {
  return replyParser<S, U, M, A, R>([f = std::move(f)](const State<S, U>& st) -> R {
    const char token = 0;  // each run gets its own identity, so nested callCCs do not mix
    const TesselT<S, U, M, A> body = f(EscapeFn(&token));
    try {
      return runTesselT(body, st);
    } catch (Escape<S, U, A>& e) {
      if (e.id != &token) throw;
      ParseError err = unknownError(e.state);
      return R::empty(OkT{std::move(e.value), std::move(e.state), std::move(err)});
    }
  });
}

}  // namespace tessel::detail
