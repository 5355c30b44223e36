/*
 * Describes types at run time as shared nodes, each a constructor or the application of one node
 * to another. A node gets its fingerprint when it is built, from its names or from the
 * fingerprints of its parts, while its kind is computed on demand. Constructors store their kind
 * as a separate KindRep description, which instantiateKindRep turns into ordinary type nodes. The
 * delay is essential: kinds are made of the same constructors, whose own kinds lead back to Type.
 * Display takes a chain of applications apart again and picks the notation from the head
 * constructor's name.
 */
#include "base/typerep.hpp"

#include <algorithm>
#include <cstdio>

#include "base/exception.hpp"
#include "base/utf8.hpp"

namespace base {

// ---- fingerprints ------------------------------------------------------------------------------------
namespace {
// Each step can be undone, so two different inputs never give the same output. Zero maps to zero,
// which is why the hasher also adds a constant.
constexpr std::uint64_t mix(std::uint64_t z) noexcept {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
// Two independent 64-bit lanes over a sequence of words; the length closes the sequence.
struct Hasher {
  std::uint64_t a = 0x6a09e667f3bcc908ULL, b = 0xbb67ae8584caa73bULL, n = 0;
  void word(std::uint64_t w) noexcept {
    a = mix(a ^ w) + 0x9e3779b97f4a7c15ULL;
    // Uses the value of a just updated above, so the order of these two lines is part of the
    // result. Changing it, or a constant, changes the fingerprints.
    b = mix(b + (w ^ 0x3c6ef372fe94f82bULL)) ^ (a >> 17);
    ++n;
  }
  Fingerprint done() noexcept {
    // Feeds the number of words in as a last word. It also alters the state, so call done() once
    // per hasher.
    word(n);
    return Fingerprint{mix(a ^ (b << 1)), mix(b + a)};
  }
};
}  // namespace

Fingerprint fingerprintString(std::u32string_view s) {
  Hasher h;
  for (char32_t c : s) h.word(static_cast<std::uint64_t>(c));
  return h.done();
}
Fingerprint fingerprintFingerprints(const std::vector<Fingerprint>& fs) {
  Hasher h;
  h.word(0x5f);  // apart from any string of the same words
  for (const Fingerprint& f : fs) {
    // Both halves go in, in list order, so the same fingerprints in another order give another
    // result.
    h.word(f.first);
    h.word(f.second);
  }
  return h.done();
}
std::string showFingerprint(const Fingerprint& f) {
  // Two zero-padded groups of 16 hex digits plus the terminator.
  char buf[33];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(f.first),
                static_cast<unsigned long long>(f.second));
  return buf;
}

// ---- enumerations ----------------------------------------------------------------------------------------
namespace detail {
void positionOutOfRange(const char* type, unsigned position, unsigned last) {
  error(std::string(type) + ": position " + std::to_string(position) + " is outside the range 0 to " +
        std::to_string(last));
}
}  // namespace detail

bool operator==(const RuntimeRep& a, const RuntimeRep& b) {
  // Rules out different alternatives first, so the std::get in the visitor cannot throw.
  if (a.v.index() != b.v.index()) return false;
  return std::visit(
      [&b](const auto& x) -> bool {
        using X = std::decay_t<decltype(x)>;
        const X& y = std::get<X>(b.v);
        if constexpr (std::is_same_v<X, runtime_rep::VecRep>) {
          return x.count == y.count && x.elem == y.elem;
        } else if constexpr (std::is_same_v<X, runtime_rep::TupleRep> || std::is_same_v<X, runtime_rep::SumRep>) {
          return x.reps == y.reps;
        } else if constexpr (std::is_same_v<X, runtime_rep::BoxedRep>) {
          return x.levity == y.levity;
        } else {
          // These alternatives carry no data; having the same index makes them equal.
          return true;
        }
      },
      a.v);
}

KindRep KindRep::type() {
  static const KindRep k = kind_rep::KindRepTYPE{RuntimeRep::liftedRep()};
  return k;
}

TyCon mkTyCon(std::u32string package, std::u32string module, std::u32string name, std::int64_t kindArgs, KindRep kind) {
  // The three strings are hashed one by one, so "ab", "c" and "a", "bc" stay apart. The kind takes
  // no part: constructors with equal names get equal fingerprints whatever their kinds. This must
  // run before the strings are moved into the node below.
  const Fingerprint fp =
      fingerprintFingerprints({fingerprintString(package), fingerprintString(module), fingerprintString(name)});
  return TyCon(std::make_shared<const TyCon::Node>(
      TyCon::Node{std::move(package), std::move(module), std::move(name), kindArgs, std::move(kind), fp}));
}

// ---- the constructors kinds are made of ---------------------------------------------------------------------
namespace {
KindRep conKind(const TyCon& c, std::vector<KindRep> args = {}) {
  return kind_rep::KindRepTyConApp{c, std::move(args)};
}
KindRep funKind(KindRep a, KindRep b) { return kind_rep::KindRepFun{std::move(a), std::move(b)}; }
TyCon kindCon(const char* name, KindRep kind, std::int64_t kindArgs = 0) {
  return mkTyCon(U"base", U"base.typerep", fromUtf8(name), kindArgs, std::move(kind));
}

// The constructors here are function-local statics, built on first use. One that needs another, as
// tcTYPE needs this one, simply calls it, so no initialization order has to be arranged.
const TyCon& tcRuntimeRep() {
  static const TyCon c = kindCon("RuntimeRep", KindRep::type());
  return c;
}
const TyCon& tcLevity() {
  static const TyCon c = kindCon("Levity", KindRep::type());
  return c;
}
const TyCon& tcVecCount() {
  static const TyCon c = kindCon("VecCount", KindRep::type());
  return c;
}
const TyCon& tcVecElem() {
  static const TyCon c = kindCon("VecElem", KindRep::type());
  return c;
}
const TyCon& tcSymbol() {
  static const TyCon c = kindCon("Symbol", KindRep::type());
  return c;
}
const TyCon& tcTYPE() {
  // Takes a runtime representation and gives a type, so its kind is RuntimeRep -> Type.
  static const TyCon c = kindCon("TYPE", funKind(conKind(tcRuntimeRep()), KindRep::type()));
  return c;
}
// A promoted constructor of RuntimeRep or one of its parts.
TyCon promoted(const char* name, KindRep kind, std::int64_t kindArgs = 0) {
  // The leading quote keeps a promoted constructor apart from a type of the same name, as
  // fingerprints are made from names.
  return kindCon((std::string("'") + name).c_str(), std::move(kind), kindArgs);
}
const TyCon& tcBoxedRep() {
  static const TyCon c = promoted("BoxedRep", funKind(conKind(tcLevity()), conKind(tcRuntimeRep())));
  return c;
}
const TyCon& tcLevityValue(Levity l) {
  static const TyCon lifted = promoted("Lifted", conKind(tcLevity()));
  static const TyCon unlifted = promoted("Unlifted", conKind(tcLevity()));
  return l == Levity::Lifted ? lifted : unlifted;
}
KindRep listOf(KindRep k) { return conKind(detail::listTyCon(), {std::move(k)}); }
const TyCon& tcNil() {
  // The final 1 declares one kind argument, the element kind that KindRepVar{0} refers to.
  // promotedList supplies it through con(); tcCons works the same way.
  static const TyCon c = promoted("[]", listOf(kind_rep::KindRepVar{0}), 1);
  return c;
}
const TyCon& tcCons() {
  static const TyCon c = promoted(
      ":", funKind(kind_rep::KindRepVar{0}, funKind(listOf(kind_rep::KindRepVar{0}), listOf(kind_rep::KindRepVar{0}))),
      1);
  return c;
}

SomeTypeRep con(const TyCon& c, std::vector<SomeTypeRep> kindArgs = {}) { return mkTrCon(c, std::move(kindArgs)); }

// Declared ahead because promotedList and runtimeRepType call each other for nested
// representations.
SomeTypeRep runtimeRepType(const RuntimeRep& r);

SomeTypeRep promotedList(const std::vector<RuntimeRep>& reps) {
  const SomeTypeRep rr = con(tcRuntimeRep());
  SomeTypeRep acc = con(tcNil(), {rr});
  // Runs from the back so that the first element ends up outermost: a, b becomes a : (b : []).
  for (auto it = reps.rbegin(); it != reps.rend(); ++it)
    acc = mkTrApp(mkTrApp(con(tcCons(), {rr}), runtimeRepType(*it)), acc);
  return acc;
}

SomeTypeRep runtimeRepType(const RuntimeRep& r) {
  // Both vector tables are indexed by position(), so their order must follow that of the
  // enumerations.
  static const char* const vecCounts[] = {"Vec2", "Vec4", "Vec8", "Vec16", "Vec32", "Vec64"};
  static const char* const vecElems[] = {"Int8ElemRep",  "Int16ElemRep",  "Int32ElemRep",  "Int64ElemRep",
                                         "Word8ElemRep", "Word16ElemRep", "Word32ElemRep", "Word64ElemRep",
                                         "FloatElemRep", "DoubleElemRep"};
  static const char* const plain[] = {"IntRep",  "Int8Rep",  "Int16Rep",  "Int32Rep",  "Int64Rep",
                                      "WordRep", "Word8Rep", "Word16Rep", "Word32Rep", "Word64Rep",
                                      "AddrRep", "FloatRep", "DoubleRep"};
  return std::visit(
      [&r](const auto& x) -> SomeTypeRep {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, runtime_rep::VecRep>) {
          // Built anew on each call, yet with the same fingerprint each time, since that depends
          // on the names alone.
          const TyCon vec = promoted(
              "VecRep", funKind(conKind(tcVecCount()), funKind(conKind(tcVecElem()), conKind(tcRuntimeRep()))));
          return mkTrApp(mkTrApp(con(vec), con(promoted(vecCounts[x.count.position()], conKind(tcVecCount())))),
                         con(promoted(vecElems[x.elem.position()], conKind(tcVecElem()))));
        } else if constexpr (std::is_same_v<X, runtime_rep::TupleRep> || std::is_same_v<X, runtime_rep::SumRep>) {
          const TyCon c = promoted(std::is_same_v<X, runtime_rep::TupleRep> ? "TupleRep" : "SumRep",
                                   funKind(listOf(conKind(tcRuntimeRep())), conKind(tcRuntimeRep())));
          return mkTrApp(con(c), promotedList(x.reps));
        } else if constexpr (std::is_same_v<X, runtime_rep::BoxedRep>) {
          return mkTrApp(con(tcBoxedRep()), con(tcLevityValue(x.levity)));
        } else {
          // Assumes that the four alternatives handled above come first in the variant, so index 4
          // maps to "IntRep". The table must keep the order of the remaining ones.
          return con(promoted(plain[r.v.index() - 4], conKind(tcRuntimeRep())));
        }
      },
      r.v);
}

// Encodes the literal in the constructor's name. As the kind is not part of the fingerprint, the
// quotes are what separate the symbol "1", the number 1 and the character '1'.
SomeTypeRep typeLitType(TypeLitSort sort, const std::u32string& text) {
  std::u32string name;
  TyCon kind = tcSymbol();
  switch (sort) {
    case TypeLitSort::TypeLitSymbol:
      name = U"\"" + text + U"\"";
      break;
    case TypeLitSort::TypeLitNat:
      name = text;
      kind = simpleTyCon("base", "base", "Natural");
      break;
    case TypeLitSort::TypeLitChar:
      name = U"'" + text + U"'";
      kind = simpleTyCon("std", "std", "Char");
      break;
  }
  return con(mkTyCon(U"base", U"base.typerep", std::move(name), 0, conKind(kind)));
}
}  // namespace

