#pragma once
// Non-empty difference lists: a first element kept apart, then a difference list of the rest,
// so that `head` never fails while appends stay constant time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/monad.hpp"
#include "base/nfdata.hpp"
#include "base/non_empty.hpp"
#include "base/read.hpp"
#include "base/semigroup.hpp"
#include "base/show.hpp"
#include "hopseq/internal.hpp"

namespace hopseq {

namespace dnonempty {

/// A first element and the rest (the constructor `:|`).
template <class T>
struct DNonEmpty {
  using value_type = T;
  T first;
  Hopseq<T> rest;
};

/// `x :| r`.
template <class T>
DNonEmpty<T> make(T x, Hopseq<T> r) {
  return {std::move(x), std::move(r)};
}

/// From the platform's non-empty list.
template <class T>
DNonEmpty<T> fromNonEmpty(const base::NonEmpty<T>& ne) {
  return {ne.head(), hopseq::fromList(base::LazyList<T>::fromVector(ne.tail()))};
}

/// To the platform's non-empty list (walks the whole rest).
template <class T>
base::NonEmpty<T> toNonEmpty(const DNonEmpty<T>& d) {
  return base::NonEmpty<T>(d.first, hopseq::toList(d.rest).toVector());
}

/// The first element in front of the rest.
template <class T>
Hopseq<T> toHopseq(const DNonEmpty<T>& d) {
  return hopseq::cons(d.first, d.rest);
}

/// All elements, produced as walked.
template <class T>
base::LazyList<T> toList(const DNonEmpty<T>& d) {
  return hopseq::toList(toHopseq(d));
}

/// The first element and the rest of xs; raises "Data.Hopseq.DNonEmpty.fromList: empty list"
/// for an empty list.
template <class T>
DNonEmpty<T> fromList(const base::LazyList<T>& xs) {
  if (xs.isNil()) detail::throwEmptyNonEmptyList();
  return {xs.head(), hopseq::fromList(xs.tail())};
}

template <class T>
DNonEmpty<std::decay_t<T>> singleton(T&& x) {
  return {std::forward<T>(x), Hopseq<std::decay_t<T>>()};
}

template <class T>
DNonEmpty<T> cons(T x, const DNonEmpty<T>& d) {
  return {std::move(x), hopseq::cons(d.first, d.rest)};
}

template <class T>
DNonEmpty<T> snoc(const DNonEmpty<T>& d, T y) {
  return {d.first, hopseq::snoc(d.rest, std::move(y))};
}

template <class T>
DNonEmpty<T> append(const DNonEmpty<T>& a, const DNonEmpty<T>& b) {
  return {a.first, hopseq::append(a.rest, toHopseq(b))};
}

/// The first element; never fails.
template <class T>
const T& head(const DNonEmpty<T>& d) {
  return d.first;
}

/// The rest, possibly empty.
template <class T>
const Hopseq<T>& tail(const DNonEmpty<T>& d) {
  return d.rest;
}

/// f(b) gives (x, next seed or nothing): x, then the unfolding from the next seed if any. f
/// returns std::pair<T, std::optional<B>>; each later step runs when the consumer gets there.
template <class F, class B>
auto unfoldr(F f, B b) {
  using T = typename std::invoke_result_t<F&, B>::first_type;
  auto step = f(b);
  auto rest = hopseq::unfoldr(
      [f](std::optional<B> s) -> std::optional<std::pair<T, std::optional<B>>> {
        if (!s) return std::nullopt;
        auto r = f(*s);
        return std::pair{std::move(r.first), std::move(r.second)};
      },
      std::move(step.second));
  return DNonEmpty<T>{std::move(step.first), std::move(rest)};
}

/// g over every element.
template <class G, class T>
auto map(G g, const DNonEmpty<T>& d) {
  using U = std::decay_t<std::invoke_result_t<G&, const T&>>;
  return DNonEmpty<U>{g(d.first), hopseq::map(g, d.rest)};
}

/// `v <$ d`: v first, without looking at d, then one v per element of d's rest.
template <class V, class T>
DNonEmpty<std::decay_t<V>> replaceWith(V&& v, const DNonEmpty<T>& d) {
  using U = std::decay_t<V>;
  U x = std::forward<V>(v);
  return {x, hopseq::map([x](const T&) { return x; }, d.rest)};
}

/// The elements of k(e) for each element e of m, in order: k of the first element gives the
/// first element, every later k(e) is reached only as the reader gets to it.
template <class T, class K>
auto bind(const DNonEmpty<T>& m, K k) {
  using R = std::decay_t<std::invoke_result_t<K&, const T&>>;
  using U = typename R::value_type;
  R first = k(m.first);
  Hopseq<U> later = hopseq::bind(m.rest, [k](const T& e) { return toHopseq(k(e)); });
  return R{std::move(first.first), hopseq::append(first.rest, later)};
}

/// For each x of p, g(x, y) for each y of q.
template <class G, class T, class U>
auto liftA2(G g, const DNonEmpty<T>& p, const DNonEmpty<U>& q) {
  return bind(p, [g, q](const T& x) { return map([g, x](const U& y) { return g(x, y); }, q); });
}

/// The list literal with a length hint: the hint is ignored; an empty list raises as `fromList`.
template <class T>
DNonEmpty<T> fromListN(std::int64_t, const base::LazyList<T>& xs) {
  return fromList(xs);
}
/// The string literal; the empty string raises "Data.Hopseq.DNonEmpty.fromList: empty list".
inline DNonEmpty<char32_t> fromString(std::u32string_view s) {
  return fromList(base::LazyList<char32_t>::fromRange(s.begin(), s.end()));
}

/// The tag of DNonEmpty.
struct DNonEmptyF {
  template <class A>
  using apply = DNonEmpty<A>;
};

template <class T>
bool operator==(const DNonEmpty<T>& a, const DNonEmpty<T>& b) requires std::equality_comparable<T> {
  return a.first == b.first && a.rest == b.rest;
}

/// The order of the whole element lists; differing first elements decide without the rests.
template <class T>
auto operator<=>(const DNonEmpty<T>& a, const DNonEmpty<T>& b) requires requires(const Hopseq<T>& h) {
  h <=> h;
}
{
  using R = decltype(a.rest <=> b.rest);
  auto c = base::detail::synthThreeWay(a.first, b.first);
  if (c != 0) return R(c);
  return a.rest <=> b.rest;
}

/// d appended to itself n times, by doubling; n <= 0 raises "stimes: positive multiplier
/// expected".
template <class N, class T>
DNonEmpty<T> stimes(const N& n, const DNonEmpty<T>& d) {
  return base::stimesDefault(n, d, [](const DNonEmpty<T>& a, const DNonEmpty<T>& b) { return append(a, b); });
}

}  // namespace dnonempty
}  // namespace hopseq

