#pragma once
// Adjunctions: a left functor F and a right functor U such that functions F a -> b and functions
// a -> U b carry the same information (`leftAdjunct` and `rightAdjunct` convert between them).
// The right functor is representable, indexed by the shapes of the left one, and a value of the
// left functor holds exactly one element.
//
//   template <> struct Adjunction<MyF, MyU> : AdjunctionDefaults<MyF, MyU> {
//     // unit and counit, or leftAdjunct and rightAdjunct (the other two are the defaults)
//     template <class A> static App<MyU, App<MyF, A>> unit(const A& x);
//     template <class A> static A counit(const App<MyF, App<MyU, A>>& v);
//   };
//
// Slots, in order: the left functor's Functor (`functor_table`), the right functor's
// Representable (`representable_table`), `unit`, `counit`, `leftAdjunct`, `rightAdjunct`.
// Defaults: unit = leftAdjunct id, counit = rightAdjunct id, leftAdjunct h = fmap h . unit,
// rightAdjunct g = counit . fmap g. An instance that defines neither of unit and leftAdjunct (or
// neither of counit and rightAdjunct) is rejected at compile time.
#include <concepts>
#include <functional>
#include <utility>

#include "adjunctions/functor/rep.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/prelude.hpp"

namespace adjunctions::functor::adjunction {

using rep::IsRepresentable;
using rep::Representable;

/// The Adjunction table of a left tag F and a right tag U.
template <class F, class U>
struct Adjunction;

namespace detail {
using base::detail::Inherited;
// The markers take one argument more than the slot, so a slot written over any argument type
// still hides them.
template <class S>
concept DefinesUnit = base::detail::Complete<S> && !requires {
  S::unit(Inherited{}, Inherited{});
};
template <class S>
concept DefinesCounit = base::detail::Complete<S> && !requires {
  S::counit(Inherited{}, Inherited{});
};
template <class S>
concept DefinesLeftAdjunct = base::detail::Complete<S> && !requires {
  S::leftAdjunct(Inherited{}, Inherited{}, Inherited{});
};
template <class S>
concept DefinesRightAdjunct = base::detail::Complete<S> && !requires {
  S::rightAdjunct(Inherited{}, Inherited{}, Inherited{});
};
}  // namespace detail

/// Defaults for the four slots, each written through the one it is paired with.
template <class F, class U, class Self = Adjunction<F, U>>
struct AdjunctionDefaults {
  /// The first requirement: the left functor's Functor.
  using functor_table = base::Functor<F>;
  /// The second requirement: the right functor's Representable.
  using representable_table = Representable<U>;

  static void unit(detail::Inherited, detail::Inherited);  // markers
  static void counit(detail::Inherited, detail::Inherited);
  static void leftAdjunct(detail::Inherited, detail::Inherited, detail::Inherited);
  static void rightAdjunct(detail::Inherited, detail::Inherited, detail::Inherited);

