#pragma once
// The alternative interface's repetition: no guard is required of it, but a parser that succeeds
// without consuming stops it with the same program error instead of looping.

#include <optional>
#include <utility>

#include "tessel/detail/node.hpp"

namespace tessel::alternative::detail {

using tessel::detail::Err;
using tessel::detail::Frame;
using tessel::detail::isConsumed;
using tessel::detail::isOk;
using tessel::detail::Node;
using tessel::detail::Tag;

// Repeats p; the errors of successes fold in front of the final one as `<*>` and `<|>` would.
template <class S, class U, class A, class Sink>
Tag altRepeat(const Node<S, U, A>& p, Frame<S, U>& f, Sink&& sink, bool anyBefore, Err acc) {
  bool consumed = anyBefore;
  for (;;) {
    std::optional<A> x;
    f.setHere();
    const Tag t = p.run(f, x);
    if (t == Tag::CErr) return t;
    if (t == Tag::EOk) tessel::detail::manyErrThrow();
    if (t == Tag::EErr) {
      // `<|> pure []` merges with the message-less error here; each enclosing return turns a
      // message-less error into the one at the final position.
      Err last = f.merge(f.takeErr(), f.hereErr());
      if (acc) last = f.merge(acc, last);
      if (last.hasMessages() || !consumed)
        f.setErr(std::move(last));
      else
        f.setHere();
      return consumed ? Tag::COk : Tag::EOk;
    }
    sink(std::move(*x));
    consumed = true;
    if (f.errHasMessages())
      acc = f.err;
    else
      acc.reset();
  }
}

template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> manyParser(const TesselT<S, U, M, A>& p) {
  using L = List<A>;
  return tessel::detail::make<S, U, M, L>(
      [p = p.nodePtr()](Frame<S, U>& f, std::optional<L>& out) {
        L xs;
        const Tag t = altRepeat(
            *p, f, [&](A&& x) { xs.push_back(std::move(x)); }, false, Err());
        if (isOk(t)) out.emplace(std::move(xs));
        return t;
      },
      true);
}

template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> someParser(const TesselT<S, U, M, A>& p) {
  using L = List<A>;
  return tessel::detail::make<S, U, M, L>(
      [p = p.nodePtr()](Frame<S, U>& f, std::optional<L>& out) {
        std::optional<A> x;
        const Tag t = p->run(f, x);
        if (!isOk(t)) return t;
        if (t == Tag::EOk) tessel::detail::manyErrThrow();
        L xs;
        xs.push_back(std::move(*x));
        Err acc;
        if (f.errHasMessages()) acc = f.err;
        const Tag t2 = altRepeat(
            *p, f, [&](A&& y) { xs.push_back(std::move(y)); }, true, std::move(acc));
        if (isOk(t2)) out.emplace(std::move(xs));
        return t2;
      },
      true);
}

}  // namespace tessel::alternative::detail