// ---- representations ----------------------------------------------------------------------------------------
SomeTypeRep mkTrCon(const TyCon& c, std::vector<SomeTypeRep> kindArgs) {
  // Without kind arguments the node shares the constructor's fingerprint; with them the
  // constructor and its arguments are hashed as a list, so each instantiation is distinct.
  Fingerprint fp = tyConFingerprint(c);
  if (!kindArgs.empty()) {
    std::vector<Fingerprint> fs{fp};
    for (const SomeTypeRep& k : kindArgs) fs.push_back(k.fingerprint());
    fp = fingerprintFingerprints(fs);
  }
  // A separate copy for the delayed computation, because kindArgs itself is moved into the node
  // below.
  auto vars = kindArgs;
  // Computing this at once would not end: the kind of (->) is itself built with (->), whose node
  // would need its kind first.
  Lazy<SomeTypeRep> kind([c, vars] { return instantiateKindRep(vars, tyConKindRep(c)); });
  return SomeTypeRep(
      std::make_shared<const SomeTypeRep::Node>(SomeTypeRep::Node{TrCon{c, std::move(kindArgs)}, fp, std::move(kind)}));
}

SomeTypeRep mkTrApp(const SomeTypeRep& f, const SomeTypeRep& x) {
  const Fingerprint fp = fingerprintFingerprints({f.fingerprint(), x.fingerprint()});
  // Holds f by value, so the function type lives until its kind is asked for. A wrong application
  // is therefore reported when the kind is forced, not when the node is built.
  Lazy<SomeTypeRep> kind([f] {
    auto fk = splitFunTy(f.kind());
    if (!fk) error("mkTrApp: applied a type whose kind is not a function kind: " + showTypeable(0, f));
    return fk->second;
  });
  return SomeTypeRep(std::make_shared<const SomeTypeRep::Node>(SomeTypeRep::Node{TrApp{f, x}, fp, std::move(kind)}));
}
SomeTypeRep mkTrAppChecked(const SomeTypeRep& f, const SomeTypeRep& x) { return mkTrApp(f, x); }

