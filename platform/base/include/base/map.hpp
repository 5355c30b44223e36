#pragma once
// Map<K, V>: an immutable ordered map whose keys are all in place at once and whose values are
// base::Lazy, each computed the first time it is demanded. IntMap<V> is the map over machine
// integers.
//
// Example:
//   auto m = base::Map<int, std::string>::fromList({{2, "b"}, {1, "a"}});   // keys 1, 2
//   std::optional<std::string> a = m.lookup(1);                             // "a"
//   auto n = m.size();                                                      // 2
//
// The entries are one shared sorted array: copies are cheap, walks in key order are loops.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/lazy.hpp"
#include "base/show.hpp"

namespace base {

/// An ordered map of keys to deferred values.
template <class K, class V, class Cmp = std::less<K>>
class Map {
 public:
  using key_type = K;
  using Entry = std::pair<K, Lazy<V>>;

  /// The empty map.
  Map() = default;

  /// The pairs' keys in order; a later pair replaces an earlier one with the same key.
  static Map fromList(std::vector<std::pair<K, V>> kvs) {
    std::stable_sort(kvs.begin(), kvs.end(), [](const auto& a, const auto& b) { return Cmp{}(a.first, b.first); });
    std::vector<Entry> es;
    es.reserve(kvs.size());
    for (auto& [k, v] : kvs) {
      if (!es.empty() && !Cmp{}(es.back().first, k)) es.pop_back();
      es.emplace_back(std::move(k), Lazy<V>::ready(std::move(v)));
    }
    return fromSortedEntries(std::move(es));
  }
  /// Entries already in strictly increasing key order (not checked).
  static Map fromSortedEntries(std::vector<Entry> es) {
    Map m;
    if (!es.empty()) m.es_ = std::make_shared<const std::vector<Entry>>(std::move(es));
    return m;
  }

  std::size_t size() const noexcept { return es_ ? es_->size() : 0; }
  bool empty() const noexcept { return size() == 0; }
  /// The entries in key order; the values are not forced.
  const std::vector<Entry>& entries() const noexcept {
    static const std::vector<Entry> none;
    return es_ ? *es_ : none;
  }
  /// The deferred value at `k`, if the key is present.
  const Lazy<V>* find(const K& k) const {
    const auto& es = entries();
    auto it = std::lower_bound(es.begin(), es.end(), k, [](const Entry& e, const K& x) { return Cmp{}(e.first, x); });
    if (it == es.end() || Cmp{}(k, it->first)) return nullptr;
    return &it->second;
  }
  /// The value at `k` (forced), if the key is present.
  std::optional<V> lookup(const K& k) const {
    if (const Lazy<V>* v = find(k)) return v->force();
    return std::nullopt;
  }
  /// The keys in order.
  std::vector<K> keys() const {
    std::vector<K> out;
    out.reserve(size());
    for (const auto& e : entries()) out.push_back(e.first);
    return out;
  }
  /// Every pair in key order, forcing every value.
  std::vector<std::pair<K, V>> toList() const {
    std::vector<std::pair<K, V>> out;
    out.reserve(size());
    for (const auto& [k, v] : entries()) out.emplace_back(k, v.force());
    return out;
  }

  /// Same keys and (forced) values.
  friend bool operator==(const Map& a, const Map& b) requires std::equality_comparable<V> {
    return a.toList() == b.toList();
  }

 private:
  std::shared_ptr<const std::vector<Entry>> es_;
};

/// The map over machine integers.
template <class V>
using IntMap = Map<std::int64_t, V>;

/// The tag of Map in its values.
template <class K, class Cmp = std::less<K>>
struct MapF {
  template <class A>
  using apply = Map<K, A, Cmp>;
};
/// The tag of IntMap.
using IntMapF = MapF<std::int64_t>;

template <class K, class V, class Cmp>
struct TagTraits<Map<K, V, Cmp>> {
  using tag = MapF<K, Cmp>;
  using elem = V;
};

/// The same keys; each value mapped when it is demanded.
template <class K, class Cmp>
struct Functor<MapF<K, Cmp>> : FunctorDefaults<MapF<K, Cmp>> {
  template <class Fn, class A>
  static Map<K, Result<Fn&, const A&>, Cmp> fmap(Fn&& f, const Map<K, A, Cmp>& m) {
    using B = Result<Fn&, const A&>;
    auto g = std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(f));
    std::vector<std::pair<K, Lazy<B>>> es;
    es.reserve(m.size());
    for (const auto& e : m.entries())
      es.emplace_back(e.first, Lazy<B>([g, v = e.second]() -> B { return (*g)(v.force()); }));
    return Map<K, B, Cmp>::fromSortedEntries(std::move(es));
  }
};

/// `fromList [(1,"a"),(2,"b")]`, forcing every value.
template <IsShow K, IsShow V, class Cmp>
struct Show<Map<K, V, Cmp>> {
  static void showsPrec(int d, const Map<K, V, Cmp>& m, std::string& out) { showCon(out, d, "fromList", m.toList()); }
};

}  // namespace base
