#pragma once
// The small value types every deliverable uses: Unit, Ordering, Either.
//
// Example:
//   base::Unit u = base::unit;                            // one value, shows "()"
//   base::Ordering o = base::compare(1, 2);               // LT
//   base::Either<int, std::string> e = base::Left(3);     // or Right(std::string("x")), Right("x")
//   bool left = e.isLeft();                               // Left < Right when compared
//   int n = base::either([](int i) { return i; }, [](const std::string& s) { return int(s.size()); }, e);
//
// Either is a value type over std::variant<Left<L>, Right<R>> (the constructors in order);
// variant() exposes it for std::visit.
#include <compare>
#include <concepts>
#include <cstddef>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>
#include "base/export.hpp"

#include "base/exception.hpp"
#include "base/show.hpp"

namespace base {

// ---------------------------------------------------------------------------
// Unit

/// The type with one value, `unit`; shown "()".
struct FAMILY_EXPORT Unit {
  friend constexpr bool operator==(Unit, Unit) noexcept { return true; }
  friend constexpr std::strong_ordering operator<=>(Unit, Unit) noexcept { return std::strong_ordering::equal; }
};
/// The one value of Unit.
inline constexpr Unit unit{};

/// The empty type: no value exists, so only empty containers of it do.
struct Void {
  Void() = delete;
  // Vacuously true: there are no two values to tell apart.
  friend bool operator==(const Void&, const Void&) noexcept { return true; }
};
/// The empty type's eliminator, `absurd`: a value of any type from a Void. No Void exists, so it
/// never returns; one forged from raw bytes raises ErrorCall "Void has no values".
template <class A>
[[noreturn]] A absurd(const Void&) {
  error("Void has no values");
}

// ---------------------------------------------------------------------------
// Ordering

/// The result of a comparison, ordered LT < EQ < GT.
enum class Ordering : signed char { LT = -1, EQ = 0, GT = 1 };
/// The three orderings by their usual names.
inline constexpr Ordering LT = Ordering::LT;
inline constexpr Ordering EQ = Ordering::EQ;
inline constexpr Ordering GT = Ordering::GT;

namespace detail {
// std::variant declares `<` for any alternatives, and clang checks its body as soon as a
// constraint names it: a variant counts as ordered only when each alternative is.
template <class T>
struct AlternativesOrdered : std::true_type {};
template <class T>
concept LessOrdered = AlternativesOrdered<T>::value && requires(const T& a) {
  { a < a } -> std::convertible_to<bool>;
};
template <class... Ts>
struct AlternativesOrdered<std::variant<Ts...>> : std::bool_constant<(LessOrdered<Ts> && ...)> {};

/// The standard library's synth-three-way: `<=>` when there is one, otherwise from `<`.
struct SynthThreeWay {
  template <class T, class U>
  constexpr auto operator()(const T& a, const U& b) const requires AlternativesOrdered<T>::value
      && AlternativesOrdered<U>::value && requires {
    { a < b } -> std::convertible_to<bool>;
    { b < a } -> std::convertible_to<bool>;
  }
  {
    if constexpr (std::three_way_comparable_with<T, U>) {
      return a <=> b;
    } else {
      if (a < b) return std::weak_ordering::less;
      if (b < a) return std::weak_ordering::greater;
      return std::weak_ordering::equivalent;
    }
  }
};
inline constexpr SynthThreeWay synthThreeWay{};
template <class T, class U = T>
using SynthThreeWayResult = decltype(synthThreeWay(std::declval<const T&>(), std::declval<const U&>()));
}  // namespace detail

/// Ordering from a standard comparison result; an unordered result (NaN) is GT, as `compare` gives it.
constexpr Ordering toOrdering(std::partial_ordering c) noexcept {
  if (c < 0) return LT;
  if (c == 0) return EQ;
  return GT;
}
/// The Ordering as a std::strong_ordering.
constexpr std::strong_ordering toStdOrdering(Ordering o) noexcept {
  return o == LT ? std::strong_ordering::less : o == EQ ? std::strong_ordering::equal : std::strong_ordering::greater;
}

/// `compare a b`: LT, EQ or GT; for values that are not ordered (NaN) GT.
template <class T, class U>
constexpr Ordering compare(const T& a, const U& b) {
  if constexpr (std::three_way_comparable_with<T, U>) {
    return toOrdering(a <=> b);
  } else {
    if (a < b) return LT;
    if (a == b) return EQ;
    return GT;
  }
}

/// The reverse ordering (LT <-> GT).
constexpr Ordering invert(Ordering o) noexcept { return static_cast<Ordering>(-static_cast<signed char>(o)); }
/// The semigroup of orderings: the first one that is not EQ.
constexpr Ordering thenCompare(Ordering a, Ordering b) noexcept { return a == EQ ? b : a; }

// ---------------------------------------------------------------------------
// Either

/// The `Left` constructor: `Left(3)` is a Left<int>, converted into any Either<int-compatible, R>.
template <class T>
struct Left {
  T value;
  constexpr explicit Left(T v) : value(std::move(v)) {}
  // Written out: a defaulted constexpr comparison is rejected by some compilers when T's own
  // == is not constexpr.
  friend constexpr bool operator==(const Left& a, const Left& b) requires requires { a.value == b.value; }
  { return a.value == b.value; }
  friend constexpr auto operator<=>(const Left& a, const Left& b) requires requires {
    detail::synthThreeWay(a.value, b.value);
  }
  { return detail::synthThreeWay(a.value, b.value); }
};
template <class T>
Left(T) -> Left<T>;

/// The `Right` constructor.
template <class T>
struct Right {
  T value;
  constexpr explicit Right(T v) : value(std::move(v)) {}
  // Written out: a defaulted constexpr comparison is rejected by some compilers when T's own
  // == is not constexpr.
  friend constexpr bool operator==(const Right& a, const Right& b) requires requires { a.value == b.value; }
  { return a.value == b.value; }
  friend constexpr auto operator<=>(const Right& a, const Right& b) requires requires {
    detail::synthThreeWay(a.value, b.value);
  }
  { return detail::synthThreeWay(a.value, b.value); }
};
template <class T>
Right(T) -> Right<T>;

template <class L, class R>
class Either;

template <class T>
struct IsEither : std::false_type {};
template <class L, class R>
struct IsEither<Either<L, R>> : std::true_type {};

/// A value that is either a Left L or a Right R (by convention Left is the failure).
template <class L, class R>
class Either {
 public:
  using left_type = L;
  using right_type = R;
  using variant_type = std::variant<Left<L>, Right<R>>;

