#pragma once
// Extend: functors whose values can be expanded into the value of all their contexts
// (`duplicated`), so that a function reading a whole context runs at every position
// (`extended`); a comonad without `extract`.
//
// Slots, in order (superclass Functor first): `duplicated` (default: extended id), `extended`
// (default: fmap f . duplicated); neither defined is rejected at compile time.
#include <concepts>
#include <utility>

#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/identity.hpp"

namespace base {

/// The Extend table of a tag.
template <class W>
struct Extend;

namespace detail {
template <class S>
concept DefinesDuplicated = Complete<S> && !requires {
  S::duplicated(Inherited{});
};
template <class S>
concept DefinesExtended = Complete<S> && !requires {
  S::extended(Inherited{});
};
struct ProbeExtended {
  Probe2 operator()(const auto&) const { return {}; }
};
}  // namespace detail

/// Defaults for the Extend slots, written through `Self`.
template <class W, class Self = Extend<W>>
struct ExtendDefaults {
  /// The superclass slot: the Functor table of the same tag.
  using functor_table = Functor<W>;

  static void duplicated(detail::Inherited);  // markers
  static void extended(detail::Inherited);

  /// duplicated = extended id
  template <class WA>
  static auto duplicated(const WA& w) {
    static_assert(detail::DefinesExtended<Self>,
                  "Extend instance defines neither duplicated nor extended: define at least one of them");
    return Self::extended([](const WA& x) { return x; }, w);
  }
  /// extended f = fmap f . duplicated
  template <class Fn, class WA>
  static auto extended(Fn&& f, const WA& w) {
    static_assert(detail::DefinesDuplicated<Self>,
                  "Extend instance defines neither duplicated nor extended: define at least one of them");
    return Functor<W>::fmap(std::forward<Fn>(f), Self::duplicated(w));
  }
};

/// `W` is a Functor with one of `duplicated` and `extended`.
template <class W>
concept IsExtend = IsFunctor<W> &&(detail::DefinesDuplicated<Extend<W>> ||
                                   detail::DefinesExtended<Extend<W>>)&&requires(const App<W, detail::Probe>& w) {
  { Extend<W>::extended(detail::ProbeExtended{}, w) } -> std::same_as<App<W, detail::Probe2>>;
};

template <>
struct Extend<IdentityF> : ExtendDefaults<IdentityF> {
  template <class Fn, class A>
  static Identity<Result<Fn&, const Identity<A>&>> extended(Fn&& f, const Identity<A>& w) {
    return {f(w)};
  }
};

/// Every context of w.
template <class WA>
auto duplicated(const WA& w) {
  return Extend<TagOf<WA>>::duplicated(w);
}
/// f run at every context of w.
template <class Fn, class WA>
auto extended(Fn&& f, const WA& w) {
  return Extend<TagOf<WA>>::extended(std::forward<Fn>(f), w);
}

}  // namespace base