const TyCon& funTyCon() {
  static const TyCon c =
      mkTyCon(U"base", U"base.typerep", U"->", 0, funKind(KindRep::type(), funKind(KindRep::type(), KindRep::type())));
  return c;
}
// Functions are curried applications, ((->) a) b; splitFunTy takes exactly this shape apart.
SomeTypeRep mkFunTy(const SomeTypeRep& a, const SomeTypeRep& b) { return mkTrApp(mkTrApp(con(funTyCon()), a), b); }

const SomeTypeRep& typeRepType() {
  // Type is spelled out as TYPE applied to ('BoxedRep 'Lifted).
  static const SomeTypeRep t = mkTrApp(con(tcTYPE()), mkTrApp(con(tcBoxedRep()), con(tcLevityValue(Levity::Lifted))));
  return t;
}
Fingerprint fpTYPELiftedRep() {
  static const Fingerprint fp = typeRepType().fingerprint();
  return fp;
}

SomeTypeRep SomeTypeRep::kind() const {
  // The kind of Type is Type; kept out of the node so that no node refers to itself.
  if (fingerprint() == fpTYPELiftedRep()) return typeRepType();
  return node_->kind.force();
}

SplitApp splitApp(const SomeTypeRep& r) { return r.node().v; }

std::optional<std::pair<SomeTypeRep, SomeTypeRep>> splitFunTy(const SomeTypeRep& r) {
  const auto* outer = std::get_if<TrApp>(&r.node().v);
  if (!outer) return std::nullopt;
  const auto* inner = std::get_if<TrApp>(&outer->fun.node().v);
  if (!inner) return std::nullopt;
  const auto* c = std::get_if<TrCon>(&inner->fun.node().v);
  if (!c || !(c->tycon == funTyCon())) return std::nullopt;
  // The inner application holds the argument and the outer one the result. A partly applied arrow
  // has only one application and has been turned away above.
  return std::pair<SomeTypeRep, SomeTypeRep>{inner->arg, outer->arg};
}

