#pragma once
// Runtime descriptions of types: 128-bit fingerprints, type constructors (TyCon) with their
// kinds (KindRep), type representations of any kind (SomeTypeRep) and typed ones (TypeRep<T>),
// and the small enumerations kinds are made of (RuntimeRep, TypeLitSort, VecCount, VecElem).
//
// Example:
//   base::SomeTypeRep r = base::someTypeRep<std::vector<std::int64_t>>();
//   std::string shown = base::showTypeable(0, r);               // "[Int64]"
//   bool same = r == base::someTypeRep<std::vector<bool>>();    // false: equality is by fingerprint
//
// A C++ type gets its representation from a specialisation of Typeable<T>; BASE_TYPEABLE names a
// type without parameters. A constructor's fingerprint comes from its package, module and name;
// an application's from its parts, so equal types have equal fingerprints wherever they were made.
// Function types are applications of the arrow constructor "->" (kind Type -> Type -> Type).
//
// Kinds are computed on first demand; a kind that cannot be formed (a kind variable with no
// argument, an out-of-range VecCount or VecElem inside it) raises ErrorCall at that demand.
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>
#include "base/export.hpp"

#include "base/bytestring.hpp"
#include "base/integer.hpp"
#include "base/lazy.hpp"
#include "base/prelude.hpp"

namespace base {

// ---- fingerprints ------------------------------------------------------------------------------------
struct Fingerprint {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  friend auto operator<=>(const Fingerprint&, const Fingerprint&) = default;
};
FAMILY_EXPORT Fingerprint fingerprintString(std::u32string_view s);
FAMILY_EXPORT Fingerprint fingerprintFingerprints(const std::vector<Fingerprint>& fs);
/// 32 lower-case hexadecimal digits, the first word first.
FAMILY_EXPORT std::string showFingerprint(const Fingerprint& f);

// ---- enumerations kept as positions --------------------------------------------------------------------
namespace detail {
[[noreturn]] FAMILY_EXPORT void positionOutOfRange(const char* type, unsigned position, unsigned last);

/// A value stored as its position in the enumeration; a position past the last, which only
/// fromPosition makes, raises when the value is first used.
template <class Derived, std::uint8_t N>
class PositionEnum {
 public:
  static constexpr std::uint8_t size = N;
  static Derived fromPosition(std::uint8_t p) noexcept {
    Derived d;
    d.pos_ = p;
    return d;
  }
  std::uint8_t position() const {
    if (pos_ >= N) positionOutOfRange(Derived::typeName, pos_, N - 1);
    return pos_;
  }
  friend bool operator==(const Derived& a, const Derived& b) { return a.position() == b.position(); }

 protected:
  std::uint8_t pos_ = 0;
};
}  // namespace detail

/// The lane count of a vector representation.
class VecCount : public detail::PositionEnum<VecCount, 6> {
 public:
  enum Value : std::uint8_t { Vec2, Vec4, Vec8, Vec16, Vec32, Vec64 };
  static constexpr const char* typeName = "VecCount";
  VecCount() = default;
  VecCount(Value v) noexcept { pos_ = v; }  // NOLINT: a value is its enumerator
  Value value() const { return static_cast<Value>(position()); }
};

/// The element representation of a vector.
class VecElem : public detail::PositionEnum<VecElem, 10> {
 public:
  enum Value : std::uint8_t {
    Int8ElemRep,
    Int16ElemRep,
    Int32ElemRep,
    Int64ElemRep,
    Word8ElemRep,
    Word16ElemRep,
    Word32ElemRep,
    Word64ElemRep,
    FloatElemRep,
    DoubleElemRep
  };
  static constexpr const char* typeName = "VecElem";
  VecElem() = default;
  VecElem(Value v) noexcept { pos_ = v; }  // NOLINT: a value is its enumerator
  Value value() const { return static_cast<Value>(position()); }
};

enum class TypeLitSort : std::uint8_t { TypeLitSymbol, TypeLitNat, TypeLitChar };
enum class Levity : std::uint8_t { Lifted, Unlifted };

namespace detail {
template <class C, class V>
struct IsAlternative : std::false_type {};
template <class C, class... A>
struct IsAlternative<C, std::variant<A...>> : std::bool_constant<(std::is_same_v<C, A> || ...)> {};
}  // namespace detail

// ---- runtime representations -----------------------------------------------------------------------------
struct RuntimeRep;
namespace runtime_rep {
struct VecRep {
  VecCount count;
  VecElem elem;
};
struct TupleRep {
  std::vector<RuntimeRep> reps;
};
struct SumRep {
  std::vector<RuntimeRep> reps;
};
struct BoxedRep {
  Levity levity;
};
struct IntRep {};
struct Int8Rep {};
struct Int16Rep {};
struct Int32Rep {};
struct Int64Rep {};
struct WordRep {};
struct Word8Rep {};
struct Word16Rep {};
struct Word32Rep {};
struct Word64Rep {};
struct AddrRep {};
struct FloatRep {};
struct DoubleRep {};
}  // namespace runtime_rep

/// How values of a type are laid out at run time.
struct RuntimeRep {
  using Variant = std::variant<runtime_rep::VecRep, runtime_rep::TupleRep, runtime_rep::SumRep, runtime_rep::BoxedRep,
                               runtime_rep::IntRep, runtime_rep::Int8Rep, runtime_rep::Int16Rep, runtime_rep::Int32Rep,
                               runtime_rep::Int64Rep, runtime_rep::WordRep, runtime_rep::Word8Rep,
                               runtime_rep::Word16Rep, runtime_rep::Word32Rep, runtime_rep::Word64Rep,
                               runtime_rep::AddrRep, runtime_rep::FloatRep, runtime_rep::DoubleRep>;
  Variant v;