/// "fromNonEmpty " and the non-empty list at precedence 10; in parentheses above 10.
template <class T>
struct base::Show<hopseq::dnonempty::DNonEmpty<T>> {
  static void showsPrec(int d, const hopseq::dnonempty::DNonEmpty<T>& x, std::string& out) {
    base::showParen(out, d > 10, [&] {
      out.append("fromNonEmpty ");
      base::Show<base::NonEmpty<T>>::showsPrec(10, hopseq::dnonempty::toNonEmpty(x), out);
    });
  }
};

template <class T>
struct base::Semigroup<hopseq::dnonempty::DNonEmpty<T>> : base::SemigroupDefaults<hopseq::dnonempty::DNonEmpty<T>> {
  static hopseq::dnonempty::DNonEmpty<T> sappend(const hopseq::dnonempty::DNonEmpty<T>& a,
                                                 const hopseq::dnonempty::DNonEmpty<T>& b) {
    return hopseq::dnonempty::append(a, b);
  }
};

template <class A>
struct base::TagTraits<hopseq::dnonempty::DNonEmpty<A>> {
  using tag = hopseq::dnonempty::DNonEmptyF;
  using elem = A;
};

template <>
struct base::Functor<hopseq::dnonempty::DNonEmptyF> : base::FunctorDefaults<hopseq::dnonempty::DNonEmptyF> {
  template <class Fn, class A>
  static auto fmap(Fn&& f, const hopseq::dnonempty::DNonEmpty<A>& d) {
    return hopseq::dnonempty::map(std::forward<Fn>(f), d);
  }
  template <class B, class A>
  static auto replaceWith(B&& v, const hopseq::dnonempty::DNonEmpty<A>& d) {
    return hopseq::dnonempty::replaceWith(std::forward<B>(v), d);
  }
};
template <>
struct base::Applicative<hopseq::dnonempty::DNonEmptyF> : base::ApplicativeDefaults<hopseq::dnonempty::DNonEmptyF> {
  template <class A>
  static auto pure(A&& x) {
    return hopseq::dnonempty::singleton(std::forward<A>(x));
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const hopseq::dnonempty::DNonEmpty<A>& a, const hopseq::dnonempty::DNonEmpty<B>& b) {
    return hopseq::dnonempty::liftA2(std::move(f), a, b);
  }
};
template <>
struct base::Monad<hopseq::dnonempty::DNonEmptyF> : base::MonadDefaults<hopseq::dnonempty::DNonEmptyF> {
  template <class A, class K>
  static auto bind(const hopseq::dnonempty::DNonEmpty<A>& m, K k) {
    return hopseq::dnonempty::bind(m, std::move(k));
  }
};

