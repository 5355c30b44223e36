#pragma once
// Maps over a parser's value. A one-character parser stays one (so it still fuses and repeats
// in its own loop), a map over a run of characters takes the run in one node, and a constant
// over a fixed string never makes the string.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "tessel/detail/char_nodes.hpp"
#include "tessel/detail/node.hpp"
#include "tessel/detail/repeat.hpp"
#include "tessel/detail/sequence.hpp"
#include "tessel/detail/tokens.hpp"

namespace tessel::detail {

template <class S, class U, class M, class A, class F>
auto mapParser(F fn, const TesselT<S, U, M, A>& p) {
  using B = std::decay_t<std::invoke_result_t<F&, A&&>>;
  if constexpr (std::is_same_v<A, std::u32string> && std::is_same_v<TokenOf<S>, char32_t>) {
    // A map over a run of characters: the run is collected and handed on in one node.
    using Run = Many1CharsNode<S, U, char32_t>;
    if (auto r = std::dynamic_pointer_cast<const Run>(p.nodePtr()))
      return TesselT<S, U, M, B>(detail::ownNode(new MapCharsNode<S, U, B, F>(std::move(r), std::move(fn))));
  }
  if constexpr (std::is_same_v<A, char32_t> && std::is_same_v<TokenOf<S>, char32_t>) {
    if (auto c = std::dynamic_pointer_cast<const CharNode<S, U>>(p.nodePtr()))
      return TesselT<S, U, M, B>(detail::ownNode(new MappedCharNode<S, U, B, F>(std::move(c), std::move(fn))));
  }
  return make<S, U, M, B>(
      [fn = std::move(fn), p = p.nodePtr()](Frame<S, U>& f, std::optional<B>& out) {
        std::optional<A> x;
        const Tag t = p->run(f, x);
        if (isOk(t)) out.emplace(fn(std::move(*x)));
        return t;
      },
      p.node().stable, p.node().first);
}

template <class S, class U, class M, class A, class V>
auto replaceWithOther(V v, const TesselT<S, U, M, A>& p) {
  // A fixed string's value, or a token's that can be read without it, is dropped here: it is
  // never made.
  if (auto tm = std::dynamic_pointer_cast<const TokensMatch<S, U>>(p.nodePtr())) {
    using B = std::decay_t<V>;
    return TesselT<S, U, M, B>(
        detail::ownNode(new ConstMatchNode<S, U, B>(B(std::move(v)), std::move(tm), p.node().stable, p.node().first)));
  }
  if constexpr (std::is_same_v<A, char32_t> && std::is_same_v<TokenOf<S>, char32_t>) {
    if (auto c = std::dynamic_pointer_cast<const CharNode<S, U>>(p.nodePtr())) {
      using B = std::decay_t<V>;
      return TesselT<S, U, M, B>(detail::ownNode(new ConstCharNode<S, U, B>(std::move(c), B(std::move(v)))));
    }
  }
  // A flat sequence keeps its steps, dropping every value, and gives v: one node fewer to run.
  if (const auto* seq = dynamic_cast<const SeqNode<S, U, A>*>(p.nodePtr().get()))
    return TesselT<S, U, M, std::decay_t<V>>(constantSeq(*seq, std::decay_t<V>(std::move(v))));
  return mapParser([v = std::move(v)](A&&) { return v; }, p);
}

template <class S, class U, class M, class A, class V>
auto replaceWithParser(V v, const TesselT<S, U, M, A>& p) {
  // Unit over a parser of unit is that parser: there is one such value.
  if constexpr (std::is_same_v<A, Unit> && std::is_same_v<std::decay_t<V>, Unit>) {
    return p;
  } else {
    return replaceWithOther(std::move(v), p);
  }
}

}  // namespace tessel::detail