  /// unit = leftAdjunct id
  template <class A>
  static auto unit(const A& x) {
    static_assert(detail::DefinesLeftAdjunct<Self>,
                  "Adjunction instance defines neither unit nor leftAdjunct: define at least one of them");
    return Self::leftAdjunct([](const base::App<F, A>& y) { return y; }, x);
  }
  /// counit = rightAdjunct id
  template <class FUA>
  static auto counit(const FUA& v) {
    static_assert(detail::DefinesRightAdjunct<Self>,
                  "Adjunction instance defines neither counit nor rightAdjunct: define at least one of them");
    return Self::rightAdjunct([](const base::ElemOf<FUA>& y) { return y; }, v);
  }
  /// leftAdjunct h = fmap h . unit
  template <class Fn, class A>
  static auto leftAdjunct(Fn h, const A& x) {
    static_assert(detail::DefinesUnit<Self>,
                  "Adjunction instance defines neither unit nor leftAdjunct: define at least one of them");
    return base::Functor<U>::fmap(std::move(h), Self::unit(x));
  }
  /// rightAdjunct g = counit . fmap g
  template <class G, class FA>
  static auto rightAdjunct(G g, const FA& v) {
    static_assert(detail::DefinesCounit<Self>,
                  "Adjunction instance defines neither counit nor rightAdjunct: define at least one of them");
    return Self::counit(base::Functor<F>::fmap(std::move(g), v));
  }
};

/// F's Functor, U's Representable, and one of each defaulted pair defined.
template <class F, class U>
concept IsAdjunction = base::IsFunctor<F> && IsRepresentable<U> &&
    (detail::DefinesUnit<Adjunction<F, U>> ||
     detail::DefinesLeftAdjunct<Adjunction<F, U>>)&&(detail::DefinesCounit<Adjunction<F, U>> ||
                                                     detail::DefinesRightAdjunct<Adjunction<F, U>>);

// ---------------------------------------------------------------------------
// The slots as free functions (both tags named)

/// U (F a) around x.
template <class F, class U, class A>
auto unit(const A& x) {
  return Adjunction<F, U>::unit(x);
}
/// The element inside F (U a).
template <class F, class U, class FUA>
auto counit(const FUA& v) {
  return Adjunction<F, U>::counit(v);
}
/// From F a -> b to a -> U b, applied to x.
template <class F, class U, class Fn, class A>
auto leftAdjunct(Fn&& h, const A& x) {
  return Adjunction<F, U>::leftAdjunct(std::forward<Fn>(h), x);
}
/// From a -> U b to F a -> b, applied to v.
template <class F, class U, class G, class FA>
auto rightAdjunct(G&& g, const FA& v) {
  return Adjunction<F, U>::rightAdjunct(std::forward<G>(g), v);
}

// ---------------------------------------------------------------------------
// Derived operations

/// `adjuncted` over the function profunctor: p from functions a -> U b to H (functions c -> U d)
/// becomes one from functions F a -> b to H (functions F c -> d): leftAdjunct on the input side,
/// H's fmap of rightAdjunct on the output side.
template <class F, class U, class FA, class P>
auto adjuncted(P p) {
  return [p](auto h) {
    using A = base::ElemOf<FA>;
    auto out = p([h](const A& a) { return Adjunction<F, U>::leftAdjunct(h, a); });
    using K = base::ElemOf<decltype(out)>;
    return base::Functor<base::TagOf<decltype(out)>>::fmap(
        [](const K& k) { return [k](const auto& fc) { return Adjunction<F, U>::rightAdjunct(k, fc); }; }, out);
  };
}

/// The container of U whose position at shape s is h(s): leftAdjunct h ().
template <class F, class U, class Fn>
auto tabulateAdjunction(Fn h) {
  return Adjunction<F, U>::leftAdjunct(std::move(h), base::unit);
}
/// ub read at the shape of fa; fa's element is never looked at.
template <class F, class U, class UB, class FA>
auto indexAdjunction(const UB& ub, const FA& fa) {
  using A = base::ElemOf<FA>;
  return Adjunction<F, U>::rightAdjunct([ub](const A&) { return ub; }, fa);
}
/// h of ua's value at fb's shape and fb's element.
template <class F, class U, class Fn, class UA, class FB>
auto zapWithAdjunction(Fn h, const UA& ua, const FB& fb) {
  using A = base::ElemOf<UA>;
  using B = base::ElemOf<FB>;
  return Adjunction<F, U>::rightAdjunct(
      [h, ua](const B& b) { return base::Functor<U>::fmap([h, b](const A& x) { return h(x, b); }, ua); }, fb);
}
/// The element and the shape of fa.
template <class F, class U, class FA>
auto splitL(const FA& fa) {
  using A = base::ElemOf<FA>;
  using Shape = base::App<F, base::Unit>;
  return Adjunction<F, U>::rightAdjunct(
      [](const A& x) {
        return Adjunction<F, U>::leftAdjunct([x](const Shape& s) { return std::pair<A, Shape>(x, s); }, base::unit);
      },
      fa);
}
/// The element of fa.
template <class F, class U, class FA>
auto extractL(const FA& fa) {
  return splitL<F, U>(fa).first;
}
/// The shape with its element replaced by x.
template <class F, class A>
auto unsplitL(const A& x, const base::App<F, base::Unit>& shape) {
  return base::Functor<F>::replaceWith(x, shape);
}
/// fa with its element replaced by fa itself.
template <class F, class U, class FA>
auto duplicateL(const FA& fa) {
  return Adjunction<F, U>::functor_table::replaceWith(fa, fa);
}
/// The container of pairs of the two containers' values at each shape.
template <class F, class U, class UA, class UB>
auto zipR(const std::pair<UA, UB>& p) {
  using P = std::pair<UA, UB>;
  return Adjunction<F, U>::leftAdjunct(
      [](const base::App<F, P>& x) {
        auto a = Adjunction<F, U>::rightAdjunct([](const P& q) { return q.first; }, x);
        auto b = Adjunction<F, U>::rightAdjunct([](const P& q) { return q.second; }, x);
        return std::pair<decltype(a), decltype(b)>(std::move(a), std::move(b));
      },
      p);
}
/// The containers of first and of second components.
template <class U, class UAB>
auto unzipR(const UAB& u) {
  using P = base::ElemOf<UAB>;
  return std::pair(base::Functor<U>::fmap([](const P& q) { return q.first; }, u),
                   base::Functor<U>::fmap([](const P& q) { return q.second; }, u));
}
/// Never returns: there is no Void to pass.
template <class F>
base::App<F, base::Void> absurdL(const base::Void& v) {
  return base::absurd<base::App<F, base::Void>>(v);
}
/// Never returns: an F Void holds no element.
template <class F, class U>
base::Void unabsurdL(const base::App<F, base::Void>& fv) {
  return Adjunction<F, U>::rightAdjunct([](const base::Void& v) { return base::absurd<base::App<U, base::Void>>(v); },
                                        fv);
}
/// The alternative moved out of the left functor.
template <class F, class U, class FE>
auto cozipL(const FE& fe) {
  using E = base::ElemOf<FE>;
  using A = typename E::left_type;
  using B = typename E::right_type;
  using R = base::Either<base::App<F, A>, base::App<F, B>>;
  return Adjunction<F, U>::rightAdjunct(
      [](const E& e) {
        if (const A* x = e.leftIf())
          return Adjunction<F, U>::leftAdjunct([](const base::App<F, A>& y) { return R(base::Left(y)); }, *x);
        return Adjunction<F, U>::leftAdjunct([](const base::App<F, B>& y) { return R(base::Right(y)); }, *e.rightIf());
      },
      fe);
}
/// The alternative moved into the left functor.
template <class F, class FA, class FB>
auto uncozipL(const base::Either<FA, FB>& e) {
  using A = base::ElemOf<FA>;
  using B = base::ElemOf<FB>;
  using R = base::Either<A, B>;
  if (const FA* x = e.leftIf()) return base::Functor<F>::fmap([](const A& a) { return R(base::Left(a)); }, *x);
  return base::Functor<F>::fmap([](const B& b) { return R(base::Right(b)); }, *e.rightIf());
}

}  // namespace adjunctions::functor::adjunction

namespace adjunctions {
using functor::adjunction::Adjunction;
using functor::adjunction::AdjunctionDefaults;
using functor::adjunction::IsAdjunction;
}  // namespace adjunctions

#include "adjunctions/functor/adjunction_instances.hpp"
