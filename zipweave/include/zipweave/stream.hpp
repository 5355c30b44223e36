#pragma once
// Element streams and bundles, aligned by one state machine.
//
// A Stream<A> is a pure step function over a hidden state: stepping it gives `Yield` (an element
// and the stream from the next state), `Skip` (the stream from the next state, no element) or
// `Done`. Stepping the same value again gives the same answer, so a finished stream stays
// finished. A Bundle<A> is a stream with a size hint: `Exact` k, `Max` k or `Unknown`.
//
// Aligning steps the first stream until it yields (each of its elements costs one `Skip` of the
// result), then the second; when the second is done, the pending first element comes out as
// `This` and the second is stepped again, from its final state, after every further element.
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/lazy.hpp"
#include "base/these.hpp"
#include "zipweave/class.hpp"

namespace zipweave {

/// How many elements a bundle holds: exactly `n`, at most `n`, or unknown.
struct SizeHint {
  enum Kind { Exact, Max, Unknown };
  Kind kind = Unknown;
  std::size_t n = 0;
  bool operator==(const SizeHint&) const = default;
};
/// A hint valid as long as the longer of two streams.
FAMILY_EXPORT SizeHint larger(SizeHint a, SizeHint b);
/// A hint valid as long as the shorter of two streams.
FAMILY_EXPORT SizeHint smaller(SizeHint a, SizeHint b);

template <class A>
class Stream;

namespace detail {
[[noreturn]] FAMILY_EXPORT void throwStreamTooDeep();
}  // namespace detail

/// The answer of one step of a stream.
template <class A>
struct Step {
  enum Kind { Yield, Skip, Done };
};

/// A pure stream of elements; copies share the state.
template <class A>
class Stream {
 public:
  /// The stepping of one state: the answer and the stream from the next state.
  struct Node {
    virtual ~Node() = default;
    virtual void step(std::optional<A>& value, typename Step<A>::Kind& kind, Stream& next) const = 0;
  };

  Stream() = default;
  explicit Stream(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
  Stream(const Stream&) = default;
  Stream(Stream&&) noexcept = default;
  Stream& operator=(const Stream&) = default;
  Stream& operator=(Stream&&) noexcept = default;
  // A stream zipped or aligned many times over holds a chain of nodes: freed in a loop.
  ~Stream() {
    if (node_) base::detail::releaseShared(std::move(node_));
  }

  /// Steps once: fills `value` for a Yield and `next` for Yield and Skip; an empty stream is Done.
  /// A step of a stream built from others steps them in turn; one nested too deep for the
  /// thread's stack (a stream zipped or aligned with others many thousand times over) raises
  /// ErrorCall "zipweave: stream nested too deep for this thread's stack" instead.
  typename Step<A>::Kind step(std::optional<A>& value, Stream& next) const {
    typename Step<A>::Kind kind = Step<A>::Done;
    if (node_) {
      if (base::detail::stackNearlyFull()) detail::throwStreamTooDeep();
      node_->step(value, kind, next);
    }
    return kind;
  }

  /// The stream of a vector's elements from index `i` on (index states, `Done` at the end).
  static Stream fromVector(std::shared_ptr<const std::vector<A>> v, std::size_t i = 0) {
    struct Indexed final : Node {
      std::shared_ptr<const std::vector<A>> v;
      std::size_t i;
      Indexed(std::shared_ptr<const std::vector<A>> w, std::size_t j) : v(std::move(w)), i(j) {}
      void step(std::optional<A>& value, typename Step<A>::Kind& kind, Stream& next) const override {
        if (i >= v->size()) return;
        value = (*v)[i];
        kind = Step<A>::Yield;
        next = fromVector(v, i + 1);
      }
    };
    return Stream(std::make_shared<Indexed>(std::move(v), i));
  }

  /// Every element, stepping to the end (a loop).
  std::vector<A> toVector() const {
    std::vector<A> out;
    Stream cur = *this;
    for (;;) {
      std::optional<A> x;
      Stream next;
      auto k = cur.step(x, next);
      if (k == Step<A>::Done) return out;
      if (k == Step<A>::Yield) out.push_back(std::move(*x));
      cur = std::move(next);
    }
  }

 private:
  std::shared_ptr<const Node> node_;
};

/// A stream with its size hint.
template <class A>
struct Bundle {
  Stream<A> elements;
  SizeHint size;