  template <class C>
  requires detail::IsAlternative<C, Variant>::value RuntimeRep(C c)
      : v(std::move(c)) {}  // NOLINT: a constructor is a value
  static RuntimeRep liftedRep() { return RuntimeRep(runtime_rep::BoxedRep{Levity::Lifted}); }
};
FAMILY_EXPORT bool operator==(const RuntimeRep& a, const RuntimeRep& b);

// ---- type constructors and kinds --------------------------------------------------------------------------
class TyCon;
class KindRep;
namespace kind_rep {
struct KindRepTyConApp;
struct KindRepVar;
struct KindRepApp;
struct KindRepFun;
struct KindRepTYPE;
struct KindRepTypeLitS;
struct KindRepTypeLitD;
}  // namespace kind_rep
using KindRepVariant =
    std::variant<kind_rep::KindRepTyConApp, kind_rep::KindRepVar, kind_rep::KindRepApp, kind_rep::KindRepFun,
                 kind_rep::KindRepTYPE, kind_rep::KindRepTypeLitS, kind_rep::KindRepTypeLitD>;

/// The kind of a type constructor. A shared, immutable handle.
class FAMILY_EXPORT KindRep {
 public:
  struct Node;
  template <class C>
  requires detail::IsAlternative<C, KindRepVariant>::value KindRep(C c);  // NOLINT: a constructor is a value
  const Node& node() const noexcept { return *node_; }
  // Type: the kind of ordinary types.
  static KindRep type();

 private:
  std::shared_ptr<const Node> node_;
};

class FAMILY_EXPORT TyCon {
 public:
  struct Node;
  const Node& node() const noexcept { return *node_; }
  friend bool operator==(const TyCon& a, const TyCon& b) noexcept;
  explicit TyCon(std::shared_ptr<const Node> n) noexcept : node_(std::move(n)) {}

 private:
  std::shared_ptr<const Node> node_;
};

namespace kind_rep {
struct KindRepTyConApp {
  TyCon tycon;
  std::vector<KindRep> args;
};
struct KindRepVar {
  std::int64_t index;
};
struct KindRepApp {
  KindRep fun;
  KindRep arg;
};
struct KindRepFun {
  KindRep arg;
  KindRep result;
};
struct KindRepTYPE {
  RuntimeRep rep;
};
/// The compact type-literal form: the literal's text as UTF-8 bytes.
struct KindRepTypeLitS {
  TypeLitSort sort;
  std::string utf8;
};
struct KindRepTypeLitD {
  TypeLitSort sort;
  std::u32string text;
};
}  // namespace kind_rep

struct FAMILY_EXPORT KindRep::Node {
  KindRepVariant v;
};
template <class C>
requires detail::IsAlternative<C, KindRepVariant>::value KindRep::KindRep(C c)
    : node_(std::make_shared<const Node>(Node{std::move(c)})) {}

struct FAMILY_EXPORT TyCon::Node {
  std::u32string package, module, name;
  std::int64_t kindArgs;
  KindRep kind;
  Fingerprint fingerprint;
};

/// A type constructor from its package, module and name, the number of kind arguments it takes
/// and its kind. The fingerprint comes from the three names.
FAMILY_EXPORT TyCon mkTyCon(std::u32string package, std::u32string module, std::u32string name, std::int64_t kindArgs,
                            KindRep kind);
inline const std::u32string& tyConPackage(const TyCon& c) noexcept { return c.node().package; }
inline const std::u32string& tyConModule(const TyCon& c) noexcept { return c.node().module; }
inline const std::u32string& tyConName(const TyCon& c) noexcept { return c.node().name; }
inline std::int64_t tyConKindArgs(const TyCon& c) noexcept { return c.node().kindArgs; }
inline const KindRep& tyConKindRep(const TyCon& c) noexcept { return c.node().kind; }
inline Fingerprint tyConFingerprint(const TyCon& c) noexcept { return c.node().fingerprint; }
inline bool operator==(const TyCon& a, const TyCon& b) noexcept { return a.node_->fingerprint == b.node_->fingerprint; }

// ---- type representations ------------------------------------------------------------------------------
// A representation of a type of any kind: a constructor applied to its kind arguments, or an
// application of one representation to another.
class FAMILY_EXPORT SomeTypeRep {
 public:
  struct Node;
  explicit SomeTypeRep(std::shared_ptr<const Node> n) noexcept : node_(std::move(n)) {}
  const Node& node() const noexcept { return *node_; }
  Fingerprint fingerprint() const noexcept;
  // The kind, formed on first demand.
  SomeTypeRep kind() const;

