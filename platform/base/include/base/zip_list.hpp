#pragma once
// ZipList<A>: a lazy list whose combining is position by position rather than every pair.
#include <string>
#include <utility>

#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/lazy_list.hpp"
#include "base/show.hpp"

namespace base {

/// A list behind a one-field wrapper; endless lists allowed.
template <class A>
struct ZipList {
  LazyList<A> getZipList;
  friend bool operator==(const ZipList& x, const ZipList& y) requires std::equality_comparable<A> {
    return x.getZipList == y.getZipList;
  }
};

/// The tag of ZipList.
struct ZipListF {
  template <class A>
  using apply = ZipList<A>;
};
template <class A>
struct TagTraits<ZipList<A>> {
  using tag = ZipListF;
  using elem = A;
};

/// Maps the wrapped list, one cell per demand.
template <>
struct Functor<ZipListF> : FunctorDefaults<ZipListF> {
  template <class Fn, class A>
  static ZipList<Result<Fn&, const A&>> fmap(Fn&& f, const ZipList<A>& x) {
    return {x.getZipList.map(std::decay_t<Fn>(std::forward<Fn>(f)))};
  }
};

/// `ZipList {getZipList = [1,2]}` (finite lists only).
template <IsShow A>
struct Show<ZipList<A>> {
  static void showsPrec(int d, const ZipList<A>& z, std::string& out) {
    showRecord(out, d, "ZipList", {field("getZipList", z.getZipList)});
  }
};

}  // namespace base
