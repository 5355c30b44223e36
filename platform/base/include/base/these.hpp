#pragma once
// These<A, B>: one value, the other, or both; the element of an aligned container.
//
// Example:
//   auto t = base::These<int, char>::these(1, 'a');     // both sides
//   auto one = base::These<int, char>::This(1);
//   auto other = base::These<int, char>::That('a');
//   std::optional<int> here = base::justHere(t);        // 1
//   std::optional<char> there = base::justThere(t);     // 'a'
//
// The two-sided case shares its name with the type, so it is built by the factory `these` and
// tested by `isThese`.
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/show.hpp"

namespace base {

/// One value of the first type, one of the second, or one of each.
template <class A, class B>
class These {
 public:
  /// Only the first side has a value.
  struct ThisCase {
    A value;
    bool operator==(const ThisCase&) const = default;
  };
  /// Only the second side has a value.
  struct ThatCase {
    B value;
    bool operator==(const ThatCase&) const = default;
  };
  /// Both sides have one; the first side's value comes first.
  struct TheseCase {
    A first;
    B second;
    bool operator==(const TheseCase&) const = default;
  };

  These(ThisCase c) : v_(std::move(c)) {}
  These(ThatCase c) : v_(std::move(c)) {}
  These(TheseCase c) : v_(std::move(c)) {}

  /// `This a`
  static These This(A a) { return These(ThisCase{std::move(a)}); }
  /// `That b`
  static These That(B b) { return These(ThatCase{std::move(b)}); }
  /// `These a b`
  static These these(A a, B b) { return These(TheseCase{std::move(a), std::move(b)}); }

  bool isThis() const noexcept { return v_.index() == 0; }
  bool isThat() const noexcept { return v_.index() == 1; }
  bool isThese() const noexcept { return v_.index() == 2; }

  /// The first side's value, if this case has one.
  const A* here() const noexcept {
    if (auto* c = std::get_if<ThisCase>(&v_)) return &c->value;
    if (auto* c = std::get_if<TheseCase>(&v_)) return &c->first;
    return nullptr;
  }
  /// The second side's value, if this case has one.
  const B* there() const noexcept {
    if (auto* c = std::get_if<ThatCase>(&v_)) return &c->value;
    if (auto* c = std::get_if<TheseCase>(&v_)) return &c->second;
    return nullptr;
  }

  /// Case analysis: `onThis(a)`, `onThat(b)` or `onThese(a, b)`.
  template <class F, class G, class H>
  decltype(auto) these_(F&& onThis, G&& onThat, H&& onThese) const {
    if (auto* c = std::get_if<ThisCase>(&v_)) return onThis(c->value);
    if (auto* c = std::get_if<ThatCase>(&v_)) return onThat(c->value);
    const auto& c = std::get<TheseCase>(v_);
    return onThese(c.first, c.second);
  }

  const std::variant<ThisCase, ThatCase, TheseCase>& cases() const noexcept { return v_; }

  friend bool operator==(const These& x, const These& y) { return x.v_ == y.v_; }

 private:
  std::variant<ThisCase, ThatCase, TheseCase> v_;
};

/// The first side's value, if there is one.
template <class A, class B>
std::optional<A> justHere(const These<A, B>& t) {
  if (const A* a = t.here()) return *a;
  return std::nullopt;
}
/// The second side's value, if there is one.
template <class A, class B>
std::optional<B> justThere(const These<A, B>& t) {
  if (const B* b = t.there()) return *b;
  return std::nullopt;
}

/// `This 1`, `That 'a'`, `These 1 'a'`.
template <IsShow A, IsShow B>
struct Show<These<A, B>> {
  static void showsPrec(int d, const These<A, B>& t, std::string& out) {
    t.these_([&](const A& a) { showCon(out, d, "This", a); }, [&](const B& b) { showCon(out, d, "That", b); },
             [&](const A& a, const B& b) { showCon(out, d, "These", a, b); });
  }
};

/// `These l`: a functor in the second side; a `This` value holds no element.
template <class L>
struct TheseF {
  template <class A>
  using apply = These<L, A>;
};
template <class L, class A>
struct TagTraits<These<L, A>> {
  using tag = TheseF<L>;
  using elem = A;
};
template <class L>
struct Functor<TheseF<L>> : FunctorDefaults<TheseF<L>> {
  template <class Fn, class A>
  static These<L, Result<Fn&, const A&>> fmap(Fn&& f, const These<L, A>& t) {
    using T = These<L, Result<Fn&, const A&>>;
    return t.these_([](const L& l) { return T::This(l); }, [&f](const A& a) { return T::That(f(a)); },
                    [&f](const L& l, const A& a) { return T::these(l, f(a)); });
  }
};

}  // namespace base
