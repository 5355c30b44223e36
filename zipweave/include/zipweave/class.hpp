#pragma once
// The aligning and zipping interfaces, tables per type-constructor tag (see docs/INTERFACES.md):
//
//   Zipweave          (requires base::Functor)           align, alignWith       one of the two
//   Align             (requires Zipweave)                nil
//   Unalign           (requires Zipweave)                unalign, unalignWith   one of the two
//   Zip               (requires Zipweave)                zip, zipWith           one of the two
//   Repeat            (requires Zip)                     repeat
//   Unzip             (requires Zip)                     unzipWith, unzip       one of the two
//   ZipweaveWithIndex (requires posiwalk::FunctorWithIndex, Zipweave)   ialignWith
//   ZipWithIndex      (requires ZipweaveWithIndex, Zip)                 izipWith
//   RepeatWithIndex   (requires ZipWithIndex, Repeat)                   irepeat
//
// Aligning keeps every position either side has (`These`, `This`, `That`); zipping keeps the
// positions both have. An instance that defines neither operation of a mutually defaulted pair is
// rejected at compile time. The indexed tables name their index as the member type `index` and
// their first entry, posiwalk's FunctorWithIndex, as the member type `functorWithIndex`.
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/lazy_list.hpp"
#include "base/semigroup.hpp"
#include "base/these.hpp"
#include "posiwalk/with_index.hpp"

namespace zipweave {

using base::These;

/// Aligning: `align`, `alignWith`.
template <class F>
struct Zipweave;
/// The empty container: `nil`.
template <class F>
struct Align;
/// Splitting an aligned container: `unalign`, `unalignWith`.
template <class F>
struct Unalign;
/// Zipping: `zip`, `zipWith`.
template <class F>
struct Zip;
/// The neutral value of zipping: `repeat`.
template <class F>
struct Repeat;
/// Splitting a container of pairs: `unzipWith`, `unzip`.
template <class F>
struct Unzip;
/// Aligning with each position's index: `ialignWith`.
template <class F>
struct ZipweaveWithIndex;
/// Zipping with each position's index: `izipWith`.
template <class F>
struct ZipWithIndex;
/// Repeating a function of the index: `irepeat`.
template <class F>
struct RepeatWithIndex;

namespace detail {
using base::detail::Complete;
using base::detail::Inherited;
#define ZIPWEAVE_DEFINES_(NAME, OP)         \
  template <class S>                        \
  concept NAME = Complete<S> && !requires { \
    S::OP(Inherited{});                     \
  };
ZIPWEAVE_DEFINES_(DefinesAlign, align)
ZIPWEAVE_DEFINES_(DefinesAlignWith, alignWith)
ZIPWEAVE_DEFINES_(DefinesUnalign, unalign)
ZIPWEAVE_DEFINES_(DefinesUnalignWith, unalignWith)
ZIPWEAVE_DEFINES_(DefinesZip, zip)
ZIPWEAVE_DEFINES_(DefinesZipWith, zipWith)
ZIPWEAVE_DEFINES_(DefinesUnzip, unzip)
ZIPWEAVE_DEFINES_(DefinesUnzipWith, unzipWith)

}  // namespace detail

/// Defaults of a Zipweave instance `Self` of tag `F`.
template <class F, class Self = Zipweave<F>>
struct ZipweaveDefaults {
  static void align(detail::Inherited);      // marker
  static void alignWith(detail::Inherited);  // marker

  /// `alignWith id`.
  template <class FA, class FB>
  static auto align(const FA& x, const FB& y) {
    static_assert(detail::DefinesAlignWith<Self>,
                  "Zipweave instance defines neither align nor alignWith: define at least one of them");
    using T = These<base::ElemOf<FA>, base::ElemOf<FB>>;
    return Self::alignWith([](const T& t) { return t; }, x, y);
  }
  /// `fmap h (align x y)`.
  template <class Fn, class FA, class FB>
  static auto alignWith(Fn&& h, const FA& x, const FB& y) {
    static_assert(detail::DefinesAlign<Self>,
                  "Zipweave instance defines neither align nor alignWith: define at least one of them");
    return base::Functor<F>::fmap(std::forward<Fn>(h), Self::align(x, y));
  }
};

/// Defaults of an Unalign instance `Self` of tag `F`.
template <class F, class Self = Unalign<F>>
struct UnalignDefaults {
  static void unalign(detail::Inherited);      // marker
  static void unalignWith(detail::Inherited);  // marker

