#pragma once
// The nodes of the syntax tree: literals, types and kinds, binders, patterns, expressions and
// statements, constructors and declarations. Every recursive position is a Ref, so trees share
// structure and any depth is freed and compared in a loop. Sums are variants of one struct per
// constructor; each node type shows structurally, as its constructors would be written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/export.hpp"
#include "base/integer.hpp"
#include "base/prelude.hpp"
#include "base/syntax/name.hpp"
#include "base/syntax/ref.hpp"

namespace base::syntax {

// ---------------------------------------------------------------------------
// Literals

/// Raw bytes for a primitive byte literal: the shared buffer, an offset into it and a size.
struct Bytes {
  std::shared_ptr<const std::uint8_t[]> bytesPtr;
  std::size_t bytesOffset;
  std::size_t bytesSize;
  friend bool operator==(const Bytes&, const Bytes&) = default;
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
/// A primitive byte-array literal.
struct BytesPrimL {
  Bytes bytes;
  friend bool operator==(const BytesPrimL&, const BytesPrimL&) = default;
};
using Lit = std::variant<IntegerL, StringL, BytesPrimL>;

// ---------------------------------------------------------------------------
// Binder flags and binders

/// Whether a forall-bound variable may be given explicitly.
enum class Specificity { SpecifiedSpec, InferredSpec };
/// Whether a binder of a declaration head is required or invisible.
enum class BndrVis { BndrReq, BndrInvis };

struct Type;
/// A shared type node; kinds and predicates are types.
using TypeP = Ref<Type>;
using Kind = TypeP;
using Pred = TypeP;
using Cxt = std::vector<Pred>;

/// A binder without a kind.
template <class Flag>
struct PlainTV {
  Name name;
  Flag flag;
  friend bool operator==(const PlainTV&, const PlainTV&) = default;
};
/// A binder with a kind.
template <class Flag>
struct KindedTV {
  Name name;
  Flag flag;
  Kind kind;
  friend bool operator==(const KindedTV&, const KindedTV&) = default;
};
/// A type-variable binder carrying a flag of type Flag.
template <class Flag>
using TyVarBndr = std::variant<PlainTV<Flag>, KindedTV<Flag>>;

// ---------------------------------------------------------------------------
// Types

struct ForallT {
  std::vector<TyVarBndr<Specificity>> binders;
  Cxt context;
  TypeP type;
  friend bool operator==(const ForallT&, const ForallT&) = default;
};
struct AppT {
  TypeP fn, arg;
  friend bool operator==(const AppT&, const AppT&) = default;
};
struct SigT {
  TypeP type;
  Kind kind;
  friend bool operator==(const SigT&, const SigT&) = default;
};
struct VarT {
  Name name;
  friend bool operator==(const VarT&, const VarT&) = default;
};
struct ConT {
  Name name;
  friend bool operator==(const ConT&, const ConT&) = default;
};
/// The tuple type constructor of the given arity.
struct TupleT {
  int arity;
  friend bool operator==(const TupleT&, const TupleT&) = default;
};
struct ArrowT {
  friend bool operator==(const ArrowT&, const ArrowT&) = default;
};
struct ListT {
  friend bool operator==(const ListT&, const ListT&) = default;
};
/// The kind of ordinary types.
struct StarT {
  friend bool operator==(const StarT&, const StarT&) = default;
};
/// The kind of constraints.
struct ConstraintT {
  friend bool operator==(const ConstraintT&, const ConstraintT&) = default;
};

struct FAMILY_EXPORT Type {
  std::variant<ForallT, AppT, SigT, VarT, ConT, TupleT, ArrowT, ListT, StarT, ConstraintT> node;
  friend bool operator==(const Type&, const Type&) = default;
};

/// A type node.
template <class C>
TypeP mkType(C c) {
  return TypeP::make(Type{std::move(c)});
}
// Making a node moves and frees the whole variant: compiled in the kernel for each kind of node.
#define BASE_SYNTAX_MK_TYPE_(prefix)     \
  prefix TypeP mkType<ForallT>(ForallT); \
  prefix TypeP mkType<AppT>(AppT);       \
  prefix TypeP mkType<SigT>(SigT);       \
  prefix TypeP mkType<VarT>(VarT);       \
  prefix TypeP mkType<ConT>(ConT);       \
  prefix TypeP mkType<TupleT>(TupleT);   \
  prefix TypeP mkType<ArrowT>(ArrowT);   \
  prefix TypeP mkType<ListT>(ListT);     \
  prefix TypeP mkType<StarT>(StarT);     \
  prefix TypeP mkType<ConstraintT>(ConstraintT);
BASE_SYNTAX_MK_TYPE_(extern template FAMILY_EXPORT)

// ---------------------------------------------------------------------------
// Patterns, expressions, statements

struct Pat;
using PatP = Ref<Pat>;
struct Exp;
using ExpP = Ref<Exp>;

struct LitP {
  Lit lit;
  friend bool operator==(const LitP&, const LitP&) = default;
};
struct VarP {
  Name name;
  friend bool operator==(const VarP&, const VarP&) = default;
};
/// A constructor pattern: the constructor, its type arguments, its argument patterns.
struct ConP {
  Name name;
  std::vector<TypeP> types;
  std::vector<PatP> args;
  friend bool operator==(const ConP&, const ConP&) = default;
};
struct TupP {
  std::vector<PatP> elems;
  friend bool operator==(const TupP&, const TupP&) = default;
};
struct WildP {
  friend bool operator==(const WildP&, const WildP&) = default;
};
struct FAMILY_EXPORT Pat {
  std::variant<LitP, VarP, ConP, TupP, WildP> node;
  friend bool operator==(const Pat&, const Pat&) = default;
};

/// `p <- e`
struct BindS {
  PatP pat;
  ExpP exp;
  friend bool operator==(const BindS&, const BindS&) = default;
};
/// `e`
struct NoBindS {
  ExpP exp;
  friend bool operator==(const NoBindS&, const NoBindS&) = default;
};
using Stmt = std::variant<BindS, NoBindS>;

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
  friend bool operator==(const AppE&, const AppE&) = default;
};
/// A tuple; an absent element is a section.
struct TupE {
  std::vector<std::optional<ExpP>> elems;
  friend bool operator==(const TupE&, const TupE&) = default;
};
struct UnboxedTupE {
  std::vector<std::optional<ExpP>> elems;
  friend bool operator==(const UnboxedTupE&, const UnboxedTupE&) = default;
};
/// A do-block, optionally qualified with a module whose binds it uses.
struct DoE {
  std::optional<ModName> module;
  std::vector<Stmt> stmts;
  friend bool operator==(const DoE&, const DoE&) = default;
};
/// A recursive do-block.
struct MDoE {
  std::optional<ModName> module;
  std::vector<Stmt> stmts;
  friend bool operator==(const MDoE&, const MDoE&) = default;
};
struct FAMILY_EXPORT Exp {
  std::variant<VarE, ConE, LitE, AppE, TupE, UnboxedTupE, DoE, MDoE> node;
  friend bool operator==(const Exp&, const Exp&) = default;
};

// Compiled in the kernel: making a node moves and frees the whole expression variant, which is
// no code to put in every program that names a variable.
FAMILY_EXPORT ExpP varE(Name n);
FAMILY_EXPORT ExpP conE(Name n);
FAMILY_EXPORT ExpP litE(Lit l);
FAMILY_EXPORT ExpP appE(ExpP f, ExpP x);

// ---------------------------------------------------------------------------
// Constructors

enum class SourceUnpackedness { NoSourceUnpackedness, SourceNoUnpack, SourceUnpack };
enum class SourceStrictness { NoSourceStrictness, SourceLazy, SourceStrict };
struct Bang {
  SourceUnpackedness unpackedness;
  SourceStrictness strictness;
  friend bool operator==(const Bang&, const Bang&) = default;
};
using BangType = std::pair<Bang, TypeP>;
using VarBangType = std::tuple<Name, Bang, TypeP>;

struct Con;
/// A positional constructor.
struct NormalC {
  Name name;
  std::vector<BangType> fields;
  friend bool operator==(const NormalC&, const NormalC&) = default;
};
/// A record constructor.
struct RecC {
  Name name;
  std::vector<VarBangType> fields;
  friend bool operator==(const RecC&, const RecC&) = default;
};
/// A constructor with its own type variables and context.
struct ForallC {
  std::vector<TyVarBndr<Specificity>> binders;
  Cxt context;
  Ref<Con> con;
  friend bool operator==(const ForallC&, const ForallC&) = default;
};
struct FAMILY_EXPORT Con {
  std::variant<NormalC, RecC, ForallC> node;
  friend bool operator==(const Con&, const Con&) = default;
};

// ---------------------------------------------------------------------------
// Parts of declarations

/// `a b -> c`
struct FunDep {
  std::vector<Name> from, to;
  friend bool operator==(const FunDep&, const FunDep&) = default;
};

struct StockStrategy {
  friend bool operator==(const StockStrategy&, const StockStrategy&) = default;
};
struct AnyclassStrategy {
  friend bool operator==(const AnyclassStrategy&, const AnyclassStrategy&) = default;
};
struct NewtypeStrategy {
  friend bool operator==(const NewtypeStrategy&, const NewtypeStrategy&) = default;
};
struct ViaStrategy {
  TypeP via;
  friend bool operator==(const ViaStrategy&, const ViaStrategy&) = default;
};
using DerivStrategy = std::variant<StockStrategy, AnyclassStrategy, NewtypeStrategy, ViaStrategy>;

/// `deriving strategy (preds)`
struct DerivClause {
  std::optional<DerivStrategy> strategy;
  Cxt predicates;
  friend bool operator==(const DerivClause&, const DerivClause&) = default;
};

/// One equation of a type family.
struct TySynEqn {
  std::optional<std::vector<TyVarBndr<Unit>>> binders;
  TypeP lhs, rhs;
  friend bool operator==(const TySynEqn&, const TySynEqn&) = default;
};

/// No result signature.
struct NoSig {
  friend bool operator==(const NoSig&, const NoSig&) = default;
};
/// A result kind.
struct KindSig {
  Kind kind;
  friend bool operator==(const KindSig&, const KindSig&) = default;
};
/// A named result.
struct TyVarSig {
  TyVarBndr<Unit> binder;
  friend bool operator==(const TyVarSig&, const TyVarSig&) = default;
};
using FamilyResultSig = std::variant<NoSig, KindSig, TyVarSig>;

/// `| r -> a b`
struct InjectivityAnn {
  Name result;
  std::vector<Name> determined;
  friend bool operator==(const InjectivityAnn&, const InjectivityAnn&) = default;
};

struct TypeFamilyHead {
  Name name;
  std::vector<TyVarBndr<BndrVis>> binders;
  FamilyResultSig resultSig;
  std::optional<InjectivityAnn> injectivity;
  friend bool operator==(const TypeFamilyHead&, const TypeFamilyHead&) = default;
};

struct AllPhases {
  friend bool operator==(const AllPhases&, const AllPhases&) = default;
};
struct FromPhase {
  int phase;
  friend bool operator==(const FromPhase&, const FromPhase&) = default;
};
struct BeforePhase {
  int phase;
  friend bool operator==(const BeforePhase&, const BeforePhase&) = default;
};
using Phases = std::variant<AllPhases, FromPhase, BeforePhase>;

struct RuleVar {
  Name name;
  friend bool operator==(const RuleVar&, const RuleVar&) = default;
};
struct TypedRuleVar {
  Name name;
  TypeP type;
  friend bool operator==(const TypedRuleVar&, const TypedRuleVar&) = default;
};
using RuleBndr = std::variant<RuleVar, TypedRuleVar>;

/// A rewrite rule.
struct RuleP {
  std::string name;
  std::optional<std::vector<TyVarBndr<Unit>>> typeBinders;
  std::vector<RuleBndr> binders;
  ExpP lhs, rhs;
  Phases phases;
  friend bool operator==(const RuleP&, const RuleP&) = default;
};
using Pragma = std::variant<RuleP>;

// ---------------------------------------------------------------------------
// Declarations

struct Dec;
using DecP = Ref<Dec>;

struct TySynD {
  Name name;
  std::vector<TyVarBndr<BndrVis>> binders;
  TypeP type;
  friend bool operator==(const TySynD&, const TySynD&) = default;
};
struct DataD {
  Cxt context;
  Name name;
  std::vector<TyVarBndr<BndrVis>> binders;
  std::optional<Kind> kind;
  std::vector<Con> cons;
  std::vector<DerivClause> clauses;
  friend bool operator==(const DataD&, const DataD&) = default;
};
struct NewtypeD {
  Cxt context;
  Name name;
  std::vector<TyVarBndr<BndrVis>> binders;
  std::optional<Kind> kind;
  Con con;
  std::vector<DerivClause> clauses;
  friend bool operator==(const NewtypeD&, const NewtypeD&) = default;
};
struct TypeDataD {
  Name name;
  std::vector<TyVarBndr<BndrVis>> binders;
  std::optional<Kind> kind;
  std::vector<Con> cons;
  friend bool operator==(const TypeDataD&, const TypeDataD&) = default;
};
struct ClassD {
  Cxt context;
  Name name;
  std::vector<TyVarBndr<BndrVis>> binders;
  std::vector<FunDep> funDeps;
  std::vector<DecP> decs;
  friend bool operator==(const ClassD&, const ClassD&) = default;
};
/// A type signature.
struct SigD {
  Name name;
  TypeP type;
  friend bool operator==(const SigD&, const SigD&) = default;
};
struct PragmaD {
  Pragma pragma;
  friend bool operator==(const PragmaD&, const PragmaD&) = default;
};
struct DataFamilyD {
  Name name;
  std::vector<TyVarBndr<BndrVis>> binders;
  std::optional<Kind> kind;
  friend bool operator==(const DataFamilyD&, const DataFamilyD&) = default;
};
struct DataInstD {
  Cxt context;
  std::optional<std::vector<TyVarBndr<Unit>>> binders;
  TypeP type;
  std::optional<Kind> kind;
  std::vector<Con> cons;
  std::vector<DerivClause> clauses;
  friend bool operator==(const DataInstD&, const DataInstD&) = default;
};
struct NewtypeInstD {
  Cxt context;
  std::optional<std::vector<TyVarBndr<Unit>>> binders;
  TypeP type;
  std::optional<Kind> kind;
  Con con;
  std::vector<DerivClause> clauses;
  friend bool operator==(const NewtypeInstD&, const NewtypeInstD&) = default;
};
struct OpenTypeFamilyD {
  TypeFamilyHead head;
  friend bool operator==(const OpenTypeFamilyD&, const OpenTypeFamilyD&) = default;
};
struct ClosedTypeFamilyD {
  TypeFamilyHead head;
  std::vector<TySynEqn> equations;
  friend bool operator==(const ClosedTypeFamilyD&, const ClosedTypeFamilyD&) = default;
};
struct StandaloneDerivD {
  std::optional<DerivStrategy> strategy;
  Cxt context;
  TypeP type;
  friend bool operator==(const StandaloneDerivD&, const StandaloneDerivD&) = default;
};
struct FAMILY_EXPORT Dec {
  std::variant<TySynD, DataD, NewtypeD, TypeDataD, ClassD, SigD, PragmaD, DataFamilyD, DataInstD, NewtypeInstD,
               OpenTypeFamilyD, ClosedTypeFamilyD, StandaloneDerivD>
      node;
  friend bool operator==(const Dec&, const Dec&) = default;
};

/// A declaration node.
template <class C>
DecP mkDec(C c) {
  return DecP::make(Dec{std::move(c)});
}
#define BASE_SYNTAX_MK_DEC_(prefix)                        \
  prefix DecP mkDec<TySynD>(TySynD);                       \
  prefix DecP mkDec<DataD>(DataD);                         \
  prefix DecP mkDec<NewtypeD>(NewtypeD);                   \
  prefix DecP mkDec<TypeDataD>(TypeDataD);                 \
  prefix DecP mkDec<ClassD>(ClassD);                       \
  prefix DecP mkDec<SigD>(SigD);                           \
  prefix DecP mkDec<PragmaD>(PragmaD);                     \
  prefix DecP mkDec<DataFamilyD>(DataFamilyD);             \
  prefix DecP mkDec<DataInstD>(DataInstD);                 \
  prefix DecP mkDec<NewtypeInstD>(NewtypeInstD);           \
  prefix DecP mkDec<OpenTypeFamilyD>(OpenTypeFamilyD);     \
  prefix DecP mkDec<ClosedTypeFamilyD>(ClosedTypeFamilyD); \
  prefix DecP mkDec<StandaloneDerivD>(StandaloneDerivD);
BASE_SYNTAX_MK_DEC_(extern template FAMILY_EXPORT)

// Making a node moves the whole variant into its shared block and gives that block its own
// destructor: compiled in the kernel for the tree's recursive node types (which are visible, since
// clang gives a member of a class template no more visibility than its arguments have).
extern template FAMILY_EXPORT Ref<Type> Ref<Type>::make(Type);
extern template FAMILY_EXPORT Ref<Pat> Ref<Pat>::make(Pat);
extern template FAMILY_EXPORT Ref<Exp> Ref<Exp>::make(Exp);
extern template FAMILY_EXPORT Ref<Con> Ref<Con>::make(Con);
extern template FAMILY_EXPORT Ref<Dec> Ref<Dec>::make(Dec);

}  // namespace base::syntax

