#pragma once
// Lifted reading, hashing and deep evaluation over tags, the companions of base::Eq1, Ord1 and
// Show1 that the fixed points need (Data.Functor.Classes, Data.Hashable.Lifted,
// Control.DeepSeq). Kept here until the kernel has them.
//
//   template <> struct Read1<MyF> {
//     template <class A, class Rp, class Rl>
//     static std::optional<App<MyF, A>> liftReadPrec(Rp rp, Rl rl, base::ReadInput& in, int d);
//   };
//   template <> struct Hashable1<MyF> {
//     template <class H, class A>
//     static std::uint64_t liftHashWithSalt(H h, std::uint64_t salt, const App<MyF, A>& x);
//   };
//   template <> struct NFData1<MyF> {
//     template <class R, class A> static void liftRnf(R r, const App<MyF, A>& x);
//   };
//
// `rp(in, d) -> std::optional<A>` reads one element at precedence d (parentheses allowed),
// `rl(in) -> std::optional<std::vector<A>>` a list of them; `h(salt, a)` hashes an element;
// `r(a)` evaluates an element deeply.
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "base/classes1.hpp"
#include "base/hashable.hpp"
#include "base/hkt.hpp"
#include "base/nfdata.hpp"
#include "base/read.hpp"

namespace foldknot {

/// Reading lifted over a tag: `liftReadPrec` with the element reader given.
template <class F>
struct Read1;
/// Hashing lifted over a tag: `liftHashWithSalt` with the element hash given.
template <class F>
struct Hashable1;
/// Deep evaluation lifted over a tag: `liftRnf` with the element evaluation given.
template <class F>
struct NFData1;

namespace detail {
struct ProbeRp {
  std::optional<base::detail::Probe> operator()(base::ReadInput&, int) const { return std::nullopt; }
};
struct ProbeRl {
  std::optional<std::vector<base::detail::Probe>> operator()(base::ReadInput&) const { return std::nullopt; }
};
struct ProbeHash {
  std::uint64_t operator()(std::uint64_t s, const base::detail::Probe&) const { return s; }
};
struct ProbeRnf {
  void operator()(const base::detail::Probe&) const {}
};
}  // namespace detail

/// F has a Read1 instance.
template <class F>
concept IsRead1 = requires(base::ReadInput& in) {
  {
    Read1<F>::template liftReadPrec<base::detail::Probe>(detail::ProbeRp{}, detail::ProbeRl{}, in, 0)
    } -> std::same_as<std::optional<base::App<F, base::detail::Probe>>>;
};
/// F has Eq1 and Hashable1 instances.
template <class F>
concept IsHashable1 = base::IsEq1<F> && requires(const base::App<F, base::detail::Probe>& x) {
  { Hashable1<F>::liftHashWithSalt(detail::ProbeHash{}, std::uint64_t{0}, x) } -> std::same_as<std::uint64_t>;
};
/// F has an NFData1 instance.
template <class F>
concept IsNFData1 = requires(const base::App<F, base::detail::Probe>& x) {
  NFData1<F>::liftRnf(detail::ProbeRnf{}, x);
};

// ---------------------------------------------------------------------------
// Instances for the kernel's tags

template <>
struct Read1<base::OptionalF> {
  template <class A, class Rp, class Rl>
  static std::optional<std::optional<A>> liftReadPrec(Rp rp, Rl, base::ReadInput& in, int d) {
    std::size_t m = in.mark();
    if (in.ident("Nothing")) return std::optional<std::optional<A>>(std::in_place, std::nullopt);
    in.reset(m);
    if (d > 10 || !in.ident("Just")) {
      in.reset(m);
      return std::nullopt;
    }
    if (auto a = rp(in, 11)) return std::optional<std::optional<A>>(std::in_place, std::move(*a));
    in.reset(m);
    return std::nullopt;
  }
};
template <>
struct Read1<base::VectorF> {
  template <class A, class Rp, class Rl>
  static std::optional<std::vector<A>> liftReadPrec(Rp, Rl rl, base::ReadInput& in, int) {
    return rl(in);
  }
};
template <>
struct Read1<base::IdentityF> {
  template <class A, class Rp, class Rl>
  static std::optional<base::Identity<A>> liftReadPrec(Rp rp, Rl, base::ReadInput& in, int d) {
    std::size_t m = in.mark();
    if (d > 10 || !in.ident("Identity")) {
      in.reset(m);
      return std::nullopt;
    }
    if (auto a = rp(in, 11)) return base::Identity<A>{std::move(*a)};
    in.reset(m);
    return std::nullopt;
  }
};

template <>
struct Hashable1<base::OptionalF> {
  template <class H, class A>
  static std::uint64_t liftHashWithSalt(H h, std::uint64_t salt, const std::optional<A>& x) {
    if (!x) return base::hashCombine(salt, 0);
    return h(base::hashCombine(salt, 1), *x);
  }
};
template <>
struct Hashable1<base::VectorF> {
  template <class H, class A>
  static std::uint64_t liftHashWithSalt(H h, std::uint64_t salt, const std::vector<A>& xs) {
    std::uint64_t s = salt;
    for (const auto& x : xs) s = h(s, x);
    return base::hashCombine(s, xs.size());
  }
};
template <>
struct Hashable1<base::IdentityF> {
  template <class H, class A>
  static std::uint64_t liftHashWithSalt(H h, std::uint64_t salt, const base::Identity<A>& x) {
    return h(salt, x.runIdentity);
  }
};

template <>
struct NFData1<base::OptionalF> {
  template <class R, class A>
  static void liftRnf(R r, const std::optional<A>& x) {
    if (x) r(*x);
  }
};
template <>
struct NFData1<base::VectorF> {
  template <class R, class A>
  static void liftRnf(R r, const std::vector<A>& xs) {
    for (const auto& x : xs) r(x);
  }
};
template <>
struct NFData1<base::IdentityF> {
  template <class R, class A>
  static void liftRnf(R r, const base::Identity<A>& x) {
    r(x.runIdentity);
  }
};

}  // namespace foldknot