// Turns a kind description into a type node; vars holds the constructor's kind arguments, which
// KindRepVar picks by index.
SomeTypeRep instantiateKindRep(const std::vector<SomeTypeRep>& vars, const KindRep& k) {
  return std::visit(
      [&vars](const auto& x) -> SomeTypeRep {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, kind_rep::KindRepTyConApp>) {
          // The constructor's own kind arguments come first; the rest are applied to it.
          const std::size_t n = static_cast<std::size_t>(std::max<std::int64_t>(0, tyConKindArgs(x.tycon)));
          std::vector<SomeTypeRep> kindArgs;
          std::size_t i = 0;
          // With one declared kind argument and three given, the first goes into the constructor
          // node and the other two are applied below. A negative declared count was treated as
          // zero.
          for (; i < x.args.size() && i < n; ++i) kindArgs.push_back(instantiateKindRep(vars, x.args[i]));
          SomeTypeRep acc = mkTrCon(x.tycon, std::move(kindArgs));
          for (; i < x.args.size(); ++i) acc = mkTrApp(acc, instantiateKindRep(vars, x.args[i]));
          return acc;
        } else if constexpr (std::is_same_v<X, kind_rep::KindRepVar>) {
          // The sign is tested first because a negative index would become huge in the unsigned
          // comparison; either way the error names the index.
          if (x.index < 0 || static_cast<std::uint64_t>(x.index) >= vars.size())
            error("instantiateKindRep: kind variable " + std::to_string(x.index) + " is not bound");
          return vars[static_cast<std::size_t>(x.index)];
        } else if constexpr (std::is_same_v<X, kind_rep::KindRepApp>) {
          return mkTrApp(instantiateKindRep(vars, x.fun), instantiateKindRep(vars, x.arg));
        } else if constexpr (std::is_same_v<X, kind_rep::KindRepFun>) {
          return mkFunTy(instantiateKindRep(vars, x.arg), instantiateKindRep(vars, x.result));
        } else if constexpr (std::is_same_v<X, kind_rep::KindRepTYPE>) {
          // The most common kind reuses the shared node; the general path would build one with the
          // same fingerprint.
          if (x.rep == RuntimeRep::liftedRep()) return typeRepType();
          return mkTrApp(con(tcTYPE()), runtimeRepType(x.rep));
        } else if constexpr (std::is_same_v<X, kind_rep::KindRepTypeLitS>) {
          // Literals stored as UTF-8 are widened here, so both literal forms end in the same
          // constructor name.
          return typeLitType(x.sort, fromUtf8(x.utf8));
        } else {
          return typeLitType(x.sort, x.text);
        }
      },
      k.node().v);
}

