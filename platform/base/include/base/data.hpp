#pragma once
// Run-time reflection over algebraic values: constructor and data-type descriptions, and the
// generic folds and maps over a record's children, written once for any record.
//
//   struct PointData {                        // one description per record type
//     using Value = Point;
//     static auto children(const Point& p) { return std::tuple(p.x, p.y); }
//     static Point build(int x, int y) { return Point{x, y}; }
//     static const Constr& constr();          // e.g. from an AlgebraicType built once
//   };
//   using D = base::data::RecordData<PointData>;
//   D::gmapQ([](const auto& c) { return show(c); }, p);   // one result per child, in order
//
// A child transformation or query is a generic callable: it is applied to every child, whatever
// the child's type.
#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include "base/export.hpp"

#include "base/alternative.hpp"
#include "base/hkt.hpp"
#include "base/monad.hpp"
#include "base/typerep.hpp"

namespace base::data {

/// How a constructor is written: before its fields or between them.
enum class Fixity { Prefix, Infix };
/// Whether a data type is algebraic (has constructors) or not.
enum class DataRep { AlgRep, NoRep };

struct DataType;

/// A constructor: name, field names (empty for positional children), fixity, and its 1-based
/// index when it belongs to an algebraic data type (none otherwise, e.g. a primitive literal).
struct Constr {
  std::string name;
  std::vector<std::string> fieldNames;
  Fixity fixity = Fixity::Prefix;
  std::optional<int> index;
  const DataType* dataType = nullptr;
  /// A constructor made up for a value that has none (an atomic value's description) has no
  /// fixity: constrFixity raises "fixity".
  bool fixityUndefined = false;
};

/// An algebraic data type (its constructors) or a primitive one (no representation).
struct DataType {
  std::string name;
  DataRep rep = DataRep::NoRep;
  std::vector<const Constr*> constructors;
};

/// The constructor's name, as shown.
FAMILY_EXPORT std::string showConstr(const Constr& c);
/// The constructor's fixity; raises ErrorCall "fixity" where it has none.
FAMILY_EXPORT Fixity constrFixity(const Constr& c);
/// The 1-based index of an algebraic constructor; raises ErrorCall for any other.
FAMILY_EXPORT int constrIndex(const Constr& c);
/// The fields of a data type's description.
FAMILY_EXPORT std::string dataTypeName(const DataType& t);
FAMILY_EXPORT std::vector<const Constr*> dataTypeConstrs(const DataType& t);
/// Raises the failure of taking the value of an absent optional value ("Maybe.fromJust: Nothing"),
/// the answer to a child index out of range.
[[noreturn]] FAMILY_EXPORT void fromJustNothing();

/// An algebraic data type and its constructors, built together so that each constructor points
/// back to its type. Keep one in a function-local static.
class FAMILY_EXPORT AlgebraicType {
 public:
  struct ConstructorInfo {
    std::string name;
    std::vector<std::string> fieldNames = {};
    Fixity fixity = Fixity::Prefix;
  };
  AlgebraicType(std::string typeName, std::initializer_list<ConstructorInfo> constrs);
  AlgebraicType(const AlgebraicType&) = delete;
  AlgebraicType& operator=(const AlgebraicType&) = delete;

  const DataType& type() const noexcept { return type_; }
  /// The constructor of 1-based index i.
  const Constr& constr(int i = 1) const { return *type_.constructors.at(static_cast<std::size_t>(i - 1)); }

 private:
  DataType type_;
  std::vector<std::unique_ptr<Constr>> constrs_;
};

namespace detail {
/// The constructor taking its children one at a time, as gfoldl and gunfold hand it to z.
template <class D, class Tuple, class... Done>
auto curried(Done... done) {
  constexpr std::size_t k = sizeof...(Done);
  if constexpr (k == std::tuple_size_v<Tuple>) {
    return D::build(std::move(done)...);
  } else {
    using Next = std::tuple_element_t<k, Tuple>;
    return std::function([done...](Next next) { return curried<D, Tuple>(done..., std::move(next)); });
  }
}
}  // namespace detail

/// The reflection operations of a one-constructor record, from a description D (see above).
template <class D>
struct RecordData {
  using V = typename D::Value;
  using Children = decltype(D::children(std::declval<const V&>()));
  static constexpr std::size_t N = std::tuple_size_v<Children>;

  /// The record's type identity, where the record is Typeable.
  static SomeTypeRep typeRep() requires IsTypeable<V> { return someTypeRep<V>(); }
  static const Constr& toConstr(const V&) { return D::constr(); }
  static const DataType& dataTypeOf(const V&) { return *D::constr().dataType; }
  /// A record type is not a type constructor of one or two arguments: both casts are absent.
  template <class T = V>
  static std::optional<T> dataCast1() {
    return std::nullopt;
  }
  template <class T = V>
  static std::optional<T> dataCast2() {
    return std::nullopt;
  }