  /// A vector of the elements, allocated from the hint when it bounds the size.
  std::vector<A> toVector() const {
    std::vector<A> out;
    if (size.kind != SizeHint::Unknown) out.reserve(size.n);
    for (A& x : elements.toVector()) out.push_back(std::move(x));
    return out;
  }
};

/// The tags of Stream and Bundle.
struct StreamF {
  template <class A>
  using apply = Stream<A>;
};
struct BundleF {
  template <class A>
  using apply = Bundle<A>;
};

namespace detail {

template <class Fn, class A, class B>
class AlignNode final : public Stream<base::Result<Fn&, const These<A, B>&>>::Node {
 public:
  using C = base::Result<Fn&, const These<A, B>&>;
  using K = typename Step<C>::Kind;
  AlignNode(std::shared_ptr<Fn> f, Stream<A> sa, Stream<B> sb, std::optional<A> pending, bool doneA)
      : f_(std::move(f)), sa_(std::move(sa)), sb_(std::move(sb)), pending_(std::move(pending)), doneA_(doneA) {}

  void step(std::optional<C>& value, K& kind, Stream<C>& next) const override {
    using T = These<A, B>;
    if (!pending_ && !doneA_) {
      std::optional<A> x;
      Stream<A> sa2;
      kind = Step<C>::Skip;
      switch (sa_.step(x, sa2)) {
        case Step<A>::Yield:
          next = make(sa2, sb_, std::move(x), false);
          return;
        case Step<A>::Skip:
          next = make(sa2, sb_, std::nullopt, false);
          return;
        case Step<A>::Done:
          next = make(sa_, sb_, std::nullopt, true);
          return;
      }
    }
    std::optional<B> y;
    Stream<B> sb2;
    switch (sb_.step(y, sb2)) {
      case Step<B>::Yield:
        kind = Step<C>::Yield;
        value = (*f_)(pending_ ? T::these(*pending_, *y) : T::That(*y));
        next = make(sa_, sb2, std::nullopt, doneA_);
        return;
      case Step<B>::Skip:
        kind = Step<C>::Skip;
        next = make(sa_, sb2, pending_, doneA_);
        return;
      case Step<B>::Done:
        if (pending_) {
          kind = Step<C>::Yield;
          value = (*f_)(T::This(*pending_));
          next = make(sa_, sb_, std::nullopt, false);
        } else {
          kind = Step<C>::Done;
        }
        return;
    }
  }

  Stream<C> make(Stream<A> sa, Stream<B> sb, std::optional<A> pending, bool doneA) const {
    return Stream<C>(std::make_shared<AlignNode>(f_, std::move(sa), std::move(sb), std::move(pending), doneA));
  }

 private:
  std::shared_ptr<Fn> f_;
  Stream<A> sa_;
  Stream<B> sb_;
  std::optional<A> pending_;
  bool doneA_;
};

template <class Fn, class A, class B>
class ZipNode final : public Stream<base::Result<Fn&, const A&, const B&>>::Node {
 public:
  using C = base::Result<Fn&, const A&, const B&>;
  using K = typename Step<C>::Kind;
  ZipNode(std::shared_ptr<Fn> f, Stream<A> sa, Stream<B> sb, std::optional<A> held)
      : f_(std::move(f)), sa_(std::move(sa)), sb_(std::move(sb)), held_(std::move(held)) {}

  void step(std::optional<C>& value, K& kind, Stream<C>& next) const override {
    if (!held_) {
      std::optional<A> x;
      Stream<A> sa2;
      auto k = sa_.step(x, sa2);
      if (k == Step<A>::Done) return;
      kind = Step<C>::Skip;
      next = make(sa2, sb_, std::move(x));
      return;
    }
    std::optional<B> y;
    Stream<B> sb2;
    auto k = sb_.step(y, sb2);
    if (k == Step<B>::Done) return;
    if (k == Step<B>::Skip) {
      kind = Step<C>::Skip;
      next = make(sa_, sb2, held_);
      return;
    }
    kind = Step<C>::Yield;
    value = (*f_)(*held_, *y);
    next = make(sa_, sb2, std::nullopt);
  }
  Stream<C> make(Stream<A> sa, Stream<B> sb, std::optional<A> held) const {
    return Stream<C>(std::make_shared<ZipNode>(f_, std::move(sa), std::move(sb), std::move(held)));
  }

 private:
  std::shared_ptr<Fn> f_;
  Stream<A> sa_;
  Stream<B> sb_;
  std::optional<A> held_;
};

template <class Fn, class A>
class MapNode final : public Stream<base::Result<Fn&, const A&>>::Node {
 public:
  using C = base::Result<Fn&, const A&>;
  MapNode(std::shared_ptr<Fn> f, Stream<A> s) : f_(std::move(f)), s_(std::move(s)) {}
  void step(std::optional<C>& value, typename Step<C>::Kind& kind, Stream<C>& next) const override {
    std::optional<A> x;
    Stream<A> s2;
    auto k = s_.step(x, s2);
    if (k == Step<A>::Done) return;
    if (k == Step<A>::Yield) value = (*f_)(*x);
    kind = k == Step<A>::Yield ? Step<C>::Yield : Step<C>::Skip;
    next = Stream<C>(std::make_shared<MapNode>(f_, std::move(s2)));
  }

