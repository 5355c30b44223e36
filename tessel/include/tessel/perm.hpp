#pragma once
// Permutation parsers: members that may come in any order, each at most once; optional
// members may be left out and then take their defaults.
//
// Example:
//   using namespace tessel;
//   auto f = [](char32_t a, char32_t b, char32_t c) { return std::u32string{a, b, c}; };
//   auto p = permute(permAddOpt(permAdd(permApply(f, char_(U'a')), char_(U'b')), U'z', char_(U'c')));
//   auto r = parse(p, "", U"ba");   // Right(U"abz"): f(a, b, c), c defaulted
//
// The combining function receives the values in the order of description. The remaining
// members are tried in the reverse order of their addition, the defaults last.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "tessel/combinator.hpp"

namespace tessel {

namespace detail {
template <class S, class U>
struct PermMember {
  Tessel<S, U, std::any> parser;
  std::optional<std::any> dflt;  // present: the member is optional
};
}  // namespace detail

// `<$$>`: permApply, `<$?>`: permApplyOpt, `<||>`: permAdd, `<|?>`: permAddOpt (and addopt).
template <class S, class U, class F, class... Ts>
struct StreamPermParser {
  F combine;
  std::vector<detail::PermMember<S, U>> members;  // in the order of description
};

namespace detail {
template <class S, class U, class A>
PermMember<S, U> member(const Tessel<S, U, A>& p, std::optional<A> dflt) {
  PermMember<S, U> m{tesselMap([](A&& x) { return std::any(std::move(x)); }, p), std::nullopt};
  if (dflt) m.dflt = std::any(std::move(*dflt));
  return m;
}

using PermValues = std::vector<std::any>;

template <class S, class U>
Tessel<S, U, PermValues> permLevel(std::shared_ptr<const std::vector<PermMember<S, U>>> ms, std::uint64_t taken,
                                   PermValues sofar) {
  std::vector<Tessel<S, U, PermValues>> alts;
  bool allOptional = true;
  for (std::size_t i = ms->size(); i-- > 0;) {
    if (taken >> i & 1u) continue;
    if (!(*ms)[i].dflt) allOptional = false;
    alts.push_back(parserBind((*ms)[i].parser, [ms, taken, sofar, i](std::any&& v) {
      PermValues next = sofar;
      next[i] = std::move(v);
      return thenReturn(permLevel<S, U>(ms, taken | (std::uint64_t{1} << i), std::move(next)),
                        [](PermValues&& vs) { return std::move(vs); });
    }));
  }
  if (allOptional) {
    PermValues done = sofar;
    for (std::size_t i = 0; i < ms->size(); ++i)
      if (!(taken >> i & 1u)) done[i] = *(*ms)[i].dflt;
    alts.push_back(parserReturn<S, U, Identity>(std::move(done)));
  }
  return choice(std::move(alts));
}

[[noreturn]] FAMILY_EXPORT void permTooLarge();
}  // namespace detail

template <class S, class U, class F, class A>
StreamPermParser<S, U, F, A> permApply(F f, const Tessel<S, U, A>& p) {
  return {std::move(f), {detail::member<S, U, A>(p, std::nullopt)}};
}
template <class S, class U, class F, class A>
StreamPermParser<S, U, F, A> permApplyOpt(F f, A dflt, const Tessel<S, U, A>& p) {
  return {std::move(f), {detail::member<S, U, A>(p, std::move(dflt))}};
}
template <class S, class U, class F, class... Ts, class A>
StreamPermParser<S, U, F, Ts..., A> permAdd(StreamPermParser<S, U, F, Ts...> perm, const Tessel<S, U, A>& p) {
  perm.members.push_back(detail::member<S, U, A>(p, std::nullopt));
  return {std::move(perm.combine), std::move(perm.members)};
}
template <class S, class U, class F, class... Ts, class A>
StreamPermParser<S, U, F, Ts..., A> permAddOpt(StreamPermParser<S, U, F, Ts...> perm, A dflt,
                                               const Tessel<S, U, A>& p) {
  perm.members.push_back(detail::member<S, U, A>(p, std::move(dflt)));
  return {std::move(perm.combine), std::move(perm.members)};
}
template <class S, class U, class F, class... Ts, class A>
StreamPermParser<S, U, F, Ts..., A> addopt(StreamPermParser<S, U, F, Ts...> perm, A dflt, const Tessel<S, U, A>& p) {
  return permAddOpt(std::move(perm), std::move(dflt), p);
}

template <class S, class U, class F, class... Ts>
auto permute(const StreamPermParser<S, U, F, Ts...>& perm) {
  using R = std::decay_t<std::invoke_result_t<const F&, Ts...>>;
  if (perm.members.size() > 64) detail::permTooLarge();
  auto ms = std::make_shared<const std::vector<detail::PermMember<S, U>>>(perm.members);
  auto top = detail::permLevel<S, U>(ms, 0, detail::PermValues(ms->size()));
  return tesselMap(
      [f = perm.combine](detail::PermValues&& vs) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) { return R(f(std::any_cast<Ts>(std::move(vs[I]))...)); }
        (std::index_sequence_for<Ts...>());
      },
      top);
}

}  // namespace tessel
