#pragma once
// Difference lists: a sequence held as "its elements in front of whatever list follows", so that
// appending at either end costs the same small constant and reading out happens on demand.
#include <sys/single_threaded.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/alternative.hpp"
#include "base/applicative.hpp"
#include "base/exception.hpp"
#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/is_list.hpp"
#include "base/lazy.hpp"
#include "base/lazy_list.hpp"
#include "base/monad.hpp"
#include "base/monad_fail.hpp"
#include "base/monoid.hpp"
#include "base/nfdata.hpp"
#include "base/read.hpp"
#include "base/semigroup.hpp"
#include "base/show.hpp"
#include "base/traversable.hpp"
#include "hopseq/detail/tree.hpp"

namespace hopseq {

/// A difference list of T. Immutable; copies share; every read-out computes its list afresh.
template <class T>
class Hopseq {
 public:
  using value_type = T;
  using List = base::LazyList<T>;
  /// The list that follows the elements, handed over unevaluated.
  using Tail = typename List::LazyTail;
  /// The function a difference list stands for.
  using Function = typename detail::Node<T>::Function;

  /// The empty difference list.
  Hopseq() noexcept = default;
  Hopseq(const Hopseq& o) noexcept : node_(detail::retain(o.node_)), len_(o.len_) {}
  Hopseq(Hopseq&& o) noexcept : node_(std::exchange(o.node_, nullptr)), len_(o.len_), refs_(o.refs_) {}
  Hopseq& operator=(Hopseq o) noexcept {
    if (o.node_ == node_ && node_ && refs_ + o.refs_ <= kMaxRefs) [[likely]] {
      // `d = snoc(d, x)`: the new value shares this one's node, so this one keeps both references
      // instead of letting one go, which would be a second atomic step on the node.
      refs_ += o.refs_;
      len_ = o.len_;
      o.node_ = nullptr;
      return *this;
    }
    std::swap(node_, o.node_);
    std::swap(len_, o.len_);
    std::swap(refs_, o.refs_);
    return *this;
  }
  ~Hopseq() { detail::release(node_, refs_); }

  /// The tree's root (null for the empty list) and, when it is a run, how much of it this value
  /// sees; for the walkers.
  detail::Counted* root() const noexcept { return node_; }
  std::size_t runLength() const noexcept { return len_; }
  /// How many references to the root this value holds.
  std::uint32_t heldRefs() const noexcept { return refs_; }

  /// Takes over refs references to n.
  static Hopseq adopt(detail::Counted* n, std::size_t len = 0, std::uint32_t refs = 1) noexcept {
    Hopseq d;
    d.node_ = n;
    d.len_ = std::uint32_t(len);
    d.refs_ = refs;
    return d;
  }
  /// Gives up this value's root with every reference it holds, leaving it empty.
  detail::Counted* takeAll() noexcept {
    refs_ = 1;
    return std::exchange(node_, nullptr);
  }
  /// Gives up this value's root with one reference, leaving it empty.
  detail::Counted* take() noexcept {
    if (node_ && refs_ > 1) detail::release(node_, refs_ - 1);  // never the last: one is kept
    return takeAll();
  }

 private:
  // Bounds the references one value gathers, far below what the node's count can hold.
  static constexpr std::uint32_t kMaxRefs = std::uint32_t{1} << 20;