// ---- display ----------------------------------------------------------------------------------------------
namespace {
bool isTupleName(const std::u32string& n, std::size_t arity) {
  // A tuple of n parts has n - 1 commas and two parentheses, hence n + 1 characters: "(,)" for 2.
  // A tuple constructor with too few arguments fails this test and is shown in prefix form.
  if (arity < 2 || n.size() != arity + 1 || n.front() != U'(' || n.back() != U')') return false;
  for (std::size_t i = 1; i + 1 < n.size(); ++i)
    if (n[i] != U',') return false;
  return true;
}
// d is the binding strength of the surroundings: above 8 an arrow needs parentheses, above 9 an
// application does, and 0 never asks for any.
void showInto(std::string& out, int d, const SomeTypeRep& r) {
  // Tested first, since Type is itself an application and would otherwise be written out as TYPE
  // with its argument.
  if (r == typeRepType()) {
    out += "Type";
    return;
  }
  std::vector<SomeTypeRep> args;
  SomeTypeRep head = r;
  while (const auto* app = std::get_if<TrApp>(&head.node().v)) {
    // Walks from the outermost application inwards, so arguments arrive last to first and are
    // reversed after the loop.
    args.push_back(app->arg);
    head = app->fun;
  }
  std::reverse(args.begin(), args.end());
  const std::u32string& name = tyConName(std::get<TrCon>(head.node().v).tycon);
  if (args.empty()) {
    out += toUtf8(name);
  } else if (name == U"[]" && args.size() == 1) {
    out += '[';
    showInto(out, 0, args[0]);
    out += ']';
  } else if (name == U"->" && args.size() == 2) {
    if (d > 8) out += '(';
    // The left side is shown at 9 and the right at 8, which makes arrows group to the right: (a ->
    // b) -> c keeps its parentheses, a -> (b -> c) loses them.
    showInto(out, 9, args[0]);
    out += " -> ";
    showInto(out, 8, args[1]);
    if (d > 8) out += ')';
  } else if (isTupleName(name, args.size())) {
    out += '(';
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i) out += ',';
      showInto(out, 0, args[i]);
    }
    out += ')';
  } else {
    if (d > 9) out += '(';
    out += toUtf8(name);
    for (const SomeTypeRep& a : args) {
      out += ' ';
      // Strength 10 puts parentheses round any argument that is an ordinary application, as in
      // Maybe (Maybe Int).
      showInto(out, 10, a);
    }
    if (d > 9) out += ')';
  }
}
}  // namespace