  /// `unalignWith id`.
  template <class FT>
  static auto unalign(const FT& x) {
    static_assert(detail::DefinesUnalignWith<Self>,
                  "Unalign instance defines neither unalign nor unalignWith: define at least one of them");
    return Self::unalignWith([](const base::ElemOf<FT>& t) { return t; }, x);
  }
  /// `unalign (fmap h x)`.
  template <class Fn, class FC>
  static auto unalignWith(Fn&& h, const FC& x) {
    static_assert(detail::DefinesUnalign<Self>,
                  "Unalign instance defines neither unalign nor unalignWith: define at least one of them");
    return Self::unalign(base::Functor<F>::fmap(std::forward<Fn>(h), x));
  }
};

/// Defaults of a Zip instance `Self` of tag `F`.
template <class F, class Self = Zip<F>>
struct ZipDefaults {
  static void zip(detail::Inherited);      // marker
  static void zipWith(detail::Inherited);  // marker

  /// `zipWith (,)`.
  template <class FA, class FB>
  static auto zip(const FA& x, const FB& y) {
    static_assert(detail::DefinesZipWith<Self>,
                  "Zip instance defines neither zip nor zipWith: define at least one of them");
    using A = base::ElemOf<FA>;
    using B = base::ElemOf<FB>;
    return Self::zipWith([](const A& a, const B& b) { return std::pair<A, B>(a, b); }, x, y);
  }
  /// `fmap (uncurry h) (zip x y)`.
  template <class Fn, class FA, class FB>
  static auto zipWith(Fn h, const FA& x, const FB& y) {
    static_assert(detail::DefinesZip<Self>,
                  "Zip instance defines neither zip nor zipWith: define at least one of them");
    using P = std::pair<base::ElemOf<FA>, base::ElemOf<FB>>;
    return base::Functor<F>::fmap([h = std::move(h)](const P& p) { return h(p.first, p.second); }, Self::zip(x, y));
  }
};

/// Defaults of an Unzip instance `Self` of tag `F`.
template <class F, class Self = Unzip<F>>
struct UnzipDefaults {
  static void unzip(detail::Inherited);      // marker
  static void unzipWith(detail::Inherited);  // marker

  /// `unzip (fmap h x)`.
  template <class Fn, class FC>
  static auto unzipWith(Fn&& h, const FC& x) {
    static_assert(detail::DefinesUnzip<Self>,
                  "Unzip instance defines neither unzip nor unzipWith: define at least one of them");
    return Self::unzip(base::Functor<F>::fmap(std::forward<Fn>(h), x));
  }
  /// `unzipWith id`.
  template <class FP>
  static auto unzip(const FP& x) {
    static_assert(detail::DefinesUnzipWith<Self>,
                  "Unzip instance defines neither unzip nor unzipWith: define at least one of them");
    return Self::unzipWith([](const base::ElemOf<FP>& p) { return p; }, x);
  }
};

/// Defaults of a ZipweaveWithIndex instance of tag `F`: the index and the FunctorWithIndex entry.
template <class F, class Self = ZipweaveWithIndex<F>>
struct ZipweaveWithIndexDefaults {
  using functorWithIndex = posiwalk::FunctorWithIndex<F>;
  using index = typename functorWithIndex::index;

  /// `imap h (align x y)`.
  template <class Fn, class FA, class FB>
  static auto ialignWith(Fn&& h, const FA& x, const FB& y) {
    return functorWithIndex::imap(std::forward<Fn>(h), Zipweave<F>::align(x, y));
  }
};

/// Defaults of a ZipWithIndex instance of tag `F`.
template <class F, class Self = ZipWithIndex<F>>
struct ZipWithIndexDefaults {
  using functorWithIndex = posiwalk::FunctorWithIndex<F>;
  using index = typename functorWithIndex::index;

