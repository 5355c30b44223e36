#pragma once
// Aligning and zipping of ordered maps (base::Map, base::IntMap): aligning is the union of the
// key sets, zipping their intersection. The key structure of a result is built at once by one
// merge walk; every value is deferred and computed only when demanded, so a function that fails
// on one key fails only when that key's value is read (an aligned value not yet read keeps both
// source maps alive). Splitting (`unalign`) looks at every value's case as it builds the two
// maps.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/functor.hpp"
#include "base/lazy.hpp"
#include "base/map.hpp"
#include "base/these.hpp"
#include "posiwalk/with_index.hpp"
#include "zipweave/class.hpp"

/// Maps numbered by their keys; each value mapped when demanded.
template <class K, class Cmp>
struct posiwalk::FunctorWithIndex<base::MapF<K, Cmp>> {
  using index = K;
  template <class Fn, class A>
  static base::Map<K, base::Result<Fn&, const K&, const A&>, Cmp> imap(Fn&& f, const base::Map<K, A, Cmp>& m) {
    using B = base::Result<Fn&, const K&, const A&>;
    auto g = std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(f));
    std::vector<std::pair<K, base::Lazy<B>>> es;
    es.reserve(m.size());
    for (const auto& e : m.entries())
      es.emplace_back(e.first, base::Lazy<B>([g, k = e.first, v = e.second]() -> B { return (*g)(k, v.force()); }));
    return base::Map<K, B, Cmp>::fromSortedEntries(std::move(es));
  }
};

namespace zipweave {

namespace detail {

// What every deferred value of one merged map reads: the function and both source maps, held
// once for the whole result. A value holds one count on it and gives it back when it has been
// computed or dropped, so building a value touches no reference count of its own.
template <class Fn, class MA, class MB>
struct MergeShare {
  std::atomic<std::size_t> live;
  Fn f;
  MA a;
  MB b;
};

template <class S>
void dropShare(S* s, std::size_t n) noexcept {
  if (s->live.fetch_sub(n, std::memory_order_acq_rel) == n) delete s;
}

// One count on a share, owned by one deferred value's thunk.
template <class S>
class ShareRef {
 public:
  explicit ShareRef(S* s) noexcept : s_(s) {}
  ShareRef(ShareRef&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  ShareRef(const ShareRef&) = delete;
  ShareRef& operator=(const ShareRef&) = delete;
  ShareRef& operator=(ShareRef&&) = delete;
  ~ShareRef() {
    if (s_) dropShare(s_, 1);
  }
  S* operator->() const noexcept { return s_; }
  S& operator*() const noexcept { return *s_; }

 private:
  S* s_;
};

// The counts a builder reserved and has not handed out yet, given back when it finishes.
template <class S>
struct ShareGuard {
  S* s;
  std::size_t left;
  ShareRef<S> take() noexcept {
    --left;
    return ShareRef<S>(s);
  }
  ~ShareGuard() { dropShare(s, left); }
};

}  // namespace detail

/// The first components and the second components, each by its own `fmap` over the argument.
template <class FP>
auto unzipDefault(const FP& x) {
  using P = base::ElemOf<FP>;
  using F = base::TagOf<FP>;
  return std::make_pair(base::Functor<F>::fmap([](const P& p) { return p.first; }, x),
                        base::Functor<F>::fmap([](const P& p) { return p.second; }, x));
}

template <class K, class Cmp>
struct Zipweave<base::MapF<K, Cmp>> : ZipweaveDefaults<base::MapF<K, Cmp>> {
  template <class V>
  using M = base::Map<K, V, Cmp>;