std::string showTypeable(int d, const SomeTypeRep& r) {
  std::string out;
  showInto(out, d, r);
  return out;
}

// ---- C++ types --------------------------------------------------------------------------------------------
TyCon simpleTyCon(std::string_view package, std::string_view module, std::string_view name) {
  return typeConstructor(package, module, name, 0);
}
TyCon typeConstructor(std::string_view package, std::string_view module, std::string_view name, int arity) {
  KindRep k = KindRep::type();
  // Wraps one arrow per parameter, so arity 2 gives Type -> Type -> Type. The parameters are
  // ordinary arguments, so the kind argument count passed below stays 0.
  for (int i = 0; i < arity; ++i) k = funKind(KindRep::type(), k);
  return mkTyCon(fromUtf8(package), fromUtf8(module), fromUtf8(name), 0, std::move(k));
}
SomeTypeRep applyTyCon(const TyCon& c, const std::vector<SomeTypeRep>& args) {
  SomeTypeRep acc = mkTrCon(c, {});
  // Applies from left to right, each step wrapping the previous result; with no arguments the bare
  // constructor is returned.
  for (const SomeTypeRep& a : args) acc = mkTrApp(acc, a);
  return acc;
}

namespace detail {
const TyCon& listTyCon() {
  // showInto recognises lists by the name "[]", so the bracket notation depends on this spelling.
  static const TyCon c = typeConstructor("std", "std", "[]", 1);
  return c;
}
const TyCon& maybeTyCon() {
  static const TyCon c = typeConstructor("std", "std", "Maybe", 1);
  return c;
}
const TyCon& eitherTyCon() {
  static const TyCon c = typeConstructor("base", "base", "Either", 2);
  return c;
}
TyCon tupleTyCon(int arity) {
  // Starts with arity + 1 commas and overwrites both ends: arity 3 turns ",,,," into "(,,)".
  // isTupleName expects this very form.
  std::string name(static_cast<std::size_t>(arity) + 1, ',');
  name.front() = '(';
  name.back() = ')';
  return typeConstructor("std", "std", name, arity);
}
}  // namespace detail

}  // namespace base