  /// `imap (\k (a, b) -> h k a b) (zip x y)`.
  template <class Fn, class FA, class FB>
  static auto izipWith(Fn h, const FA& x, const FB& y) {
    using P = std::pair<base::ElemOf<FA>, base::ElemOf<FB>>;
    return functorWithIndex::imap([h = std::move(h)](const index& k, const P& p) { return h(k, p.first, p.second); },
                                  Zip<F>::zip(x, y));
  }
};

/// Defaults of a RepeatWithIndex instance of tag `F`.
template <class F, class Self = RepeatWithIndex<F>>
struct RepeatWithIndexDefaults {
  using functorWithIndex = posiwalk::FunctorWithIndex<F>;
  using index = typename functorWithIndex::index;

  /// `imap (\k g -> g k) (repeat h)`.
  template <class Fn>
  static auto irepeat(Fn h) {
    return functorWithIndex::imap([](const index& k, const Fn& g) { return g(k); }, Repeat<F>::repeat(std::move(h)));
  }
};

/// `F` has a Zipweave instance defining `align` or `alignWith`.
template <class F>
concept IsZipweave = base::IsFunctor<F> &&(detail::DefinesAlign<Zipweave<F>> || detail::DefinesAlignWith<Zipweave<F>>);
/// `F` has an Align instance.
template <class F>
concept IsAlign = IsZipweave<F> && detail::Complete<Align<F>>;
/// `F` has an Unalign instance defining `unalign` or `unalignWith`.
template <class F>
concept IsUnalign = IsZipweave<F> &&(detail::DefinesUnalign<Unalign<F>> || detail::DefinesUnalignWith<Unalign<F>>);
/// `F` has a Zip instance defining `zip` or `zipWith`.
template <class F>
concept IsZip = IsZipweave<F> &&(detail::DefinesZip<Zip<F>> || detail::DefinesZipWith<Zip<F>>);
/// `F` has a Repeat instance.
template <class F>
concept IsRepeat = IsZip<F> && detail::Complete<Repeat<F>>;
/// `F` has an Unzip instance defining `unzip` or `unzipWith`.
template <class F>
concept IsUnzip = IsZip<F> &&(detail::DefinesUnzip<Unzip<F>> || detail::DefinesUnzipWith<Unzip<F>>);
/// `F` has a ZipweaveWithIndex instance.
template <class F>
concept IsZipweaveWithIndex =
    IsZipweave<F> && detail::Complete<posiwalk::FunctorWithIndex<F>> && detail::Complete<ZipweaveWithIndex<F>>;
/// `F` has a ZipWithIndex instance.
template <class F>
concept IsZipWithIndex = IsZipweaveWithIndex<F> && IsZip<F> && detail::Complete<ZipWithIndex<F>>;
/// `F` has a RepeatWithIndex instance.
template <class F>
concept IsRepeatWithIndex = IsZipWithIndex<F> && IsRepeat<F> && detail::Complete<RepeatWithIndex<F>>;

// ---------------------------------------------------------------------------
// Calling: the tag comes from the arguments. A container type without the interface's instance
// stops the build at a static_assert naming the interface (and, in the instantiation above it,
// the type) instead of an incomplete type deep inside.

#define ZIPWEAVE_NEEDS_(IFACE, F, OP) \
  static_assert(detail::Complete<IFACE<F>>, "zipweave::" #OP ": the container type has no " #IFACE " instance")

/// Every position of either side: `This`, `That` or `These`.
template <class FA, class FB>
auto align(const FA& x, const FB& y) {
  ZIPWEAVE_NEEDS_(Zipweave, base::TagOf<FA>, align);
  if constexpr (detail::Complete<Zipweave<base::TagOf<FA>>>) return Zipweave<base::TagOf<FA>>::align(x, y);
}
/// `h` over every position of `align x y`.
template <class Fn, class FA, class FB>
auto alignWith(Fn&& h, const FA& x, const FB& y) {
  ZIPWEAVE_NEEDS_(Zipweave, base::TagOf<FA>, alignWith);
  if constexpr (detail::Complete<Zipweave<base::TagOf<FA>>>)
    return Zipweave<base::TagOf<FA>>::alignWith(std::forward<Fn>(h), x, y);
}
/// The empty container of tag `F`.
template <class F, class A>
auto nil() {
  ZIPWEAVE_NEEDS_(Align, F, nil);
  if constexpr (detail::Complete<Align<F>>) return Align<F>::template nil<A>();
}
/// The `This`/`These` values on the first side, the `That`/`These` values on the second.
template <class FT>
auto unalign(const FT& x) {
  ZIPWEAVE_NEEDS_(Unalign, base::TagOf<FT>, unalign);
  if constexpr (detail::Complete<Unalign<base::TagOf<FT>>>) return Unalign<base::TagOf<FT>>::unalign(x);
}
/// `unalign` after `h`.
template <class Fn, class FC>
auto unalignWith(Fn&& h, const FC& x) {
  ZIPWEAVE_NEEDS_(Unalign, base::TagOf<FC>, unalignWith);
  if constexpr (detail::Complete<Unalign<base::TagOf<FC>>>)
    return Unalign<base::TagOf<FC>>::unalignWith(std::forward<Fn>(h), x);
}
/// The positions both sides have, paired.
template <class FA, class FB>
auto zip(const FA& x, const FB& y) {
  ZIPWEAVE_NEEDS_(Zip, base::TagOf<FA>, zip);
  if constexpr (detail::Complete<Zip<base::TagOf<FA>>>) return Zip<base::TagOf<FA>>::zip(x, y);
}
/// The positions both sides have, combined by `h`.
template <class Fn, class FA, class FB>
auto zipWith(Fn&& h, const FA& x, const FB& y) {
  ZIPWEAVE_NEEDS_(Zip, base::TagOf<FA>, zipWith);
  if constexpr (detail::Complete<Zip<base::TagOf<FA>>>) return Zip<base::TagOf<FA>>::zipWith(std::forward<Fn>(h), x, y);
}
/// `a` at every position the container type `F` allows.
template <class F, class A>
auto repeat(A&& a) {
  ZIPWEAVE_NEEDS_(Repeat, F, repeat);
  if constexpr (detail::Complete<Repeat<F>>) return Repeat<F>::repeat(std::forward<A>(a));
}
/// The first and the second components, position by position.
template <class FP>
auto unzip(const FP& x) {
  ZIPWEAVE_NEEDS_(Unzip, base::TagOf<FP>, unzip);
  if constexpr (detail::Complete<Unzip<base::TagOf<FP>>>) return Unzip<base::TagOf<FP>>::unzip(x);
}
/// `unzip` after `h`; `h` runs once per element whichever side is read.
template <class Fn, class FC>
auto unzipWith(Fn&& h, const FC& x) {
  ZIPWEAVE_NEEDS_(Unzip, base::TagOf<FC>, unzipWith);
  if constexpr (detail::Complete<Unzip<base::TagOf<FC>>>)
    return Unzip<base::TagOf<FC>>::unzipWith(std::forward<Fn>(h), x);
}
/// `alignWith` whose function also receives the position's index.
template <class Fn, class FA, class FB>
auto ialignWith(Fn&& h, const FA& x, const FB& y) {
  ZIPWEAVE_NEEDS_(ZipweaveWithIndex, base::TagOf<FA>, ialignWith);
  if constexpr (detail::Complete<ZipweaveWithIndex<base::TagOf<FA>>>)
    return ZipweaveWithIndex<base::TagOf<FA>>::ialignWith(std::forward<Fn>(h), x, y);
}
/// `zipWith` whose function also receives the position's index.
template <class Fn, class FA, class FB>
auto izipWith(Fn&& h, const FA& x, const FB& y) {
  ZIPWEAVE_NEEDS_(ZipWithIndex, base::TagOf<FA>, izipWith);
  if constexpr (detail::Complete<ZipWithIndex<base::TagOf<FA>>>)
    return ZipWithIndex<base::TagOf<FA>>::izipWith(std::forward<Fn>(h), x, y);
}
/// `h k` at every position `k` the container type `F` allows.
template <class F, class Fn>
auto irepeat(Fn&& h) {
  ZIPWEAVE_NEEDS_(RepeatWithIndex, F, irepeat);
  if constexpr (detail::Complete<RepeatWithIndex<F>>) return RepeatWithIndex<F>::irepeat(std::forward<Fn>(h));
}

#undef ZIPWEAVE_NEEDS_

// ---------------------------------------------------------------------------
// Derived operations

/// Aligning that merges two-sided positions with `<>`, the first side on the left.
template <class FA>
auto salign(const FA& x, const FA& y) {
  using A = base::ElemOf<FA>;
  return zipweave::alignWith(
      [](const These<A, A>& t) {
        return t.these_([](const A& a) { return a; }, [](const A& b) { return b; },
                        [](const A& a, const A& b) { return base::sappend(a, b); });
      },
      x, y);
}
/// Aligning into pairs of optional values.
template <class FA, class FB>
auto padZip(const FA& x, const FB& y) {
  using A = base::ElemOf<FA>;
  using B = base::ElemOf<FB>;
  using P = std::pair<std::optional<A>, std::optional<B>>;
  return zipweave::alignWith([](const These<A, B>& t) { return P(base::justHere(t), base::justThere(t)); }, x, y);
}
/// `h` over the optional pairs of `padZip`.
template <class Fn, class FA, class FB>
auto padZipWith(Fn h, const FA& x, const FB& y) {
  using A = base::ElemOf<FA>;
  using B = base::ElemOf<FB>;
  using P = std::pair<std::optional<A>, std::optional<B>>;
  return base::Functor<base::TagOf<FA>>::fmap([h = std::move(h)](const P& p) { return h(p.first, p.second); },
                                              zipweave::padZip(x, y));
}

namespace detail {
template <class Fn, class A, class B>
auto lpadZipWithImpl(std::shared_ptr<Fn> h, const base::LazyList<A>& xs, const base::LazyList<B>& ys)
    -> base::LazyList<base::Result<Fn&, const std::optional<A>&, const B&>> {
  using C = base::Result<Fn&, const std::optional<A>&, const B&>;
  using L = base::LazyList<C>;
  if (ys.isNil()) return L();
  if (xs.isNil()) return ys.map([h](const B& y) { return (*h)(std::optional<A>(), y); });
  auto a = xs.tailLazy();
  auto b = ys.tailLazy();
  return L::cons((*h)(std::optional<A>(xs.head()), ys.head()),
                 L::LazyTail::after([h, a, b] { return lpadZipWithImpl(h, a.force(), b.force()); }, a, b));
}
}  // namespace detail

/// One element per element of `ys`: `h (Just x) y` while `xs` lasts, then `h Nothing y`.
template <class Fn, class A, class B>
auto lpadZipWith(Fn h, const base::LazyList<A>& xs, const base::LazyList<B>& ys) {
  return detail::lpadZipWithImpl(std::make_shared<Fn>(std::move(h)), xs, ys);
}
/// `lpadZipWith` into pairs.
template <class A, class B>
auto lpadZip(const base::LazyList<A>& xs, const base::LazyList<B>& ys) {
  return zipweave::lpadZipWith(
      [](const std::optional<A>& m, const B& y) { return std::pair<std::optional<A>, B>(m, y); }, xs, ys);
}
/// One element per element of `xs`: `h x (Just y)` while `ys` lasts, then `h x Nothing`.
template <class Fn, class A, class B>
auto rpadZipWith(Fn h, const base::LazyList<A>& xs, const base::LazyList<B>& ys) {
  return zipweave::lpadZipWith([h = std::move(h)](const std::optional<B>& m, const A& x) { return h(x, m); }, ys, xs);
}
/// `rpadZipWith` into pairs.
template <class A, class B>
auto rpadZip(const base::LazyList<A>& xs, const base::LazyList<B>& ys) {
  return zipweave::rpadZipWith(
      [](const A& x, const std::optional<B>& m) { return std::pair<A, std::optional<B>>(x, m); }, xs, ys);
}

}  // namespace zipweave
