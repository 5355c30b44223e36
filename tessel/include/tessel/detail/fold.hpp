#pragma once
// Folds of several parsers' values through the result type's semigroup: the parsers run in
// order by the sequencing rules, then their values combine once.
#include <optional>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "base/monoid.hpp"
#include "base/semigroup.hpp"
#include "tessel/detail/map.hpp"
#include "tessel/detail/node.hpp"
#include "tessel/detail/prims.hpp"
#include "tessel/detail/sequence.hpp"

namespace tessel::detail {

template <class S, class U, class M, class A>
TesselT<S, U, M, A> sconcatParser(const TesselT<S, U, M, A>& p, std::vector<TesselT<S, U, M, A>> ps) {
  return make<S, U, M, A>(
      [p = p.nodePtr(), ps = std::move(ps)](Frame<S, U>& f, std::optional<A>& out) {
        std::vector<A> xs;
        std::optional<State<S, U>> saved;
        if (!p->stable) saved = f.st;
        std::optional<A> x;
        Tag t = p->run(f, x);
        if (!isOk(t)) return t;
        xs.push_back(std::move(*x));
        for (const auto& q : ps) {
          if (t == Tag::EOk && !saved) saved = f.st;
          std::optional<A> y;
          t = runSecond(f, t, q.node(), y, saved ? &*saved : nullptr);
          if (!isOk(t)) return t;
          xs.push_back(std::move(*y));
        }
        if (!f.hasMsgs()) f.setHere();
        out.emplace(base::sconcat(xs));
        return t;
      },
      false);
}

// The parser stimes gives for a count below 1: a program error when it runs, as building a
// non-empty list from an empty one is.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> stimesBelowOne() {
  return make<S, U, M, A>(
      [](Frame<S, U>&, std::optional<A>&) -> Tag {
        base::error(
            "NonEmpty.fromList: empty list\nCallStack (from HasCallStack):\n"
            "  fromList, called at Text/Tessel/Prim:230:36 in Text.Tessel.Prim");
      },
      false);
}

template <class S, class U, class M, class A, class N>
TesselT<S, U, M, A> stimesParser(N n, const TesselT<S, U, M, A>& p) {
  if (n < N(1)) return stimesBelowOne<S, U, M, A>();
  std::vector<TesselT<S, U, M, A>> rest;
  for (N i = 1; i < n; ++i) rest.push_back(p);
  return sconcatParser(p, std::move(rest));
}

template <class S, class U, class M, class A>
TesselT<S, U, M, A> mconcatParser(std::vector<TesselT<S, U, M, A>> ps) {
  if (ps.empty()) return returnParser<S, U, M>(base::mconcat(std::vector<A>{}));
  TesselT<S, U, M, A> first = ps.front();
  ps.erase(ps.begin());
  return mapParser([](A&& a) { return base::mconcat(std::vector<A>{std::move(a)}); },
                   sconcatParser(first, std::move(ps)));
}

}  // namespace tessel::detail
