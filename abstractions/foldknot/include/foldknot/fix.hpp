#pragma once
// Fixed points of functors and the recursion schemes over them (Data.Fix).
//
//   Fix<F>  a value that is its outermost layer: `App<F, Fix<F>>`, built one layer at a time;
//   Mu<F>   a value known by what it folds to;
//   Nu<F>   a seed with a step that produces the layers when they are asked for.
//
// Layers are computed on demand and kept: `unfoldFix`, `hoistFix` and `hoistFixPrime` return at
// once and build each layer when it is first inspected, so an endless unfold is safe to build and
// to inspect partially.
//
// Algebras. The carrier type A of an algebra comes from its call operator when that is not a
// template (`[](const ListF<int, int>& l) -> int {...}`), otherwise it is named:
// `foldFix<int>(alg, v)`. An algebra whose parameter is `base::Lazy<App<F, A>>` receives its layer
// unevaluated: the children are folded only when it forces the layer, so an algebra that never
// looks at its layer returns at once even for an endless value (with a deferred carrier such as
// `base::Lazy<int>`, each level runs only when its result is demanded). Such a fold runs on
// demand, one nested call per level forced: it is meant for algebras that stop early, not for
// consuming a whole deep structure. Every other algebra receives
// a finished layer, and the fold runs on an explicit stack: a value a million layers deep folds
// without deep recursion. The explicit-stack schemes visit the elements of a layer through the
// functor's `fmap`, so they need a mapping that visits each element once, in the same order every
// time (every strict container does); a functor whose mapping defers the elements
// (`MapsEagerly<F>` false, such as lazy lists) is folded by the direct recursive definition.
//
// Natural transformations are generic callables (`[](const auto& layer) {...}`); the target
// functor is found from the transformation's result, or named: `hoistFix<G>(nt, v)`.
//
// Mu and Nu are represented by what produces their next layer (C++ has no function value that
// takes an algebra for every result type); their folds and hoists therefore use `fmap` of the
// source functor. No step runs before a fold, an unwrap or an inspection asks for it.
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/functor.hpp"
#include "base/generic.hpp"
#include "base/hkt.hpp"
#include "base/lazy.hpp"
#include "base/monad.hpp"
#include "base/prelude.hpp"
#include "base/traversable.hpp"