// Structural display: each node shows as its constructor applied to its fields.
#define BASE_SYNTAX_SHOW_(T)                                                  \
  template <>                                                                 \
  struct FAMILY_EXPORT base::Show<base::syntax::T> {                          \
    static void showsPrec(int d, const base::syntax::T& x, std::string& out); \
  };
BASE_SYNTAX_SHOW_(Bytes)
BASE_SYNTAX_SHOW_(Lit)
BASE_SYNTAX_SHOW_(Specificity)
BASE_SYNTAX_SHOW_(BndrVis)
BASE_SYNTAX_SHOW_(Type)
BASE_SYNTAX_SHOW_(Pat)
BASE_SYNTAX_SHOW_(Stmt)
BASE_SYNTAX_SHOW_(Exp)
BASE_SYNTAX_SHOW_(Con)
BASE_SYNTAX_SHOW_(DerivClause)
BASE_SYNTAX_SHOW_(TySynEqn)
BASE_SYNTAX_SHOW_(FamilyResultSig)
BASE_SYNTAX_SHOW_(Dec)
BASE_SYNTAX_SHOW_(TyVarBndr<base::Unit>)
BASE_SYNTAX_SHOW_(TyVarBndr<base::syntax::Specificity>)
BASE_SYNTAX_SHOW_(TyVarBndr<base::syntax::BndrVis>)
#undef BASE_SYNTAX_SHOW_