  template <class U>
  requires std::constructible_from<L, U&&>
  constexpr Either(Left<U> l) : v_(std::in_place_index<0>, L(std::move(l.value))) {}
  template <class U>
  requires std::constructible_from<R, U&&>
  constexpr Either(Right<U> r) : v_(std::in_place_index<1>, R(std::move(r.value))) {}

  constexpr bool isLeft() const noexcept { return v_.index() == 0; }
  constexpr bool isRight() const noexcept { return v_.index() == 1; }

  /// The Left value; raises ErrorCall on a Right.
  constexpr const L& left() const& {
    if (!isLeft()) error("Either.left: Right value");
    return std::get<0>(v_).value;
  }
  constexpr L&& left() && {
    if (!isLeft()) error("Either.left: Right value");
    return std::move(std::get<0>(v_).value);
  }
  /// The Right value; raises ErrorCall on a Left.
  constexpr const R& right() const& {
    if (!isRight()) error("Either.right: Left value");
    return std::get<1>(v_).value;
  }
  constexpr R&& right() && {
    if (!isRight()) error("Either.right: Left value");
    return std::move(std::get<1>(v_).value);
  }
  /// Pointers to the value, null for the other side.
  constexpr const L* leftIf() const noexcept { return isLeft() ? &std::get<0>(v_).value : nullptr; }
  constexpr const R* rightIf() const noexcept { return isRight() ? &std::get<1>(v_).value : nullptr; }

  /// `fromLeft d e`, `fromRight d e`.
  constexpr L fromLeft(L dflt) const { return isLeft() ? std::get<0>(v_).value : std::move(dflt); }
  constexpr R fromRight(R dflt) const { return isRight() ? std::get<1>(v_).value : std::move(dflt); }

  const variant_type& variant() const noexcept { return v_; }