namespace foldknot {

template <class F>
class Fix;
template <class F>
class Mu;
template <class F>
class Nu;

/// False for functors whose `fmap` defers its elements; the strict schemes then recurse directly.
template <class F>
struct MapsEagerly : std::true_type {};
template <>
struct MapsEagerly<base::LazyListF> : std::false_type {};

namespace detail {

template <class F>
struct IsLazyValue : std::false_type {};
template <class T>
struct IsLazyValue<base::Lazy<T>> : std::true_type {
  using value_type = T;
};

/// The signature of a callable whose call operator is not a template.
template <class Fn, class = void>
struct CallSig {
  static constexpr bool known = false;
};
template <class R, class P>
struct CallSigOf {
  static constexpr bool known = true;
  using result = std::remove_cvref_t<R>;
  using param = std::remove_cvref_t<P>;
};
template <class R, class P>
struct CallSig<R (*)(P)> : CallSigOf<R, P> {};
template <class R, class P>
struct CallSig<R(P)> : CallSigOf<R, P> {};
template <class R, class C, class P>
struct CallSig<R (C::*)(P)> : CallSigOf<R, P> {};
template <class R, class C, class P>
struct CallSig<R (C::*)(P) const> : CallSigOf<R, P> {};
template <class R, class C, class P>
struct CallSig<R (C::*)(P) noexcept> : CallSigOf<R, P> {};
template <class R, class C, class P>
struct CallSig<R (C::*)(P) const noexcept> : CallSigOf<R, P> {};
template <class Fn>
struct CallSig<Fn, std::void_t<decltype(&Fn::operator())>> : CallSig<decltype(&Fn::operator())> {};

/// The carrier of an algebra: the named type A, or its call operator's result.
template <class A, class Alg>
struct Carrier {
  using type = A;
};
template <class Alg>
struct Carrier<void, Alg> {
  static_assert(CallSig<std::decay_t<Alg>>::known,
                "the algebra's call operator is a template: name the carrier type, as in foldFix<int>(alg, v)");
  using type = typename CallSig<std::decay_t<Alg>>::result;
};

/// An algebra that takes its layer unevaluated (`base::Lazy<...>`).
template <class Alg>
constexpr bool takesLazyLayer() {
  if constexpr (CallSig<std::decay_t<Alg>>::known)
    return IsLazyValue<typename CallSig<std::decay_t<Alg>>::param>::value;
  else
    return false;
}

/// The functor of a coalgebra: the named F, or the tag of its result.
template <class F, class Co, class S>
struct CoalgebraFunctor {
  using type = F;
};
template <class Co, class S>
struct CoalgebraFunctor<void, Co, S> {
  using type = base::TagOf<std::invoke_result_t<Co&, const S&>>;
};

/// The target functor of a natural transformation from F: the named G, or the tag of its
/// result on a probe layer.
template <class G, class F, class NT>
struct TargetFunctor {
  using type = G;
};
template <class F, class NT>
struct TargetFunctor<void, F, NT> {
  using type = base::TagOf<std::invoke_result_t<NT&, const base::App<F, base::detail::Probe>&>>;
};

/// Copies the elements of a layer into `out`, in the order `fmap` visits them.
template <class F, class L, class Out>
void collectElements(const L& layer, Out& out) {
  (void)base::Functor<F>::fmap(
      [&out](const auto& x) {
        out.push_back(x);
        return base::Unit{};
      },
      layer);
}

[[noreturn]] FAMILY_EXPORT void raiseShapeMismatch();

/// The layer with its elements replaced, in visiting order, by results[first...].
/// The explicit stacks of the schemes: chunked, so that growing never copies and the chunks come
/// from (and go back to) the ordinary heap instead of fresh pages on every call.
template <class T>
using Stack = std::deque<T>;

template <class F, class B, class L>
auto refill(const L& layer, Stack<B>& results, std::size_t first) {
  std::size_t i = first;
  return base::Functor<F>::fmap(
      [&results, &i](const auto&) -> B {
        if (i >= results.size()) raiseShapeMismatch();
        return std::move(results[i++]);
      },
      layer);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Fix

/// The fixed point whose value is its outermost layer.
template <class F>
class Fix {
 public:
  using Layer = base::App<F, Fix>;

  /// The constructor `Fix`: the layer seen as a value (`wrapFix`).
  explicit Fix(Layer layer) : layer_(base::Lazy<Layer>::ready(std::move(layer))) {}
  /// A value whose layer is computed on first inspection and then kept.
  explicit Fix(base::Lazy<Layer> deferred) : layer_(std::move(deferred)) {}

  Fix(const Fix&) = default;
  Fix(Fix&&) noexcept = default;
  Fix& operator=(const Fix& o) {
    Fix(o).swap(*this);
    return *this;
  }
  Fix& operator=(Fix&& o) noexcept {
    Fix(std::move(o)).swap(*this);
    return *this;
  }
  ~Fix() { release(); }
  void swap(Fix& o) noexcept { layer_.swap(o.layer_); }

  /// The field `unFix`: the layer, computed now if it was deferred.
  const Layer& unFix() const { return layer_.force(); }
  /// The layer as it is stored (possibly not yet computed).
  const base::Lazy<Layer>& deferredLayer() const noexcept { return layer_; }
  /// True once the layer has been computed.
  bool isEvaluated() const noexcept { return layer_.isEvaluated(); }

 private:
  template <class>
  friend struct base::Generic;

  // A long chain would otherwise be freed by one destructor call per layer. When this value is the
  // only holder of a computed layer, the children are moved to a work list before the layer dies.
  void release() noexcept {
    if constexpr (MapsEagerly<F>::value && base::IsFunctor<F>) {
      Layer* v = layer_.uniqueValue();
      if (v == nullptr) return;
      std::vector<Fix> work;
      try {
        detail::collectElements<F>(*v, work);
      } catch (...) {
        return;  // no memory for the work list: fall back to ordinary destruction
      }
      { base::Lazy<Layer> drop(std::move(layer_)); }
      while (!work.empty()) {
        Fix x(std::move(work.back()));
        work.pop_back();
        if (Layer* xv = x.layer_.uniqueValue()) {
          try {
            detail::collectElements<F>(*xv, work);
          } catch (...) {
          }
        }
      }
    }
  }

  base::Lazy<Layer> layer_;
};

/// `wrapFix`: a layer seen as a `Fix` value.
template <class L>
Fix<base::TagOf<L>> wrapFix(L layer) {
  return Fix<base::TagOf<L>>(std::move(layer));
}
/// `wrapFix` with the functor named, for layer types without a registered tag.
template <class F>
Fix<F> wrapFixOf(base::App<F, Fix<F>> layer) {
  return Fix<F>(std::move(layer));
}
/// `unwrapFix`: the layer of a `Fix` value.
template <class F>
const base::App<F, Fix<F>>& unwrapFix(const Fix<F>& v) {
  return v.unFix();
}

// ---------------------------------------------------------------------------
// foldFix / unfoldFix / refold

namespace detail {

template <class A, class F, class Alg>
A foldFixLazy(const std::shared_ptr<const Alg>& alg, const Fix<F>& v) {
  using LA = base::App<F, A>;
  return (*alg)(base::Lazy<LA>([alg, v]() -> LA {
    return base::Functor<F>::fmap([alg](const Fix<F>& c) { return foldFixLazy<A>(alg, c); }, v.unFix());
  }));
}

template <class A, class F, class Alg>
A foldFixDirect(const std::shared_ptr<const Alg>& alg, const Fix<F>& v) {
  return (*alg)(base::Functor<F>::fmap([alg](const Fix<F>& c) -> A { return foldFixDirect<A>(alg, c); }, v.unFix()));
}

/// Post-order fold on an explicit stack.
template <class A, class F, class Alg>
A foldFixStrict(Alg& alg, const Fix<F>& root) {
  struct Frame {
    Fix<F> node;
    std::size_t kidBegin, kidEnd, next, resBase;
  };
  Stack<Fix<F>> kids;
  Stack<A> results;
  Stack<Frame> frames;
  auto enter = [&](Fix<F> n) {
    std::size_t b = kids.size();
    collectElements<F>(n.unFix(), kids);
    frames.push_back(Frame{std::move(n), b, kids.size(), b, results.size()});
  };
  enter(root);
  for (;;) {
    Frame& f = frames.back();
    if (f.next < f.kidEnd) {
      Fix<F> c = kids[f.next++];
      enter(std::move(c));
      continue;
    }
    A r = alg(refill<F, A>(f.node.unFix(), results, f.resBase));
    results.erase(results.begin() + static_cast<std::ptrdiff_t>(f.resBase), results.end());
    kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(f.kidBegin), kids.end());
    frames.pop_back();
    if (frames.empty()) return r;
    results.push_back(std::move(r));
  }
}

template <class F, class Co, class S>
Fix<F> unfoldFixShared(const std::shared_ptr<const Co>& co, const S& seed) {
  using L = base::App<F, Fix<F>>;
  return Fix<F>(base::Lazy<L>([co, seed]() -> L {
    return base::Functor<F>::fmap([co](const S& c) { return unfoldFixShared<F>(co, c); }, (*co)(seed));
  }));
}

template <class B, class F, class Alg, class Co, class S>
B refoldLazy(const std::shared_ptr<const Alg>& alg, const std::shared_ptr<const Co>& co, const S& seed) {
  using LB = base::App<F, B>;
  return (*alg)(base::Lazy<LB>([alg, co, seed]() -> LB {
    return base::Functor<F>::fmap([alg, co](const S& c) { return refoldLazy<B, F>(alg, co, c); }, (*co)(seed));
  }));
}

template <class B, class F, class Alg, class Co, class S>
B refoldDirect(const std::shared_ptr<const Alg>& alg, const std::shared_ptr<const Co>& co, const S& seed) {
  return (*alg)(
      base::Functor<F>::fmap([alg, co](const S& c) -> B { return refoldDirect<B, F>(alg, co, c); }, (*co)(seed)));
}

/// Unfold and fold on an explicit stack; each layer lives only until its algebra has run.
template <class B, class F, class Alg, class Co, class S>
B refoldStrict(Alg& alg, Co& co, const S& root) {
  using L = std::remove_cvref_t<std::invoke_result_t<Co&, const S&>>;
  struct Frame {
    L layer;
    std::size_t kidBegin, kidEnd, next, resBase;
  };
  Stack<S> kids;
  Stack<B> results;
  Stack<Frame> frames;
  auto enter = [&](const S& s) {
    L layer = co(s);
    std::size_t b = kids.size();
    collectElements<F>(layer, kids);
    frames.push_back(Frame{std::move(layer), b, kids.size(), b, results.size()});
  };
  enter(root);
  for (;;) {
    Frame& f = frames.back();
    if (f.next < f.kidEnd) {
      S c = kids[f.next++];
      enter(c);
      continue;
    }
    B r = alg(refill<F, B>(f.layer, results, f.resBase));
    results.erase(results.begin() + static_cast<std::ptrdiff_t>(f.resBase), results.end());
    kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(f.kidBegin), kids.end());
    frames.pop_back();
    if (frames.empty()) return r;
    results.push_back(std::move(r));
  }
}

}  // namespace detail

/// `foldFix` (`cata`): alg applied to the layer whose children are folded the same way.
template <class A = void, class Alg, class F>
auto foldFix(Alg alg, const Fix<F>& v) {
  using C = typename detail::Carrier<A, Alg>::type;
  if constexpr (detail::takesLazyLayer<Alg>())
    return detail::foldFixLazy<C>(std::make_shared<const Alg>(std::move(alg)), v);
  else if constexpr (MapsEagerly<F>::value)
    return detail::foldFixStrict<C>(alg, v);
  else
    return detail::foldFixDirect<C>(std::make_shared<const Alg>(std::move(alg)), v);
}

/// `unfoldFix` (`ana`): the value whose layers are coalg of the seeds, built on inspection.
template <class F = void, class Co, class S>
auto unfoldFix(Co coalg, S seed) {
  using FF = typename detail::CoalgebraFunctor<F, Co, S>::type;
  return detail::unfoldFixShared<FF>(std::make_shared<const Co>(std::move(coalg)), seed);
}

/// `refold` (`hylo`): fold of the unfold, with no `Fix` value built in between.
template <class B = void, class Alg, class Co, class S>
auto refold(Alg alg, Co coalg, const S& seed) {
  using C = typename detail::Carrier<B, Alg>::type;
  using FF = base::TagOf<std::invoke_result_t<Co&, const S&>>;
  if constexpr (detail::takesLazyLayer<Alg>())
    return detail::refoldLazy<C, FF>(std::make_shared<const Alg>(std::move(alg)),
                                     std::make_shared<const Co>(std::move(coalg)), seed);
  else if constexpr (MapsEagerly<FF>::value)
    return detail::refoldStrict<C, FF>(alg, coalg, seed);
  else
    return detail::refoldDirect<C, FF>(std::make_shared<const Alg>(std::move(alg)),
                                       std::make_shared<const Co>(std::move(coalg)), seed);
}

/// `cata`: foldFix.
template <class A = void, class Alg, class F>
auto cata(Alg alg, const Fix<F>& v) {
  return foldFix<A>(std::move(alg), v);
}
/// `ana`: unfoldFix.
template <class F = void, class Co, class S>
auto ana(Co coalg, S seed) {
  return unfoldFix<F>(std::move(coalg), std::move(seed));
}
/// `hylo`: refold.
template <class B = void, class Alg, class Co, class S>
auto hylo(Alg alg, Co coalg, const S& seed) {
  return refold<B>(std::move(alg), std::move(coalg), seed);
}

// ---------------------------------------------------------------------------
// hoistFix / hoistFixPrime

namespace detail {
template <class G, class F, class NT>
Fix<G> hoistFixShared(const std::shared_ptr<const NT>& nt, const Fix<F>& v) {
  using L = base::App<G, Fix<G>>;
  return Fix<G>(base::Lazy<L>([nt, v]() -> L {
    return (*nt)(base::Functor<F>::fmap([nt](const Fix<F>& c) { return hoistFixShared<G>(nt, c); }, v.unFix()));
  }));
}
template <class G, class F, class NT>
Fix<G> hoistFixPrimeShared(const std::shared_ptr<const NT>& nt, const Fix<F>& v) {
  using L = base::App<G, Fix<G>>;
  return Fix<G>(base::Lazy<L>([nt, v]() -> L {
    return base::Functor<G>::fmap([nt](const Fix<F>& c) { return hoistFixPrimeShared<G>(nt, c); }, (*nt)(v.unFix()));
  }));
}
}  // namespace detail

/// `hoistFix`: children converted first, then the layer transformed (needs the source's fmap).
template <class G = void, class NT, class F>
auto hoistFix(NT nt, const Fix<F>& v) {
  using GG = typename detail::TargetFunctor<G, F, NT>::type;
  return detail::hoistFixShared<GG>(std::make_shared<const NT>(std::move(nt)), v);
}
/// `hoistFix'`: the layer transformed first, then its children converted (needs the target's fmap).
template <class G = void, class NT, class F>
auto hoistFixPrime(NT nt, const Fix<F>& v) {
  using GG = typename detail::TargetFunctor<G, F, NT>::type;
  return detail::hoistFixPrimeShared<GG>(std::make_shared<const NT>(std::move(nt)), v);
}

// ---------------------------------------------------------------------------
// Mu and Nu

namespace detail {
/// What produces the next layer of a Mu or Nu value. Runs its step each time it is asked.
template <class F, class Self>
struct Producer {
  virtual ~Producer() = default;
  virtual base::App<F, Self> next() const = 0;
};

template <class F, class Self, class Co, class S>
struct UnfoldProducer final : Producer<F, Self> {
  UnfoldProducer(std::shared_ptr<const Co> c, S s) : co(std::move(c)), seed(std::move(s)) {}
  base::App<F, Self> next() const override {
    return base::Functor<F>::fmap(
        [c = co](const S& child) { return Self(std::make_shared<const UnfoldProducer>(c, child)); }, (*co)(seed));
  }
  std::shared_ptr<const Co> co;
  S seed;
};

template <class F, class Self>
struct WrapProducer final : Producer<F, Self> {
  explicit WrapProducer(base::App<F, Self> l) : layer(std::move(l)) {}
  base::App<F, Self> next() const override { return layer; }
  base::App<F, Self> layer;
};

template <class G, class F, template <class> class Rec, class NT>
struct HoistProducer final : Producer<G, Rec<G>> {
  HoistProducer(std::shared_ptr<const NT> n, Rec<F> i) : nt(std::move(n)), inner(std::move(i)) {}
  base::App<G, Rec<G>> next() const override {
    return (*nt)(base::Functor<F>::fmap(
        [n = nt](const Rec<F>& c) { return Rec<G>(std::make_shared<const HoistProducer>(n, c)); }, inner.next()));
  }
  std::shared_ptr<const NT> nt;
  Rec<F> inner;
};
}  // namespace detail

/// The fixed point known by its folds.
template <class F>
class Mu {
 public:
  using Layer = base::App<F, Mu>;
  explicit Mu(std::shared_ptr<const detail::Producer<F, Mu>> p) : p_(std::move(p)) {}
  /// One layer, produced now (every call produces it again).
  Layer next() const { return p_->next(); }
  /// The field `unMu`: the value folded with alg, for any result type (what `foldMu` applies).
  template <class A = void, class Alg>
  auto unMu(Alg alg) const;