  /// k(...k(k(z(C), c0), c1)..., cn), C the curried constructor.
  template <class K, class Z>
  static auto gfoldl(K k, Z z, const V& v) {
    return std::apply([&](const auto&... c) { return foldChildren(k, z(detail::curried<D, Children>()), c...); },
                      D::children(v));
  }
  /// k applied N times to z(C); the constructor description is not inspected.
  template <class K, class Z>
  static auto gunfold(K k, Z z, const Constr&) {
    return unfoldTimes<N>(k, z(detail::curried<D, Children>()));
  }
  /// The record rebuilt from f of each child.
  template <class F>
  static V gmapT(F f, const V& v) {
    return std::apply([&](const auto&... c) { return D::build(f(c)...); }, D::children(v));
  }
  /// op(...op(op(r, f(c0)), f(c1))..., f(cn))
  template <class Op, class R, class F>
  static R gmapQl(Op op, R r, F f, const V& v) {
    std::apply([&](const auto&... c) { ((r = op(std::move(r), f(c))), ...); }, D::children(v));
    return r;
  }
  /// op(f(c0), op(f(c1), ... op(f(cn), r)))
  template <class Op, class R, class F>
  static R gmapQr(Op op, R r, F f, const V& v) {
    auto cs = D::children(v);
    return queryRight<N>(op, std::move(r), f, cs);
  }
  template <class F>
  static auto gmapQ(F f, const V& v) {
    return std::apply(
        [&](const auto&... c) {
          using R = std::common_type_t<decltype(f(c))...>;
          return std::vector<R>{R(f(c))...};
        },
        D::children(v));
  }
  /// f of child i; any other index raises fromJustNothing.
  template <class F>
  static auto gmapQi(int i, F f, const V& v) {
    auto cs = D::children(v);
    using R = decltype(std::apply([&](const auto&... c) { return std::common_type_t<decltype(f(c))...>(); }, cs));
    std::optional<R> out;
    std::size_t at = 0;
    std::apply(
        [&](const auto&... c) { ((at++ == static_cast<std::size_t>(i) ? void(out.emplace(f(c))) : void()), ...); }, cs);
    if (i < 0 || !out) fromJustNothing();
    return std::move(*out);
  }
  /// f on each child in order in f's computation, then the rebuilt record.
  template <class F>
  static auto gmapM(F f, const V& v) {
    using M = TagOf<decltype(f(std::get<0>(std::declval<Children&>())))>;
    return bindChildren<M, 0>(f, D::children(v), std::tuple<>(),
                              [](const auto&... c) { return Monad<M>::return_(D::build(c...)); });
  }
  /// Every child for which f succeeds is transformed; fails when f succeeds on none.
  template <class F>
  static auto gmapMp(F f, const V& v) {
    return transformSome<false>(std::move(f), v);
  }
  /// Only the first child, in order, for which f succeeds is transformed; later children are not
  /// offered to f; fails when f succeeds on none.
  template <class F>
  static auto gmapMo(F f, const V& v) {
    return transformSome<true>(std::move(f), v);
  }

 private:
  template <class K, class Acc>
  static auto foldChildren(K&, Acc acc) {
    return acc;
  }
  template <class K, class Acc, class C, class... Cs>
  static auto foldChildren(K& k, Acc acc, const C& c, const Cs&... cs) {
    return foldChildren(k, k(std::move(acc), c), cs...);
  }
  template <std::size_t Left, class K, class Acc>
  static auto unfoldTimes(K& k, Acc acc) {
    if constexpr (Left == 0) {
      return acc;
    } else {
      return unfoldTimes<Left - 1>(k, k(std::move(acc)));
    }
  }
  template <std::size_t Left, class Op, class R, class F>
  static R queryRight(Op& op, R r, F& f, const Children& cs) {
    if constexpr (Left == 0) {
      return r;
    } else {
      return queryRight<Left - 1>(op, op(f(std::get<Left - 1>(cs)), std::move(r)), f, cs);
    }
  }
  // Continuations capture by value: a computation may run them after this call has returned.
  template <class M, std::size_t I, class F, class Done, class Finish>
  static auto bindChildren(const F& f, const Children& cs, Done done, Finish finish) {
    if constexpr (I == N) {
      return std::apply(finish, std::move(done));
    } else {
      using C = std::tuple_element_t<I, Children>;
      return Monad<M>::bind(f(std::get<I>(cs)), [f, cs, done, finish](const C& c) {
        return bindChildren<M, I + 1>(f, cs, std::tuple_cat(done, std::tuple<C>(c)), finish);
      });
    }
  }
  // Each step yields the children so far and whether f succeeded on one of them: the
  // alternative in which f succeeds first, then the one keeping the child.
  template <bool OnlyFirst, class F>
  static auto transformSome(F f, const V& v) {
    using M = TagOf<decltype(f(std::get<0>(std::declval<Children&>())))>;
    const Children cs = D::children(v);
    auto start = Monad<M>::return_(std::pair<std::tuple<>, bool>({}, false));
    auto whole = stepSome<M, OnlyFirst, 0>(f, cs, std::move(start));
    using Whole = std::pair<Children, bool>;
    return Monad<M>::bind(whole, [](const Whole& w) {
      return w.second ? Monad<M>::return_(std::apply([](const auto&... c) { return D::build(c...); }, w.first))
                      : Alternative<M>::template empty<V>();
    });
  }
  template <class M, bool OnlyFirst, std::size_t I, class F, class Acc>
  static auto stepSome(const F& f, const Children& cs, Acc acc) {
    if constexpr (I == N) {
      return acc;
    } else {
      using C = std::tuple_element_t<I, Children>;
      auto next = Monad<M>::bind(acc, [f, cs](const auto& sofar) {
        using Sofar = std::decay_t<decltype(sofar.first)>;
        using Out = std::pair<decltype(std::tuple_cat(std::declval<Sofar>(), std::tuple<C>())), bool>;
        auto kept = Monad<M>::return_(Out(std::tuple_cat(sofar.first, std::tuple<C>(std::get<I>(cs))), sofar.second));
        if (OnlyFirst && sofar.second) return kept;
        auto changed = Monad<M>::bind(f(std::get<I>(cs)), [sofar](const C& c) {
          return Monad<M>::return_(Out(std::tuple_cat(sofar.first, std::tuple<C>(c)), true));
        });
        return Alternative<M>::alt(changed, kept);
      });
      return stepSome<M, OnlyFirst, I + 1>(f, cs, std::move(next));
    }
  }
};

}  // namespace base::data
