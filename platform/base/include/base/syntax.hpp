#pragma once
// The syntax-tree model that code generation builds: names, literals and expressions, and the
// quotation computation Q that produces them. A first slice (global names, integer and string
// literals, variables, constructors, application), meant to grow case by case.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/integer.hpp"

namespace base::syntax {

/// A global name: the entity, its module and its package.
struct Name {
  std::string name;
  std::string module;
  std::string package;
  friend bool operator==(const Name&, const Name&) = default;
};

/// An integer literal.
struct IntegerL {
  Integer value;
  friend bool operator==(const IntegerL&, const IntegerL&) = default;
};
/// A string literal, as characters.
struct StringL {
  std::u32string value;
  friend bool operator==(const StringL&, const StringL&) = default;
};
using Lit = std::variant<IntegerL, StringL>;

struct Exp;
using ExpP = std::shared_ptr<const Exp>;

/// A variable naming a value.
struct VarE {
  Name name;
  friend bool operator==(const VarE&, const VarE&) = default;
};
/// A data constructor.
struct ConE {
  Name name;
  friend bool operator==(const ConE&, const ConE&) = default;
};
struct LitE {
  Lit lit;
  friend bool operator==(const LitE&, const LitE&) = default;
};
/// A function applied to one argument.
struct AppE {
  ExpP fn, arg;
  friend bool operator==(const AppE& a, const AppE& b);
};

struct Exp {
  std::variant<VarE, ConE, LitE, AppE> node;
  friend bool operator==(const Exp&, const Exp&) = default;
};
inline bool operator==(const AppE& a, const AppE& b) { return *a.fn == *b.fn && *a.arg == *b.arg; }

inline ExpP varE(Name n) { return std::make_shared<const Exp>(Exp{VarE{std::move(n)}}); }
inline ExpP conE(Name n) { return std::make_shared<const Exp>(Exp{ConE{std::move(n)}}); }
inline ExpP litE(Lit l) { return std::make_shared<const Exp>(Exp{LitE{std::move(l)}}); }
inline ExpP appE(ExpP f, ExpP x) { return std::make_shared<const Exp>(Exp{AppE{std::move(f), std::move(x)}}); }

/// A quotation computation: run it to get its value.
template <class T>
struct Q {
  std::function<T()> run;
};
/// A computation that gives v.
template <class T>
Q<std::decay_t<T>> pureQ(T v) {
  return {[v = std::decay_t<T>(std::move(v))] { return v; }};
}
/// An expression known to denote a T.
template <class T>
struct Code {
  Q<ExpP> examineCode;
};

/// Values that can be turned into the expression that rebuilds them:
///   static Q<ExpP> lift(const T&);  static Code<T> liftTyped(const T&);
template <class T>
struct Lift;

template <class T>
Q<ExpP> lift(const T& x) {
  return Lift<T>::lift(x);
}

}  // namespace base::syntax