 private:
  std::shared_ptr<const detail::Producer<F, Mu>> p_;
};

/// The fixed point given by a step and a hidden seed.
template <class F>
class Nu {
 public:
  using Layer = base::App<F, Nu>;
  explicit Nu(std::shared_ptr<const detail::Producer<F, Nu>> p) : p_(std::move(p)) {}
  /// One layer: the step applied to the seed, its children `Nu` values with the same step.
  Layer next() const { return p_->next(); }

 private:
  std::shared_ptr<const detail::Producer<F, Nu>> p_;
};

namespace detail {
template <class Rec, class B, class Alg>
auto foldRec(Alg alg, const Rec& x) {
  return refold<B>(
      std::move(alg), [](const Rec& r) { return r.next(); }, x);
}
}  // namespace detail

/// `foldMu`: the value folded with alg (the unfold it was built from runs again).
template <class A = void, class Alg, class F>
auto foldMu(Alg alg, const Mu<F>& m) {
  return detail::foldRec<Mu<F>, A>(std::move(alg), m);
}
template <class F>
template <class A, class Alg>
auto Mu<F>::unMu(Alg alg) const {
  return foldMu<A>(std::move(alg), *this);
}
/// `unfoldMu`: nothing runs until the result is folded.
template <class F = void, class Co, class S>
Mu<typename detail::CoalgebraFunctor<F, Co, S>::type> unfoldMu(Co coalg, S seed) {
  using FF = typename detail::CoalgebraFunctor<F, Co, S>::type;
  return Mu<FF>(std::make_shared<const detail::UnfoldProducer<FF, Mu<FF>, Co, S>>(
      std::make_shared<const Co>(std::move(coalg)), std::move(seed)));
}
/// `wrapMu`: the value whose fold is alg of the layer's children folded.
template <class F>
Mu<F> wrapMuOf(base::App<F, Mu<F>> layer) {
  return Mu<F>(std::make_shared<const detail::WrapProducer<F, Mu<F>>>(std::move(layer)));
}
/// wrapMuOf with the functor taken from the layer's type.
template <class L>
Mu<base::TagOf<L>> wrapMu(L layer) {
  return wrapMuOf<base::TagOf<L>>(std::move(layer));
}
/// `unwrapMu`: the outer layer, its children again `Mu` values.
template <class F>
base::App<F, Mu<F>> unwrapMu(const Mu<F>& m) {
  return m.next();
}
/// `hoistMu`: runs nothing until the result is folded.
template <class G = void, class NT, class F>
auto hoistMu(NT nt, const Mu<F>& m) {
  using GG = typename detail::TargetFunctor<G, F, NT>::type;
  return Mu<GG>(
      std::make_shared<const detail::HoistProducer<GG, F, Mu, NT>>(std::make_shared<const NT>(std::move(nt)), m));
}

/// `unfoldNu` (the constructor `Nu` step seed): stores the step and the seed, runs nothing.
template <class F = void, class Step, class S>
Nu<typename detail::CoalgebraFunctor<F, Step, S>::type> unfoldNu(Step step, S seed) {
  using FF = typename detail::CoalgebraFunctor<F, Step, S>::type;
  return Nu<FF>(std::make_shared<const detail::UnfoldProducer<FF, Nu<FF>, Step, S>>(
      std::make_shared<const Step>(std::move(step)), std::move(seed)));
}
/// `foldNu`: refold of the step from the seed; builds no `Fix`.
template <class A = void, class Alg, class F>
auto foldNu(Alg alg, const Nu<F>& n) {
  return detail::foldRec<Nu<F>, A>(std::move(alg), n);
}
/// `wrapNu`: the layer itself as the seed.
template <class F>
Nu<F> wrapNuOf(base::App<F, Nu<F>> layer) {
  return Nu<F>(std::make_shared<const detail::WrapProducer<F, Nu<F>>>(std::move(layer)));
}
/// wrapNuOf with the functor taken from the layer's type.
template <class L>
Nu<base::TagOf<L>> wrapNu(L layer) {
  return wrapNuOf<base::TagOf<L>>(std::move(layer));
}
/// `unwrapNu`: the step run once on the seed.
template <class F>
base::App<F, Nu<F>> unwrapNu(const Nu<F>& n) {
  return n.next();
}
/// `hoistNu`: the transformation after the step; runs nothing.
template <class G = void, class NT, class F>
auto hoistNu(NT nt, const Nu<F>& n) {
  using GG = typename detail::TargetFunctor<G, F, NT>::type;
  return Nu<GG>(
      std::make_shared<const detail::HoistProducer<GG, F, Nu, NT>>(std::make_shared<const NT>(std::move(nt)), n));
}

// Conversions. Each proceeds layer by layer as the result is inspected.

/// `Mu` to `Fix` (foldMu wrapFix).
template <class F>
Fix<F> muToFix(const Mu<F>& m) {
  return unfoldFix<F>([](const Mu<F>& x) { return x.next(); }, m);
}
/// `Nu` to `Fix` (foldNu wrapFix).
template <class F>
Fix<F> nuToFix(const Nu<F>& n) {
  return unfoldFix<F>([](const Nu<F>& x) { return x.next(); }, n);
}
/// `Fix` to `Mu` (unfoldMu unwrapFix).
template <class F>
Mu<F> fixToMu(const Fix<F>& v) {
  return unfoldMu<F>([](const Fix<F>& x) { return x.unFix(); }, v);
}
/// `Fix` to `Nu` (unfoldNu unwrapFix).
template <class F>
Nu<F> fixToNu(const Fix<F>& v) {
  return unfoldNu<F>([](const Fix<F>& x) { return x.unFix(); }, v);
}

// ---------------------------------------------------------------------------
// Monadic schemes. The computation type M comes from the algebra's (or coalgebra's) result.
// They sequence the computations of a whole level through M's own `>>=` and `mapM`, so they nest
// one call per level of the structure: use the plain schemes for very deep structures.

namespace detail {
/// The callables are shared by value: a computation type may keep the continuations it is given
/// (a reader, a deferred computation) past the call that built them.
template <class M, class A, class F, class Alg>
struct FoldM {
  using MA = base::App<M, A>;
  using P = std::shared_ptr<const Alg>;
  static MA run(const P& alg, const Fix<F>& v) {
    return base::Monad<M>::bind(
        base::Traversable<F>::template mapM<M>([alg](const Fix<F>& c) { return run(alg, c); }, v.unFix()),
        [alg](const base::App<F, A>& layer) -> MA { return (*alg)(layer); });
  }
};
template <class M, class F, class Co, class S>
struct UnfoldM {
  using MR = base::App<M, Fix<F>>;
  using P = std::shared_ptr<const Co>;
  static MR run(const P& co, const S& s) {
    return base::Monad<M>::bind(
        base::Monad<M>::bind((*co)(s),
                             [co](const base::App<F, S>& layer) {
                               return base::Traversable<F>::template mapM<M>([co](const S& c) { return run(co, c); },
                                                                             layer);
                             }),
        [](const base::App<F, Fix<F>>& layer) -> MR { return base::Monad<M>::return_(Fix<F>(layer)); });
  }
};
template <class M, class B, class F, class Alg, class Co, class S>
struct RefoldM {
  using MB = base::App<M, B>;
  using PA = std::shared_ptr<const Alg>;
  using PC = std::shared_ptr<const Co>;
  static MB run(const PA& alg, const PC& co, const S& s) {
    return base::Monad<M>::bind(base::Monad<M>::bind((*co)(s),
                                                     [alg, co](const base::App<F, S>& layer) {
                                                       return base::Traversable<F>::template mapM<M>(
                                                           [alg, co](const S& c) { return run(alg, co, c); }, layer);
                                                     }),
                                [alg](const base::App<F, B>& layer) -> MB { return (*alg)(layer); });
  }
};
}  // namespace detail

/// `foldFixM` (`cataM`): children first, in traversal order, then the layer's algebra.
/// MA names the algebra's result type (`std::optional<int>`) when its call operator is a template.
template <class MA = void, class Alg, class F>
auto foldFixM(Alg alg, const Fix<F>& v) {
  using R = typename detail::Carrier<MA, Alg>::type;
  return detail::FoldM<base::TagOf<R>, base::ElemOf<R>, F, Alg>::run(std::make_shared<const Alg>(std::move(alg)), v);
}
/// `unfoldFixM` (`anaM`): a seed's coalgebra first, then its children in traversal order.
template <class Co, class S>
auto unfoldFixM(Co coalg, const S& seed) {
  using MT = std::remove_cvref_t<std::invoke_result_t<Co&, const S&>>;
  return detail::UnfoldM<base::TagOf<MT>, base::TagOf<base::ElemOf<MT>>, Co, S>::run(
      std::make_shared<const Co>(std::move(coalg)), seed);
}
/// `refoldM` (`hyloM`): coalgebra, the children's refolds in traversal order, then the algebra.
template <class MB = void, class Alg, class Co, class S>
auto refoldM(Alg alg, Co coalg, const S& seed) {
  using R = typename detail::Carrier<MB, Alg>::type;
  using MT = std::remove_cvref_t<std::invoke_result_t<Co&, const S&>>;
  return detail::RefoldM<base::TagOf<R>, base::ElemOf<R>, base::TagOf<base::ElemOf<MT>>, Alg, Co, S>::run(
      std::make_shared<const Alg>(std::move(alg)), std::make_shared<const Co>(std::move(coalg)), seed);
}
/// `cataM`: foldFixM.
template <class MA = void, class Alg, class F>
auto cataM(Alg alg, const Fix<F>& v) {
  return foldFixM<MA>(std::move(alg), v);
}
/// `anaM`: unfoldFixM.
template <class Co, class S>
auto anaM(Co coalg, const S& seed) {
  return unfoldFixM(std::move(coalg), seed);
}
/// `hyloM`: refoldM.
template <class MB = void, class Alg, class Co, class S>
auto hyloM(Alg alg, Co coalg, const S& seed) {
  return refoldM<MB>(std::move(alg), std::move(coalg), seed);
}

}  // namespace foldknot