  /// Every key of either map, in key order; the first map's key where both hold it.
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& f, const M<A>& a, const M<B>& b) {
    using T = These<A, B>;
    using C = base::Result<Fn&, const T&>;
    using L = base::Lazy<C>;
    using S = detail::MergeShare<std::decay_t<Fn>, M<A>, M<B>>;
    const auto& xs = a.entries();
    const auto& ys = b.entries();
    // Every deferred value holds one count on `share` (taken at most xs + ys times; the unused
    // ones are given back at the end, also when a value's allocation fails).
    auto* share = new S{{xs.size() + ys.size() + 1}, std::forward<Fn>(f), a, b};
    detail::ShareGuard<S> guard{share, xs.size() + ys.size() + 1};
    std::vector<std::pair<K, L>> out;
    out.reserve(xs.size() + ys.size());
    std::size_t i = 0, j = 0;
    const auto left = [&](std::size_t k) {
      out.emplace_back(xs[k].first,
                       L([s = guard.take(), k]() -> C { return s->f(T::This(s->a.entries()[k].second.force())); }));
    };
    const auto right = [&](std::size_t k) {
      out.emplace_back(ys[k].first,
                       L([s = guard.take(), k]() -> C { return s->f(T::That(s->b.entries()[k].second.force())); }));
    };
    while (i < xs.size() && j < ys.size()) {
      if (Cmp{}(xs[i].first, ys[j].first)) {
        left(i++);
      } else if (Cmp{}(ys[j].first, xs[i].first)) {
        right(j++);
      } else {
        out.emplace_back(xs[i].first, L([s = guard.take(), i, j]() -> C {
                           return s->f(T::these(s->a.entries()[i].second.force(), s->b.entries()[j].second.force()));
                         }));
        ++i, ++j;
      }
    }
    for (; i < xs.size(); ++i) left(i);
    for (; j < ys.size(); ++j) right(j);
    return M<C>::fromSortedEntries(std::move(out));
  }
  template <class A, class B>
  static M<These<A, B>> align(const M<A>& a, const M<B>& b) {
    return alignWith([](const These<A, B>& t) { return t; }, a, b);
  }
};
template <class K, class Cmp>
struct Align<base::MapF<K, Cmp>> {
  /// The empty map.
  template <class A>
  static base::Map<K, A, Cmp> nil() {
    return {};
  }
};
template <class K, class Cmp>
struct Unalign<base::MapF<K, Cmp>> : UnalignDefaults<base::MapF<K, Cmp>> {
  template <class V>
  using M = base::Map<K, V, Cmp>;
  /// The keys whose value has a first side, and those with a second side; every value's case is
  /// read as the maps are built.
  template <class A, class B>
  static std::pair<M<A>, M<B>> unalign(const M<These<A, B>>& m) {
    std::vector<std::pair<K, base::Lazy<A>>> here;
    std::vector<std::pair<K, base::Lazy<B>>> there;
    for (const auto& [k, v] : m.entries()) {
      const These<A, B>& t = v.force();
      if (const A* x = t.here()) here.emplace_back(k, base::Lazy<A>::ready(*x));
      if (const B* y = t.there()) there.emplace_back(k, base::Lazy<B>::ready(*y));
    }
    return {M<A>::fromSortedEntries(std::move(here)), M<B>::fromSortedEntries(std::move(there))};
  }
};
template <class K, class Cmp>
struct Zip<base::MapF<K, Cmp>> : ZipDefaults<base::MapF<K, Cmp>> {
  template <class V>
  using M = base::Map<K, V, Cmp>;
  /// The keys of both maps; `f` runs for a key only when its value is demanded.
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& f, const M<A>& a, const M<B>& b) {
    using C = base::Result<Fn&, const A&, const B&>;
    return intersect<C>(std::forward<Fn>(f), a, b, [](auto& s, std::size_t i, std::size_t j) -> C {
      return s.f(s.a.entries()[i].second.force(), s.b.entries()[j].second.force());
    });
  }
  template <class A, class B>
  static M<std::pair<A, B>> zip(const M<A>& a, const M<B>& b) {
    return zipWith([](const A& x, const B& y) { return std::pair<A, B>(x, y); }, a, b);
  }

  // One walk over both key sets; `value(share, i, j)` computes, when demanded, the value of the
  // key at xs[i] and ys[j]. The values share one hold on `f` and the sources, as in `alignWith`.
  template <class C, class Fn, class A, class B, class Value>
  static M<C> intersect(Fn&& f, const M<A>& a, const M<B>& b, Value value) {
    using S = detail::MergeShare<std::decay_t<Fn>, M<A>, M<B>>;
    const auto& xs = a.entries();
    const auto& ys = b.entries();
    const std::size_t most = std::min(xs.size(), ys.size());
    auto* share = new S{{most + 1}, std::forward<Fn>(f), a, b};
    detail::ShareGuard<S> guard{share, most + 1};
    std::vector<std::pair<K, base::Lazy<C>>> out;
    out.reserve(most);
    std::size_t i = 0, j = 0;
    while (i < xs.size() && j < ys.size()) {
      if (Cmp{}(xs[i].first, ys[j].first)) {
        ++i;
      } else if (Cmp{}(ys[j].first, xs[i].first)) {
        ++j;
      } else {
        out.emplace_back(xs[i].first,
                         base::Lazy<C>([s = guard.take(), value, i, j]() -> C { return value(*s, i, j); }));
        ++i, ++j;
      }
    }
    return M<C>::fromSortedEntries(std::move(out));
  }
};

template <class K, class Cmp>
struct Unzip<base::MapF<K, Cmp>> : UnzipDefaults<base::MapF<K, Cmp>> {
  template <class V>
  using M = base::Map<K, V, Cmp>;
  /// Both maps read one shared deferred pair per key: `f` runs at most once per key.
  template <class Fn, class C>
  static auto unzipWith(Fn&& f, const M<C>& m) {
    return unzip(base::Functor<base::MapF<K, Cmp>>::fmap(std::forward<Fn>(f), m));
  }
  template <class A, class B>
  static std::pair<M<A>, M<B>> unzip(const M<std::pair<A, B>>& m) {
    return unzipDefault(m);
  }
};
template <class K, class Cmp>
struct ZipweaveWithIndex<base::MapF<K, Cmp>> : ZipweaveWithIndexDefaults<base::MapF<K, Cmp>> {};
template <class K, class Cmp>
struct ZipWithIndex<base::MapF<K, Cmp>> : ZipWithIndexDefaults<base::MapF<K, Cmp>> {
  template <class V>
  using M = base::Map<K, V, Cmp>;
  /// `f(k, x, y)` at every common key, computed when demanded.
  template <class Fn, class A, class B>
  static auto izipWith(Fn&& f, const M<A>& a, const M<B>& b) {
    using C = base::Result<Fn&, const K&, const A&, const B&>;
    return Zip<base::MapF<K, Cmp>>::template intersect<C>(
        std::forward<Fn>(f), a, b, [](auto& s, std::size_t i, std::size_t j) -> C {
          const auto& x = s.a.entries()[i];
          return s.f(x.first, x.second.force(), s.b.entries()[j].second.force());
        });
  }
};

}  // namespace zipweave