  detail::Counted* node_ = nullptr;
  std::uint32_t len_ = 0;
  std::uint32_t refs_ = 1;
};

namespace detail {
template <class T, class P>
Hopseq<T> make(P p) {
  return Hopseq<T>::adopt(new NodeOf<P>(std::move(p)));
}
/// A node with the children a and b (references taken here).
template <class T, class P>
Hopseq<T> makeWith(P p, const Hopseq<T>& a, const Hopseq<T>* b = nullptr) {
  auto* n = new NodeOf<P>(std::move(p));
  n->kids[0] = retain(a.root());
  n->lens[0] = a.runLength();
  if (b) {
    n->kids[1] = retain(b->root());
    n->lens[1] = b->runLength();
  }
  return Hopseq<T>::adopt(n);
}

/// x after d. When d ends where its run's taken slots end, x takes the next slot in place,
/// together with the new value's reference in one atomic step (a value moved in, `owned`, that
/// is the run's only holder needs no atomic step at all); otherwise x starts a new run after d.
template <class T>
Hopseq<T> snocRun(const Hopseq<T>& d, T&& x, Hopseq<T>* owned) {
  using Run = typename Node<T>::Run;
  std::size_t cap = kFirstRun<T>;
  if (Counted* n = d.root(); n && n->kind == Kind::Run) [[likely]] {
    auto* r = static_cast<Run*>(n);
    const std::size_t i = d.runLength();
    // What taking slot i adds to the node's word: the slot, and the new value's reference.
    std::uint64_t took = 0;
    if (i < r->cap) {
      std::uint64_t w = n->word.load(std::memory_order_acquire);
      if (owned && (w & kRefMask) == owned->heldRefs()) {
        // d holds every reference, which pass to the result, and nobody else can see the node.
        if ((w >> 32) == i) {
          took = kSlot;
          n->word.store(w + took, std::memory_order_relaxed);
        }
      } else if (__libc_single_threaded) {
        // No other thread can claim the slot meanwhile, and one made later sees these stores
        // through its creation.
        if ((w >> 32) == i) {
          took = kSlot + 1;
          n->word.store(w + took, std::memory_order_relaxed);
        }
      } else {
        while ((w >> 32) == i) {
          if (n->word.compare_exchange_weak(w, w + kSlot + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
            took = kSlot + 1;
            break;
          }
        }
      }
    }
    if (took) [[likely]] {
      try {
        ::new (r->slot(i)) T(std::move(x));
      } catch (...) {
        // Nobody else can have taken a later slot: no value ends there yet.
        n->word.fetch_sub(took, std::memory_order_acq_rel);
        throw;
      }
      if (took == kSlot) {
        const std::uint32_t refs = owned->heldRefs();
        return Hopseq<T>::adopt(owned->takeAll(), i + 1, refs);
      }
      return Hopseq<T>::adopt(n, i + 1);
    }
    // A full run at its end grows; a branch off the middle of a run starts small.
    if (i == r->cap) cap = std::min(r->cap * 2, kMaxRun<T>);
  }
  auto* r = Run::make(cap);
  try {
    ::new (r->slot(0)) T(std::move(x));
  } catch (...) {
    Run::destroyFn(r);  // no slot is taken yet
    throw;
  }
  r->word.fetch_add(kSlot, std::memory_order_relaxed);
  r->lens[0] = d.runLength();
  r->kids[0] = owned ? owned->take() : retain(d.root());
  return Hopseq<T>::adopt(r, 1);
}
}  // namespace detail

/// Wraps any function from the following list to the whole list; nothing validates it.
template <class T>
Hopseq<T> UnsafeHopseq(typename Hopseq<T>::Function f) {
  return detail::make<T>(typename detail::Node<T>::Wrapped{std::move(f)});
}

/// d applied to the list t, t kept unevaluated until d's own elements run out.
template <class T>
base::LazyList<T> apply(const Hopseq<T>& d, typename Hopseq<T>::Tail t) {
  return detail::runFrom<T>(d.root(), d.runLength(), std::move(t));
}

/// d applied to the list t: d's elements, then t.
template <class T>
base::LazyList<T> apply(const Hopseq<T>& d, base::LazyList<T> t) {
  return apply(d, Hopseq<T>::Tail::ready(std::move(t)));
}

/// The function d stands for.
template <class T>
typename Hopseq<T>::Function unsafeApplyHopseq(const Hopseq<T>& d) {
  return [d](typename Hopseq<T>::Tail t) { return apply(d, std::move(t)); };
}

/// The elements of d, produced as they are walked.
template <class T>
base::LazyList<T> toList(const Hopseq<T>& d) {
  return apply(d, base::LazyList<T>());
}

/// No elements.
template <class T>
Hopseq<T> empty() {
  return Hopseq<T>();
}

/// One element.
template <class T>
Hopseq<std::decay_t<T>> singleton(T&& x) {
  using U = std::decay_t<T>;
  return detail::make<U>(typename detail::Node<U>::Single{std::forward<T>(x)});
}

/// The elements of xs; each read-out walks xs again.
template <class T>
Hopseq<T> fromList(base::LazyList<T> xs) {
  return detail::make<T>(typename detail::Node<T>::FromList{std::move(xs)});
}

/// p's elements, then q's; q is reached only when p's run out.
template <class T>
Hopseq<T> append(const Hopseq<T>& p, const Hopseq<T>& q) {
  return detail::makeWith<T>(typename detail::Node<T>::Append{}, p, &q);
}

/// x in front of d.
template <class T>
Hopseq<T> cons(T x, const Hopseq<T>& d) {
  if (!d.root()) return singleton(std::move(x));
  return detail::makeWith<T>(typename detail::Node<T>::Cons{std::move(x)}, d);
}

/// x after d.
template <class T>
Hopseq<T> snoc(const Hopseq<T>& d, T x) {
  return detail::snocRun<T>(d, std::move(x), nullptr);
}
/// x after d, reusing d's storage where d held it alone.
template <class T>
Hopseq<T> snoc(Hopseq<T>&& d, T x) {
  return detail::snocRun<T>(d, std::move(x), &d);
}

/// The pieces one after another, reached one by one: the list of pieces may be endless.
template <class T>
Hopseq<T> concat(base::LazyList<Hopseq<T>> pieces) {
  return detail::make<T>(typename detail::Node<T>::Concat{std::move(pieces)});
}

/// n copies of x; n <= 0 gives none.
template <class T>
Hopseq<T> replicate(std::int64_t n, T x) {
  return detail::make<T>(typename detail::Node<T>::Replicate{n, std::move(x)});
}

/// The first element; raises "Data.Hopseq.head: empty Hopseq" when there is none.
template <class T>
T head(const Hopseq<T>& d) {
  base::LazyList<T> xs = toList(d);
  if (xs.isNil()) detail::throwEmptyHead();
  return xs.head();
}

/// The plain list after the first element; raises "Data.Hopseq.tail: empty Hopseq" when there is
/// none.
template <class T>
base::LazyList<T> tail(const Hopseq<T>& d) {
  base::LazyList<T> xs = toList(d);
  if (xs.isNil()) detail::throwEmptyTail();
  return xs.tail();
}

/// While f(b) gives (x, b'), x then the unfolding from b'; each step runs when the consumer
/// gets past the previous element. f returns std::optional<std::pair<T, B>>.
template <class F, class B>
auto unfoldr(F f, B b) {
  using T = typename std::invoke_result_t<F&, B>::value_type::first_type;
  return detail::make<T>(typename detail::Node<T>::Deferred{
      [f = std::move(f), b = std::move(b)] { return base::LazyList<T>::unfoldr(f, b); }});
}

namespace detail {
template <class R, class T, class F>
R foldrList(std::shared_ptr<F> f, std::shared_ptr<const R> z, const base::LazyList<T>& xs) {
  if (xs.isNil()) return *z;
  return (*f)(xs.head(), base::Lazy<R>([f, z, t = xs.tailLazy()] { return foldrList<R>(f, z, t.force()); }));
}
}  // namespace detail

/// Right fold: f(x, rest) where rest is the fold of what follows x, computed on demand.
template <class F, class R, class T>
R foldr(F f, R z, const Hopseq<T>& d) {
  return detail::foldrList<R>(std::make_shared<F>(std::move(f)), std::make_shared<const R>(std::move(z)), toList(d));
}

/// f of each element, in order, as the consumer reaches it.
template <class F, class T>
auto map(F f, const Hopseq<T>& d) {
  using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
  using ErasedList = detail::ErasedList;
  detail::Mapped m{
      [](const detail::Counted* child, std::size_t len) -> ErasedList {
        return std::make_shared<const base::LazyList<T>>(hopseq::apply(
            Hopseq<T>::adopt(detail::retain(const_cast<detail::Counted*>(child)), len), base::LazyList<T>()));
      },
      [f = std::make_shared<F>(std::move(f))](const ErasedList& xs) -> ErasedList {
        return std::make_shared<const base::LazyList<U>>(
            static_cast<const base::LazyList<T>*>(xs.get())->map([f](const T& x) { return (*f)(x); }));
      }};
  auto* n = new detail::NodeOf<detail::Mapped>(std::move(m));
  n->kids[0] = detail::retain(d.root());
  n->lens[0] = d.runLength();
  return Hopseq<U>::adopt(n);
}

namespace detail {
template <class T>
base::LazyList<Hopseq<T>> interleave(Hopseq<T> sep, const base::LazyList<Hopseq<T>>& pieces) {
  using L = base::LazyList<Hopseq<T>>;
  if (pieces.isNil()) return L();
  return L::cons(pieces.head(), typename L::LazyTail([sep, rest = pieces.tailLazy()] {
                   const L& r = rest.force();
                   if (r.isNil()) return L();
                   return L::cons(sep, interleave(sep, r));
                 }));
}
}  // namespace detail

/// The pieces with sep between each two.
template <class T>
Hopseq<T> intercalate(const Hopseq<T>& sep, const base::LazyList<Hopseq<T>>& pieces) {
  return concat(detail::interleave(sep, pieces));
}

/// Strict left fold: z evaluated first, then each intermediate result in turn. Walks the tree
/// directly, without building the element list.
template <class F, class R, class T>
R foldlPrime(F f, R z, const Hopseq<T>& d) {
  detail::walkStrict<T>(d.root(), d.runLength(), [&](const T& x) {
    z = f(std::move(z), x);
    return true;
  });
  return z;
}

/// The number of elements.
template <class T>
std::int64_t length(const Hopseq<T>& d) {
  std::int64_t n = 0;
  detail::walkStrict<T>(d.root(), d.runLength(), [&n](const T&) {
    ++n;
    return true;
  });
  return n;
}

/// Whether there are no elements; looks at the first one only.
template <class T>
bool null(const Hopseq<T>& d) {
  return toList(d).isNil();
}

/// Whether some element y has x == y; stops at the first.
template <class T>
bool elem(const T& x, const Hopseq<T>& d) {
  bool found = false;
  detail::walkStrict<T>(d.root(), d.runLength(), [&](const T& y) {
    found = x == y;
    return !found;
  });
  return found;
}

/// The strict sum, from 0.
template <class T>
T sum(const Hopseq<T>& d) {
  return foldlPrime([](T acc, const T& y) { return acc + y; }, T(0), d);
}

/// The strict product, from 1.
template <class T>
T product(const Hopseq<T>& d) {
  return foldlPrime([](T acc, const T& y) { return acc * y; }, T(1), d);
}

namespace detail {
/// Every element, in order, walked once.
template <class T>
std::vector<T> elements(const Hopseq<T>& d) {
  std::vector<T> xs;
  walkStrict<T>(d.root(), d.runLength(), [&xs](const T& x) {
    xs.push_back(x);
    return true;
  });
  return xs;
}
/// The element kept by `maximum` (keep c when c >= y) or `minimum` (keep c when c <= y): the
/// earliest of equals.
template <bool Max, class T>
T extreme(const Hopseq<T>& d) {
  std::optional<T> c;
  walkStrict<T>(d.root(), d.runLength(), [&c](const T& y) {
    if (!c || !(Max ? *c >= y : *c <= y)) c = y;
    return true;
  });
  if (!c) base::error(Max ? "maximum: empty structure" : "minimum: empty structure");
  return std::move(*c);
}
}  // namespace detail

/// The greatest element, the earliest of equals; raises "maximum: empty structure" when there is
/// none.
template <class T>
T maximum(const Hopseq<T>& d) {
  return detail::extreme<true>(d);
}
/// The least element, the earliest of equals; raises "minimum: empty structure" when there is none.
template <class T>
T minimum(const Hopseq<T>& d) {
  return detail::extreme<false>(d);
}

/// Strict right fold f(x1, f(x2, ... f(xn, z))): walks every element first, then combines from
/// the last.
template <class F, class R, class T>
R foldrPrime(F f, R z, const Hopseq<T>& d) {
  std::vector<T> xs = detail::elements(d);
  for (std::size_t i = xs.size(); i-- > 0;) z = f(xs[i], std::move(z));
  return z;
}
/// Left fold f(... f(f(z, x1), x2) ..., xn).
template <class F, class R, class T>
R foldl(F f, R z, const Hopseq<T>& d) {
  return foldlPrime(std::move(f), std::move(z), d);
}
/// Right fold from the last element; no elements raise the plain list's error.
template <class F, class T>
T foldr1(F f, const Hopseq<T>& d) {
  return base::Foldable<base::VectorF>::foldr1(std::move(f), detail::elements(d));
}
/// Left fold from the first element; no elements raise the plain list's error.
template <class F, class T>
T foldl1(F f, const Hopseq<T>& d) {
  return base::Foldable<base::VectorF>::foldl1(std::move(f), detail::elements(d));
}
/// f of every element combined by the result's monoid, in order.
template <class F, class T>
auto foldMap(F f, const Hopseq<T>& d) {
  using M = std::decay_t<std::invoke_result_t<F&, const T&>>;
  std::vector<M> ms;
  detail::walkStrict<T>(d.root(), d.runLength(), [&](const T& x) {
    ms.push_back(f(x));
    return true;
  });
  return base::Monoid<M>::mconcat(ms);
}
/// Strict left fold from mempty: acc <> f(y) for every element y.
template <class F, class T>
auto foldMapPrime(F f, const Hopseq<T>& d) {
  using M = std::decay_t<std::invoke_result_t<F&, const T&>>;
  return foldlPrime([&f](M acc, const T& y) { return base::Monoid<M>::mappend(acc, f(y)); }, base::Monoid<M>::mempty(),
                    d);
}
/// The elements combined by their own monoid.
template <class T>
T fold(const Hopseq<T>& d) {
  return base::Monoid<T>::mconcat(detail::elements(d));
}

/// The elements of k(y) for each element y of d, in order; nothing runs until the result is
/// read, and each k(y) when the reader gets to it.
template <class K, class T>
auto bind(const Hopseq<T>& d, K k) {
  using U = typename std::decay_t<std::invoke_result_t<K&, const T&>>::value_type;
  return detail::make<U>(typename detail::Node<U>::Deferred{
      [d, k = std::move(k)] { return toList(concat(toList(d).map([k](const T& y) { return k(y); }))); }});
}

/// The view that matches a difference list without elements.
struct Nil {};
/// The view that matches a difference list with a first element x, and the plain rest xs.
template <class T>
struct Cons {
  T x;
  base::LazyList<T> xs;
};
/// Which of the two views matches d.
template <class T>
std::variant<Nil, Cons<T>> view(const Hopseq<T>& d) {
  base::LazyList<T> l = toList(d);
  if (l.isNil()) return Nil{};
  return Cons<T>{l.head(), l.tail()};
}

/// Equal element lists.
template <class T>
bool operator==(const Hopseq<T>& a, const Hopseq<T>& b) requires std::equality_comparable<T> {
  return toList(a) == toList(b);
}

/// Lexicographic order of the element lists.
template <class T>
auto operator<=>(const Hopseq<T>& a, const Hopseq<T>& b) requires requires(const base::LazyList<T>& l) {
  l <=> l;
}
{ return toList(a) <=> toList(b); }

}  // namespace hopseq

/// "fromList " and the element list in the element type's list form; in parentheses above
/// precedence 10.
template <class T>
struct base::Show<hopseq::Hopseq<T>> {
  static void showsPrec(int d, const hopseq::Hopseq<T>& x, std::string& out) {
    base::showParen(out, d > 10, [&] {
      out.append("fromList ");
      base::Show<base::LazyList<T>>::showsPrec(0, hopseq::toList(x), out);
    });
  }
};

namespace hopseq {
/// The type-constructor tag of Hopseq.
struct HopseqF {
  template <class A>
  using apply = Hopseq<A>;
};

/// d appended to itself n times (n = 0: empty), by repeated doubling; a negative n raises
/// "Data.Hopseq.stimes: negative multiplier".
template <class N, class T>
Hopseq<T> stimes(const N& n, const Hopseq<T>& d) {
  if (n < N(0)) detail::throwNegativeMultiplier();
  Hopseq<T> acc, x = d;
  for (N k = n; k > N(0); k = k / N(2)) {
    if (k % N(2) != N(0)) acc = append(acc, x);
    if (k / N(2) > N(0)) x = append(x, x);
  }
  return acc;
}
}  // namespace hopseq

template <class A>
struct base::TagTraits<hopseq::Hopseq<A>> {
  using tag = hopseq::HopseqF;
  using elem = A;
};

/// Combination is `append`; lists of difference lists combine by `concat`, piece by piece.
template <class T>
struct base::Semigroup<hopseq::Hopseq<T>> : base::SemigroupDefaults<hopseq::Hopseq<T>> {
  static hopseq::Hopseq<T> sappend(const hopseq::Hopseq<T>& x, const hopseq::Hopseq<T>& y) {
    return hopseq::append(x, y);
  }
  template <class Seq>
  static hopseq::Hopseq<T> sconcat(const Seq& xs) {
    if (std::begin(xs) == std::end(xs)) base::error("sconcat: empty structure");
    return hopseq::concat(base::LazyList<hopseq::Hopseq<T>>::fromRange(std::begin(xs), std::end(xs)));
  }
  template <class N>
  static hopseq::Hopseq<T> stimes(const N& n, const hopseq::Hopseq<T>& x) {
    return hopseq::stimes(n, x);
  }
};
template <class T>
struct base::Monoid<hopseq::Hopseq<T>> : base::MonoidDefaults<hopseq::Hopseq<T>> {
  static hopseq::Hopseq<T> mempty() { return {}; }
  template <class Seq>
  static hopseq::Hopseq<T> mconcat(const Seq& xs) {
    return hopseq::concat(base::LazyList<hopseq::Hopseq<T>>::fromRange(std::begin(xs), std::end(xs)));
  }
};
template <>
struct base::Functor<hopseq::HopseqF> : base::FunctorDefaults<hopseq::HopseqF> {
  template <class Fn, class A>
  static auto fmap(Fn&& f, const hopseq::Hopseq<A>& d) {
    return hopseq::map(std::forward<Fn>(f), d);
  }
};
template <>
struct base::Applicative<hopseq::HopseqF> : base::ApplicativeDefaults<hopseq::HopseqF> {
  template <class A>
  static hopseq::Hopseq<std::decay_t<A>> pure(A&& x) {
    return hopseq::singleton(std::forward<A>(x));
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const hopseq::Hopseq<A>& a, const hopseq::Hopseq<B>& b) {
    return hopseq::bind(a, [f, b](const A& x) { return hopseq::map([f, x](const B& y) { return f(x, y); }, b); });
  }
};
template <>
struct base::Monad<hopseq::HopseqF> : base::MonadDefaults<hopseq::HopseqF> {
  template <class A, class K>
  static auto bind(const hopseq::Hopseq<A>& m, K k) {
    return hopseq::bind(m, std::move(k));
  }
};

namespace hopseq {

/// `fail`: the message is dropped and the result is empty; never raises.
template <class T>
Hopseq<T> fail(std::string_view) {
  return Hopseq<T>();
}
/// `mzero`: no elements.
template <class T>
Hopseq<T> mzero() {
  return Hopseq<T>();
}
/// `mplus`: p's elements, then q's.
template <class T>
Hopseq<T> mplus(const Hopseq<T>& p, const Hopseq<T>& q) {
  return append(p, q);
}

/// `some v`: for an empty v, empty. A non-empty v has no first element that ever completes, so
/// demanding one raises "Data.Hopseq.some: endless for a non-empty argument" rather than hang.
template <class T>
Hopseq<base::LazyList<T>> some(const Hopseq<T>& v) {
  using L = base::LazyList<T>;
  return detail::make<L>(typename detail::Node<L>::Deferred{[v]() -> base::LazyList<L> {
    if (!null(v)) detail::throwEndless("some");
    return {};
  }});
}
/// `many v`: for an empty v, the one element []; a non-empty v raises as for `some`.
template <class T>
Hopseq<base::LazyList<T>> many(const Hopseq<T>& v) {
  using L = base::LazyList<T>;
  return detail::make<L>(typename detail::Node<L>::Deferred{[v]() -> base::LazyList<L> {
    if (!null(v)) detail::throwEndless("many");
    return base::LazyList<L>::singleton(L());
  }});
}

/// The list literal with a length hint: the hint is ignored.
template <class T>
Hopseq<T> fromListN(std::int64_t, base::LazyList<T> xs) {
  return fromList(std::move(xs));
}
/// The string literal: its characters.
inline Hopseq<char32_t> fromString(std::u32string_view s) {
  return fromList(base::LazyList<char32_t>::fromRange(s.begin(), s.end()));
}

}  // namespace hopseq

/// `fail` drops its message: the empty list.
template <>
struct base::MonadFail<hopseq::HopseqF> {
  template <class A>
  static hopseq::Hopseq<A> fail(const std::string& message) {
    return hopseq::fail<A>(message);
  }
};

/// Choice is `append`; `some`/`many` are hopseq::some and hopseq::many.
template <>
struct base::Alternative<hopseq::HopseqF> : base::AlternativeDefaults<hopseq::HopseqF> {
  template <class A>
  static hopseq::Hopseq<A> empty() {
    return {};
  }
  template <class A>
  static hopseq::Hopseq<A> alt(const hopseq::Hopseq<A>& x, const hopseq::Hopseq<A>& y) {
    return hopseq::append(x, y);
  }
};

/// Every fold works on the element list; the strict ones walk the tree without building it.
template <>
struct base::Foldable<hopseq::HopseqF> : base::FoldableDefaults<hopseq::HopseqF> {
  template <class A>
  static auto fold(const hopseq::Hopseq<A>& t) {
    return hopseq::fold(t);
  }
  template <class Fn, class A>
  static auto foldMap(Fn f, const hopseq::Hopseq<A>& t) {
    return hopseq::foldMap(std::move(f), t);
  }
  template <class Fn, class A>
  static auto foldMapPrime(Fn f, const hopseq::Hopseq<A>& t) {
    return hopseq::foldMapPrime(std::move(f), t);
  }
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const hopseq::Hopseq<A>& t) {
    return hopseq::foldrPrime(std::move(f), std::move(z), t);
  }
  template <class Fn, class B, class A>
  static B foldrPrime(Fn f, B z, const hopseq::Hopseq<A>& t) {
    return hopseq::foldrPrime(std::move(f), std::move(z), t);
  }
  template <class Fn, class B, class A>
  static B foldl(Fn f, B z, const hopseq::Hopseq<A>& t) {
    return hopseq::foldl(std::move(f), std::move(z), t);
  }
  template <class Fn, class B, class A>
  static B foldlPrime(Fn f, B z, const hopseq::Hopseq<A>& t) {
    return hopseq::foldlPrime(std::move(f), std::move(z), t);
  }
  template <class Fn, class A>
  static A foldr1(Fn f, const hopseq::Hopseq<A>& t) {
    return hopseq::foldr1(std::move(f), t);
  }
  template <class Fn, class A>
  static A foldl1(Fn f, const hopseq::Hopseq<A>& t) {
    return hopseq::foldl1(std::move(f), t);
  }
  template <class A>
  static std::vector<A> toList(const hopseq::Hopseq<A>& t) {
    return hopseq::detail::elements(t);
  }
  template <class A>
  static bool null(const hopseq::Hopseq<A>& t) {
    return hopseq::null(t);
  }
  template <class A>
  static std::size_t length(const hopseq::Hopseq<A>& t) {
    return static_cast<std::size_t>(hopseq::length(t));
  }
  template <class X, class A>
  static bool elem(const X& x, const hopseq::Hopseq<A>& t) {
    return hopseq::elem(A(x), t);
  }
  template <class A>
  static A maximum(const hopseq::Hopseq<A>& t) {
    return hopseq::maximum(t);
  }
  template <class A>
  static A minimum(const hopseq::Hopseq<A>& t) {
    return hopseq::minimum(t);
  }
  template <class A>
  static A sum(const hopseq::Hopseq<A>& t) {
    return hopseq::sum(t);
  }
  template <class A>
  static A product(const hopseq::Hopseq<A>& t) {
    return hopseq::product(t);
  }
};