  /// f over the Right value (fmap).
  template <class F>
  auto map(F&& f) const -> Either<L, std::invoke_result_t<F&, const R&>> {
    if (isRight()) return Right(std::invoke(f, std::get<1>(v_).value));
    return Left(std::get<0>(v_).value);
  }
  /// f over the Left value.
  template <class F>
  auto mapLeft(F&& f) const -> Either<std::invoke_result_t<F&, const L&>, R> {
    if (isLeft()) return Left(std::invoke(f, std::get<0>(v_).value));
    return Right(std::get<1>(v_).value);
  }
  /// Monadic bind: f (an R -> Either<L, S>) on a Right; a Left passes through.
  template <class F>
  auto bind(F&& f) const -> std::invoke_result_t<F&, const R&> {
    using Res = std::invoke_result_t<F&, const R&>;
    static_assert(IsEither<Res>::value, "Either::bind: f must return an Either");
    if (isRight()) return std::invoke(f, std::get<1>(v_).value);
    return Left(std::get<0>(v_).value);
  }

  friend constexpr bool operator==(
      const Either& a, const Either& b) requires std::equality_comparable<L> && std::equality_comparable<R> {
    if (a.v_.index() != b.v_.index()) return false;
    return a.isLeft() ? std::get<0>(a.v_).value == std::get<0>(b.v_).value
                      : std::get<1>(a.v_).value == std::get<1>(b.v_).value;
  }
  /// Every Left is less than every Right; on one side the values decide.
  friend constexpr auto operator<=>(const Either& a, const Either& b) requires requires(const L& l, const R& r) {
    detail::synthThreeWay(l, l);
    detail::synthThreeWay(r, r);
  }
  {
    using Cat = std::common_comparison_category_t<detail::SynthThreeWayResult<L>, detail::SynthThreeWayResult<R>>;
    if (a.v_.index() != b.v_.index()) return Cat(a.v_.index() <=> b.v_.index());
    if (a.isLeft()) return Cat(detail::synthThreeWay(std::get<0>(a.v_).value, std::get<0>(b.v_).value));
    return Cat(detail::synthThreeWay(std::get<1>(a.v_).value, std::get<1>(b.v_).value));
  }

 private:
  variant_type v_;
};

/// `either f g e`: f of the Left value or g of the Right value.
template <class F, class G, class L, class R>
constexpr auto either(F&& f, G&& g, const Either<L, R>& e)
    -> std::common_type_t<std::invoke_result_t<F&, const L&>, std::invoke_result_t<G&, const R&>> {
  if (e.isLeft()) return std::invoke(f, e.left());
  return std::invoke(g, e.right());
}

/// The Left values, in order.
template <class L, class R>
std::vector<L> lefts(const std::vector<Either<L, R>>& es) {
  std::vector<L> out;
  for (const auto& e : es)
    if (e.isLeft()) out.push_back(e.left());
  return out;
}
/// The Right values, in order.
template <class L, class R>
std::vector<R> rights(const std::vector<Either<L, R>>& es) {
  std::vector<R> out;
  for (const auto& e : es)
    if (e.isRight()) out.push_back(e.right());
  return out;
}
/// (lefts, rights).
template <class L, class R>
std::pair<std::vector<L>, std::vector<R>> partitionEithers(const std::vector<Either<L, R>>& es) {
  std::pair<std::vector<L>, std::vector<R>> out;
  for (const auto& e : es) {
    if (e.isLeft())
      out.first.push_back(e.left());
    else
      out.second.push_back(e.right());
  }
  return out;
}

// ---------------------------------------------------------------------------
// Show

template <>
struct Show<Unit> {
  static void showsPrec(int, Unit, std::string& out) { out.append("()"); }
};

template <>
struct Show<Ordering> {
  static void showsPrec(int, Ordering o, std::string& out) { out.append(o == LT ? "LT" : o == EQ ? "EQ" : "GT"); }
};

/// `Left 1`, `Right (-2)`, parenthesised as a constructor argument.
template <IsShow L, IsShow R>
struct Show<Either<L, R>> {
  static void showsPrec(int d, const Either<L, R>& e, std::string& out) {
    if (const L* l = e.leftIf())
      showCon(out, d, "Left", *l);
    else
      showCon(out, d, "Right", *e.rightIf());
  }
};

}  // namespace base