 private:
  std::shared_ptr<Fn> f_;
  Stream<A> s_;
};

}  // namespace detail

}  // namespace zipweave

template <class A>
struct base::TagTraits<zipweave::Stream<A>> {
  using tag = zipweave::StreamF;
  using elem = A;
};
template <class A>
struct base::TagTraits<zipweave::Bundle<A>> {
  using tag = zipweave::BundleF;
  using elem = A;
};

/// Each element mapped as it is stepped.
template <>
struct base::Functor<zipweave::StreamF> : base::FunctorDefaults<zipweave::StreamF> {
  template <class Fn, class A>
  static zipweave::Stream<base::Result<Fn&, const A&>> fmap(Fn&& f, const zipweave::Stream<A>& s) {
    using N = zipweave::detail::MapNode<std::decay_t<Fn>, A>;
    return zipweave::Stream<base::Result<Fn&, const A&>>(
        std::make_shared<N>(std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(f)), s));
  }
};
/// The stream mapped; the hint kept.
template <>
struct base::Functor<zipweave::BundleF> : base::FunctorDefaults<zipweave::BundleF> {
  template <class Fn, class A>
  static zipweave::Bundle<base::Result<Fn&, const A&>> fmap(Fn&& f, const zipweave::Bundle<A>& b) {
    return {base::Functor<zipweave::StreamF>::fmap(std::forward<Fn>(f), b.elements), b.size};
  }
};

namespace zipweave {

template <>
struct Zipweave<StreamF> : ZipweaveDefaults<StreamF> {
  /// The aligning machine.
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& f, const Stream<A>& a, const Stream<B>& b) {
    using N = detail::AlignNode<std::decay_t<Fn>, A, B>;
    return Stream<typename N::C>(
        std::make_shared<N>(std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(f)), a, b, std::nullopt, false));
  }
  template <class A, class B>
  static Stream<These<A, B>> align(const Stream<A>& a, const Stream<B>& b) {
    return alignWith([](const These<A, B>& t) { return t; }, a, b);
  }
};
template <>
struct Align<StreamF> {
  /// The stream that is done at once.
  template <class A>
  static Stream<A> nil() {
    return {};
  }
};
template <>
struct Zip<StreamF> : ZipDefaults<StreamF> {
  /// Ends as soon as either stream ends.
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& f, const Stream<A>& a, const Stream<B>& b) {
    using N = detail::ZipNode<std::decay_t<Fn>, A, B>;
    return Stream<typename N::C>(
        std::make_shared<N>(std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(f)), a, b, std::nullopt));
  }
  template <class A, class B>
  static Stream<std::pair<A, B>> zip(const Stream<A>& a, const Stream<B>& b) {
    return zipWith([](const A& x, const B& y) { return std::pair<A, B>(x, y); }, a, b);
  }
};

template <>
struct Zipweave<BundleF> : ZipweaveDefaults<BundleF> {
  /// The machine over the element streams; the larger of the two hints.
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& f, const Bundle<A>& a, const Bundle<B>& b) {
    auto s = Zipweave<StreamF>::alignWith(std::forward<Fn>(f), a.elements, b.elements);
    return Bundle<base::ElemOf<decltype(s)>>{std::move(s), larger(a.size, b.size)};
  }
  template <class A, class B>
  static Bundle<These<A, B>> align(const Bundle<A>& a, const Bundle<B>& b) {
    return alignWith([](const These<A, B>& t) { return t; }, a, b);
  }
};
template <>
struct Align<BundleF> {
  /// No element, hint `Exact` 0.
  template <class A>
  static Bundle<A> nil() {
    return {Stream<A>(), SizeHint{SizeHint::Exact, 0}};
  }
};
template <>
struct Zip<BundleF> : ZipDefaults<BundleF> {
  /// The element streams zipped; the smaller of the two hints.
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& f, const Bundle<A>& a, const Bundle<B>& b) {
    auto s = Zip<StreamF>::zipWith(std::forward<Fn>(f), a.elements, b.elements);
    return Bundle<base::ElemOf<decltype(s)>>{std::move(s), smaller(a.size, b.size)};
  }
  template <class A, class B>
  static Bundle<std::pair<A, B>> zip(const Bundle<A>& a, const Bundle<B>& b) {
    return zipWith([](const A& x, const B& y) { return std::pair<A, B>(x, y); }, a, b);
  }
};

}  // namespace zipweave