/// Effects in element order: the element actions are formed first to last, then joined from the
/// last with liftA2 cons onto pure empty.
template <>
struct base::Traversable<hopseq::HopseqF> : base::TraversableDefaults<hopseq::HopseqF> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const hopseq::Hopseq<A>& t) {
    using GB = base::Result<Fn&, const A&>;
    using B = base::ElemOf<GB>;
    std::vector<GB> effects;
    hopseq::detail::walkStrict<A>(t.root(), t.runLength(), [&](const A& x) {
      effects.push_back(f(x));
      return true;
    });
    auto acc = base::Applicative<G>::pure(hopseq::Hopseq<B>());
    for (std::size_t i = effects.size(); i-- > 0;)
      acc = base::Applicative<G>::liftA2([](const B& b, const hopseq::Hopseq<B>& r) { return hopseq::cons(b, r); },
                                         effects[i], acc);
    return acc;
  }
};

/// Every element evaluated deeply, in order.
template <class T>
struct base::NFData<hopseq::Hopseq<T>> {
  static void rnf(const hopseq::Hopseq<T>& d) {
    hopseq::detail::walkStrict<T>(d.root(), d.runLength(), [](const T& x) {
      base::NFData<T>::rnf(x);
      return true;
    });
  }
};

/// "fromList" and the element list in the element type's list syntax, at precedence 10 or less.
template <class T>
struct base::Read<hopseq::Hopseq<T>> {
  static std::optional<hopseq::Hopseq<T>> readPrec(base::ReadInput& in, int d) {
    if (d > 10) return std::nullopt;
    std::size_t m = in.mark();
    if (!in.ident("fromList")) return std::nullopt;
    auto xs = base::readPrec<std::vector<T>>(in, 10);
    if (!xs) {
      in.reset(m);
      return std::nullopt;
    }
    return hopseq::fromList(base::LazyList<T>::fromVector(std::move(*xs)));
  }
};

/// List literals: fromList, fromListN (the count ignored) and toList.
template <class T>
struct base::IsList<hopseq::Hopseq<T>> {
  using Item = T;
  using List = base::LazyList<T>;
  static hopseq::Hopseq<T> fromList(const List& xs) { return hopseq::fromList(xs); }
  static hopseq::Hopseq<T> fromListN(std::int64_t n, const List& xs) { return hopseq::fromListN(n, xs); }
  static List toList(const hopseq::Hopseq<T>& d) { return hopseq::toList(d); }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace hopseq {
using base::operator<<;
}