  friend bool operator==(const SomeTypeRep& a, const SomeTypeRep& b) noexcept {
    return a.fingerprint() == b.fingerprint();
  }
  friend std::strong_ordering operator<=>(const SomeTypeRep& a, const SomeTypeRep& b) noexcept {
    return a.fingerprint() <=> b.fingerprint();
  }

 private:
  std::shared_ptr<const Node> node_;
};

struct TrCon {
  TyCon tycon;
  std::vector<SomeTypeRep> kindArgs;
};
struct TrApp {
  SomeTypeRep fun;
  SomeTypeRep arg;
};
struct FAMILY_EXPORT SomeTypeRep::Node {
  std::variant<TrCon, TrApp> v;
  Fingerprint fingerprint;
  Lazy<SomeTypeRep> kind;
};
inline Fingerprint SomeTypeRep::fingerprint() const noexcept { return node_->fingerprint; }

inline bool sameTypeRep(const SomeTypeRep& a, const SomeTypeRep& b) noexcept { return a == b; }
FAMILY_EXPORT SomeTypeRep mkTrCon(const TyCon& c, std::vector<SomeTypeRep> kindArgs);
/// f applied to x; f's kind is checked only when the application's kind is demanded.
FAMILY_EXPORT SomeTypeRep mkTrApp(const SomeTypeRep& f, const SomeTypeRep& x);
/// The same, for callers that have checked that f's kind is a function kind taking x's kind.
FAMILY_EXPORT SomeTypeRep mkTrAppChecked(const SomeTypeRep& f, const SomeTypeRep& x);
/// The function type a -> b.
FAMILY_EXPORT SomeTypeRep mkFunTy(const SomeTypeRep& a, const SomeTypeRep& b);

/// Type, the kind of ordinary types, and its fingerprint.
FAMILY_EXPORT const SomeTypeRep& typeRepType();
FAMILY_EXPORT Fingerprint fpTYPELiftedRep();
/// The constructor of function types.
FAMILY_EXPORT const TyCon& funTyCon();

/// Constructor-or-application view of a representation.
using SplitApp = std::variant<TrCon, TrApp>;
FAMILY_EXPORT SplitApp splitApp(const SomeTypeRep& r);
/// The argument and result of a function type, or nothing for any other representation.
FAMILY_EXPORT std::optional<std::pair<SomeTypeRep, SomeTypeRep>> splitFunTy(const SomeTypeRep& r);

/// The representation of the kind k with the kind variables bound to vars.
FAMILY_EXPORT SomeTypeRep instantiateKindRep(const std::vector<SomeTypeRep>& vars, const KindRep& k);

/// Display of a representation at precedence d: "Maybe Int64", "[Char]", "(Bool,Char)",
/// "Int64 -> Bool", "Type".
FAMILY_EXPORT std::string showTypeable(int d, const SomeTypeRep& r);

// ---- C++ types and their representations --------------------------------------------------------------------
template <class T, class Enable = void>
struct Typeable;  // static SomeTypeRep typeRep();

template <class T>
concept IsTypeable = requires {
  { Typeable<T>::typeRep() } -> std::same_as<SomeTypeRep>;
};

template <IsTypeable T>
SomeTypeRep someTypeRep() {
  return Typeable<T>::typeRep();
}

/// The representation of the type T.
template <class T>
class TypeRep {
 public:
  TypeRep() : rep_(someTypeRep<T>()) {}
  // The typed view of r, when r represents T.
  static std::optional<TypeRep> fromSome(SomeTypeRep r) {
    if (!(r == someTypeRep<T>())) return std::nullopt;
    return TypeRep(std::move(r));
  }
  const SomeTypeRep& some() const noexcept { return rep_; }
  friend bool operator==(const TypeRep&, const TypeRep&) noexcept { return true; }