/// The folds over the first element and then the rest; none of them fails.
template <>
struct base::Foldable<hopseq::dnonempty::DNonEmptyF> : base::FoldableDefaults<hopseq::dnonempty::DNonEmptyF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const hopseq::dnonempty::DNonEmpty<A>& t) {
    z = hopseq::foldrPrime(f, std::move(z), t.rest);
    return f(t.first, std::move(z));
  }
  template <class Fn, class B, class A>
  static B foldl(Fn f, B z, const hopseq::dnonempty::DNonEmpty<A>& t) {
    return hopseq::foldlPrime(f, f(std::move(z), t.first), t.rest);
  }
  template <class A>
  static std::vector<A> toList(const hopseq::dnonempty::DNonEmpty<A>& t) {
    std::vector<A> xs{t.first};
    hopseq::detail::walkStrict<A>(t.rest.root(), t.rest.runLength(), [&xs](const A& x) {
      xs.push_back(x);
      return true;
    });
    return xs;
  }
  /// Always false, without looking at the value.
  template <class A>
  static bool null(const hopseq::dnonempty::DNonEmpty<A>&) {
    return false;
  }
  template <class A>
  static std::size_t length(const hopseq::dnonempty::DNonEmpty<A>& t) {
    return 1 + static_cast<std::size_t>(hopseq::length(t.rest));
  }
  template <class X, class A>
  static bool elem(const X& x, const hopseq::dnonempty::DNonEmpty<A>& t) {
    return x == t.first || hopseq::elem(A(x), t.rest);
  }
};

/// The first element deeply, then each element of the rest in order.
template <class T>
struct base::NFData<hopseq::dnonempty::DNonEmpty<T>> {
  static void rnf(const hopseq::dnonempty::DNonEmpty<T>& d) {
    base::NFData<T>::rnf(d.first);
    base::NFData<hopseq::Hopseq<T>>::rnf(d.rest);
  }
};

namespace hopseq::detail {
/// The platform's non-empty list in its text form `x :| [y,z]` (infix, precedence 5).
template <class T>
struct NonEmptyText {
  base::NonEmpty<T> value;
};
}  // namespace hopseq::detail

template <class T>
struct base::Read<hopseq::detail::NonEmptyText<T>> {
  static std::optional<hopseq::detail::NonEmptyText<T>> readPrec(base::ReadInput& in, int d) {
    auto r = base::readInfix<T, std::vector<T>>(in, d, 5, ":|");
    if (!r) return std::nullopt;
    return hopseq::detail::NonEmptyText<T>{base::NonEmpty<T>(std::move(r->first), std::move(r->second))};
  }
};

/// "fromNonEmpty" and the non-empty list at precedence 10 (so in parentheses), at precedence 10
/// or less.
template <class T>
struct base::Read<hopseq::dnonempty::DNonEmpty<T>> {
  static std::optional<hopseq::dnonempty::DNonEmpty<T>> readPrec(base::ReadInput& in, int d) {
    if (d > 10) return std::nullopt;
    std::size_t m = in.mark();
    if (!in.ident("fromNonEmpty")) return std::nullopt;
    auto ne = base::readPrec<hopseq::detail::NonEmptyText<T>>(in, 10);
    if (!ne) {
      in.reset(m);
      return std::nullopt;
    }
    return hopseq::dnonempty::fromNonEmpty(ne->value);
  }
};

/// List literals: fromList (an empty list raises), fromListN (the count ignored) and toList.
template <class T>
struct base::IsList<hopseq::dnonempty::DNonEmpty<T>> {
  using Item = T;
  using List = base::LazyList<T>;
  static hopseq::dnonempty::DNonEmpty<T> fromList(const List& xs) { return hopseq::dnonempty::fromList(xs); }
  static hopseq::dnonempty::DNonEmpty<T> fromListN(std::int64_t n, const List& xs) {
    return hopseq::dnonempty::fromListN(n, xs);
  }
  static List toList(const hopseq::dnonempty::DNonEmpty<T>& d) { return hopseq::dnonempty::toList(d); }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace hopseq::dnonempty {
using base::operator<<;
}
