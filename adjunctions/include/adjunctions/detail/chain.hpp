#pragma once
// Mapping over functions without nesting: a function built by a long run of maps (a chain of
// left-nested binds in a state or adjoint transformer over functions) would otherwise call, and
// destroy, its links recursively, one stack frame per map. Here the maps are links of a list held
// by value and run from a loop, with the intermediate results erased.
#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/export.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"

namespace adjunctions::detail {

/// One map of a chain: the maps before it, and this one over an erased value.
struct FAMILY_EXPORT ChainLink {
  std::shared_ptr<ChainLink> before;  // null at the first map
  std::size_t depth;                  // the number of maps up to this one
  explicit ChainLink(std::shared_ptr<ChainLink> b);
  ChainLink(const ChainLink&) = delete;
  ChainLink& operator=(const ChainLink&) = delete;
  /// Frees the earlier links it alone holds in a loop, so a long chain is freed without recursion.
  virtual ~ChainLink();
  virtual std::any step(std::any&& x) const = 0;
};
/// A link whose map is F, held in the link itself.
template <class F>
struct ChainLinkOf final : ChainLink {
  ChainLinkOf(std::shared_ptr<ChainLink> b, F fn) : ChainLink(std::move(b)), f(std::move(fn)) {}
  std::any step(std::any&& x) const override { return f(std::move(x)); }
  mutable F f;
};

/// Every map from the first to `last`, in order, applied to x.
FAMILY_EXPORT std::any runChain(const ChainLink& last, std::any x);

/// A function from R: the first function (its result erased), then the maps of the chain.
template <class R, class A>
struct Chain {
  std::shared_ptr<const std::function<std::any(R)>> first;
  std::shared_ptr<ChainLink> last;
  A operator()(R r) const {
    std::any out = runChain(*last, (*first)(std::forward<R>(r)));
    return std::move(*std::any_cast<A>(&out));
  }
};

/// fmap over functions from R, extending g's chain when g is one.
template <class R, class Fn, class A>
auto fmapChained(Fn f, const std::function<A(R)>& g) {
  using B = base::Result<Fn&, A>;
  if constexpr (!std::is_copy_constructible_v<A> || !std::is_copy_constructible_v<B>) {
    return base::Functor<base::FunctionF<R>>::fmap(std::move(f), g);
  } else {
    auto step = [f = std::move(f)](std::any&& x) mutable -> std::any { return f(std::move(*std::any_cast<A>(&x))); };
    using Link = ChainLinkOf<decltype(step)>;
    if (const auto* c = g.template target<Chain<R, A>>()) {
      return std::function<B(R)>(Chain<R, B>{c->first, std::make_shared<Link>(c->last, std::move(step))});
    }
    auto first =
        std::make_shared<const std::function<std::any(R)>>([g](R r) -> std::any { return g(std::forward<R>(r)); });
    return std::function<B(R)>(Chain<R, B>{std::move(first), std::make_shared<Link>(nullptr, std::move(step))});
  }
}

template <class G>
struct ChainedMap {
  template <class Fn, class X>
  static auto fmap(Fn f, const X& x) {
    return base::Functor<G>::fmap(std::move(f), x);
  }
};
template <class R>
struct ChainedMap<base::FunctionF<R>> {
  template <class Fn, class A>
  static auto fmap(Fn f, const std::function<A(R)>& g) {
    return fmapChained(std::move(f), g);
  }
};

/// G's fmap; over functions, through a chain.
template <class G, class Fn, class X>
auto mapOuter(Fn f, const X& x) {
  return ChainedMap<G>::fmap(std::move(f), x);
}

}  // namespace adjunctions::detail