 private:
  explicit TypeRep(SomeTypeRep r) : rep_(std::move(r)) {}
  SomeTypeRep rep_;
};
template <IsTypeable T>
TypeRep<T> typeRep() {
  return TypeRep<T>();
}

/// The constructor of a type without parameters, of kind Type.
FAMILY_EXPORT TyCon simpleTyCon(std::string_view package, std::string_view module, std::string_view name);
/// A constructor taking `arity` types and giving a type (Type -> ... -> Type).
FAMILY_EXPORT TyCon typeConstructor(std::string_view package, std::string_view module, std::string_view name,
                                    int arity);
/// The representation of c applied to the argument types.
FAMILY_EXPORT SomeTypeRep applyTyCon(const TyCon& c, const std::vector<SomeTypeRep>& args);

/// Stands for Type itself: someTypeRep<Type>() is typeRepType().
struct Type {};
template <>
struct Typeable<Type> {
  static SomeTypeRep typeRep() { return typeRepType(); }
};

}  // namespace base

// A type without parameters, named by its package, module and name.
#define BASE_TYPEABLE(T, package, module, name)                                                       \
  template <>                                                                                         \
  struct base::Typeable<T> {                                                                          \
    static base::SomeTypeRep typeRep() {                                                              \
      static const base::SomeTypeRep r = base::mkTrCon(base::simpleTyCon(package, module, name), {}); \
      return r;                                                                                       \
    }                                                                                                 \
  };

BASE_TYPEABLE(bool, "std", "std", "Bool")
BASE_TYPEABLE(char32_t, "std", "std", "Char")
BASE_TYPEABLE(std::int8_t, "std", "std", "Int8")
BASE_TYPEABLE(std::int16_t, "std", "std", "Int16")
BASE_TYPEABLE(std::int32_t, "std", "std", "Int32")
BASE_TYPEABLE(std::int64_t, "std", "std", "Int64")
BASE_TYPEABLE(std::uint8_t, "std", "std", "Word8")
BASE_TYPEABLE(std::uint16_t, "std", "std", "Word16")
BASE_TYPEABLE(std::uint32_t, "std", "std", "Word32")
BASE_TYPEABLE(std::uint64_t, "std", "std", "Word64")
BASE_TYPEABLE(float, "std", "std", "Float")
BASE_TYPEABLE(double, "std", "std", "Double")
BASE_TYPEABLE(base::Unit, "base", "base", "()")
BASE_TYPEABLE(base::Ordering, "base", "base", "Ordering")
BASE_TYPEABLE(base::Integer, "base", "base", "Integer")
BASE_TYPEABLE(base::Natural, "base", "base", "Natural")
BASE_TYPEABLE(base::ByteString, "base", "base", "ByteString")

namespace base {
namespace detail {
FAMILY_EXPORT const TyCon& listTyCon();
FAMILY_EXPORT const TyCon& maybeTyCon();
FAMILY_EXPORT const TyCon& eitherTyCon();
FAMILY_EXPORT TyCon tupleTyCon(int arity);
}  // namespace detail

template <class T>
struct Typeable<std::vector<T>> {
  static SomeTypeRep typeRep() { return applyTyCon(detail::listTyCon(), {someTypeRep<T>()}); }
};
/// A character string is the list of its characters.
template <>
struct Typeable<std::u32string> {
  static SomeTypeRep typeRep() { return someTypeRep<std::vector<char32_t>>(); }
};
template <class T>
struct Typeable<std::optional<T>> {
  static SomeTypeRep typeRep() { return applyTyCon(detail::maybeTyCon(), {someTypeRep<T>()}); }
};
template <class L, class R>
struct Typeable<Either<L, R>> {
  static SomeTypeRep typeRep() { return applyTyCon(detail::eitherTyCon(), {someTypeRep<L>(), someTypeRep<R>()}); }
};
template <class A, class B>
struct Typeable<std::pair<A, B>> {
  static SomeTypeRep typeRep() { return applyTyCon(detail::tupleTyCon(2), {someTypeRep<A>(), someTypeRep<B>()}); }
};
template <class... Ts>
requires(sizeof...(Ts) >= 2) struct Typeable<std::tuple<Ts...>> {
  static SomeTypeRep typeRep() {
    return applyTyCon(detail::tupleTyCon(static_cast<int>(sizeof...(Ts))), {someTypeRep<Ts>()...});
  }
};
/// Function types.
template <class R, class A>
struct Typeable<R(A)> {
  static SomeTypeRep typeRep() { return mkFunTy(someTypeRep<A>(), someTypeRep<R>()); }
};

}  // namespace base
