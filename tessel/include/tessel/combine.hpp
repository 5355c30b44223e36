#pragma once
// Folding several parsers' values through the result type's semigroup and monoid.
#include <concepts>
#include <vector>

#include "base/exception.hpp"
#include "base/monoid.hpp"
#include "base/semigroup.hpp"
#include "tessel/prim.hpp"

namespace tessel {

// The first parser, then the rest in order, their values folded by the result type's sconcat.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> sconcat(const TesselT<S, U, M, A>& p, std::vector<TesselT<S, U, M, A>> ps) {
  return detail::make<S, U, M, A>(
      [p = p.nodePtr(), ps = std::move(ps)](detail::Frame<S, U>& f, std::optional<A>& out) {
        std::vector<A> xs;
        std::optional<State<S, U>> saved;
        if (!p->stable) saved = f.st;
        std::optional<A> x;
        detail::Tag t = p->run(f, x);
        if (!detail::isOk(t)) return t;
        xs.push_back(std::move(*x));
        for (const auto& q : ps) {
          if (t == detail::Tag::EOk && !saved) saved = f.st;
          std::optional<A> y;
          t = detail::runSecond(f, t, q.node(), y, saved ? &*saved : nullptr);
          if (!detail::isOk(t)) return t;
          xs.push_back(std::move(*y));
        }
        if (!f.hasMsgs()) f.setHere();
        out.emplace(base::sconcat(xs));
        return t;
      },
      false);
}

// n copies of p combined by sconcat; a count below 1 is a program error raised when the parser
// runs, as building a non-empty list from an empty one is.
template <class S, class U, class M, class A, std::integral N>
TesselT<S, U, M, A> stimes(N n, const TesselT<S, U, M, A>& p) {
  if (n < N(1)) {
    return detail::make<S, U, M, A>(
        [](detail::Frame<S, U>&, std::optional<A>&) -> detail::Tag {
          base::error(
              "NonEmpty.fromList: empty list\nCallStack (from HasCallStack):\n"
              "  fromList, called at Text/Tessel/Prim:230:36 in Text.Tessel.Prim");
        },
        false);
  }
  std::vector<TesselT<S, U, M, A>> rest;
  for (N i = 1; i < n; ++i) rest.push_back(p);
  return sconcat(p, std::move(rest));
}

template <class S = std::u32string_view, class U = Unit, class M = Identity, class A>
TesselT<S, U, M, A> mempty() {
  return parserReturn<S, U, M>(base::mempty<A>());
}

// The parsers in order, their values folded by the result type's mconcat.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> mconcat(std::vector<TesselT<S, U, M, A>> ps) {
  if (ps.empty()) return parserReturn<S, U, M>(base::mconcat(std::vector<A>{}));
  TesselT<S, U, M, A> first = ps.front();
  ps.erase(ps.begin());
  return tesselMap([](A&& a) { return base::mconcat(std::vector<A>{std::move(a)}); },
                   sconcat(first, std::move(ps)));
}

}  // namespace tessel
