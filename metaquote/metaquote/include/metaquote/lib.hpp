#pragma once
// Builders for declarations, types, binders, tuples, do-blocks and constructor patterns that run
// in any Quote computation M. Binder lists and optional kinds are plain values; the fields these
// argument forms leave out get fixed defaults. Each builder runs its computations in the order its
// comment gives, with M's bind, return, pure and liftA2 alone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/syntax.hpp"

namespace metaquote {

using namespace base::syntax;  // NOLINT: the tree's node types are this module's vocabulary
using base::App;
using base::Unit;

/// The flag a binder built by plainTV or kindedTV carries, for each binder flag type.
template <class Flag>
struct DefaultBndrFlag;
template <>
struct DefaultBndrFlag<Unit> {
  static Unit defaultBndrFlag() { return base::unit; }
};
template <>
struct DefaultBndrFlag<Specificity> {
  static Specificity defaultBndrFlag() { return Specificity::SpecifiedSpec; }
};
template <>
struct DefaultBndrFlag<BndrVis> {
  static BndrVis defaultBndrFlag() { return BndrVis::BndrReq; }
};
/// `defaultBndrFlag` of the flag type.
template <class Flag>
Flag defaultBndrFlag() {
  return DefaultBndrFlag<Flag>::defaultBndrFlag();
}

/// `StarT`, the kind of ordinary types.
FAMILY_EXPORT Kind starK();
/// `ConstraintT`, the kind of constraints.
FAMILY_EXPORT Kind constraintK();
/// `NoSig`: a type family head without a result signature.
inline constexpr NoSig noSig{};

namespace detail {
template <class M, class T>
App<M, std::vector<T>> sequenceA(const std::vector<App<M, T>>& ms) {
  return base::syntax::sequenceA<M, T>(ms);
}
/// The family applied to the arguments, nested to the left: pure (ConT f), then appT of each.
template <class M>
App<M, TypeP> instanceType(const Name& family, const std::vector<App<M, TypeP>>& args) {
  App<M, TypeP> t = base::Applicative<M>::pure(mkType(ConT{family}));
  for (const auto& a : args) t = base::syntax::appT<M>(t, a);
  return t;
}
}  // namespace detail

// ---------------------------------------------------------------------------
// Declarations

/// `TySynD name binders type`; runs the type.
template <class M>
App<M, DecP> tySynD(Name name, std::vector<TyVarBndr<BndrVis>> bndrs, const App<M, TypeP>& type) {
  return base::Monad<M>::bind(type, [name = std::move(name), bndrs = std::move(bndrs)](const TypeP& t) {
    return base::Monad<M>::return_(mkDec(TySynD{name, bndrs, t}));
  });
}

/// `DataD`; runs the context, then the constructors, then the deriving clauses.
template <class M>
App<M, DecP> dataD(const App<M, Cxt>& ctxt, Name name, std::vector<TyVarBndr<BndrVis>> bndrs, std::optional<Kind> kind,
                   const std::vector<App<M, Con>>& cons, const std::vector<App<M, DerivClause>>& derivs) {
  using base::Monad;
  return Monad<M>::bind(ctxt, [=](const Cxt& c) {
    return Monad<M>::bind(detail::sequenceA<M, Con>(cons), [=](const std::vector<Con>& cs) {
      return Monad<M>::bind(detail::sequenceA<M, DerivClause>(derivs), [=](const std::vector<DerivClause>& ds) {
        return Monad<M>::return_(mkDec(DataD{c, name, bndrs, kind, cs, ds}));
      });
    });
  });
}

/// `NewtypeD`; runs the context, the constructor, the deriving clauses.
template <class M>
App<M, DecP> newtypeD(const App<M, Cxt>& ctxt, Name name, std::vector<TyVarBndr<BndrVis>> bndrs,
                      std::optional<Kind> kind, const App<M, Con>& con,
                      const std::vector<App<M, DerivClause>>& derivs) {
  using base::Monad;
  return Monad<M>::bind(ctxt, [=](const Cxt& c) {
    return Monad<M>::bind(con, [=](const Con& k) {
      return Monad<M>::bind(detail::sequenceA<M, DerivClause>(derivs), [=](const std::vector<DerivClause>& ds) {
        return Monad<M>::return_(mkDec(NewtypeD{c, name, bndrs, kind, k, ds}));
      });
    });
  });
}

/// `TypeDataD`; runs the constructors.
template <class M>
App<M, DecP> typeDataD(Name name, std::vector<TyVarBndr<BndrVis>> bndrs, std::optional<Kind> kind,
                       const std::vector<App<M, Con>>& cons) {
  return base::Monad<M>::bind(detail::sequenceA<M, Con>(cons), [=](const std::vector<Con>& cs) {
    return base::Monad<M>::return_(mkDec(TypeDataD{name, bndrs, kind, cs}));
  });
}

/// `ClassD`; runs the member declarations first to last, and only then the context.
template <class M>
App<M, DecP> classD(const App<M, Cxt>& ctxt, Name name, std::vector<TyVarBndr<BndrVis>> bndrs, std::vector<FunDep> fds,
                    const std::vector<App<M, DecP>>& decs) {
  using base::Monad;
  return Monad<M>::bind(detail::sequenceA<M, DecP>(decs), [=](const std::vector<DecP>& ds) {
    return Monad<M>::bind(ctxt, [=](const Cxt& c) {
      return Monad<M>::return_(mkDec(ClassD{c, name, bndrs, fds, ds}));
    });
  });
}

/// `PragmaD (RuleP name Nothing binders lhs rhs phases)`; runs the rule binders, the left-hand
/// side, the right-hand side.
template <class M>
App<M, DecP> pragRuleD(std::string name, const std::vector<App<M, RuleBndr>>& bndrs, const App<M, ExpP>& lhs,
                       const App<M, ExpP>& rhs, Phases phases) {
  using base::Monad;
  return Monad<M>::bind(detail::sequenceA<M, RuleBndr>(bndrs), [=](const std::vector<RuleBndr>& bs) {
    return Monad<M>::bind(lhs, [=](const ExpP& l) {
      return Monad<M>::bind(rhs, [=](const ExpP& r) {
        return Monad<M>::return_(mkDec(PragmaD{RuleP{name, std::nullopt, bs, l, r, phases}}));
      });
    });
  });
}

/// `DataInstD ctxt Nothing (family args...) kind cons derivs`; runs the context, the instance type,
/// the constructors, the deriving clauses.
template <class M>
App<M, DecP> dataInstD(const App<M, Cxt>& ctxt, Name family, const std::vector<App<M, TypeP>>& args,
                       std::optional<Kind> kind, const std::vector<App<M, Con>>& cons,
                       const std::vector<App<M, DerivClause>>& derivs) {
  using base::Monad;
  return Monad<M>::bind(ctxt, [=](const Cxt& c) {
    return Monad<M>::bind(detail::instanceType<M>(family, args), [=](const TypeP& t) {
      return Monad<M>::bind(detail::sequenceA<M, Con>(cons), [=](const std::vector<Con>& cs) {
        return Monad<M>::bind(detail::sequenceA<M, DerivClause>(derivs), [=](const std::vector<DerivClause>& ds) {
          return Monad<M>::return_(mkDec(DataInstD{c, std::nullopt, t, kind, cs, ds}));
        });
      });
    });
  });
}

/// `NewtypeInstD`; runs the context, the instance type, the constructor, the deriving clauses.
template <class M>
App<M, DecP> newtypeInstD(const App<M, Cxt>& ctxt, Name family, const std::vector<App<M, TypeP>>& args,
                          std::optional<Kind> kind, const App<M, Con>& con,
                          const std::vector<App<M, DerivClause>>& derivs) {
  using base::Monad;
  return Monad<M>::bind(ctxt, [=](const Cxt& c) {
    return Monad<M>::bind(detail::instanceType<M>(family, args), [=](const TypeP& t) {
      return Monad<M>::bind(con, [=](const Con& k) {
        return Monad<M>::bind(detail::sequenceA<M, DerivClause>(derivs), [=](const std::vector<DerivClause>& ds) {
          return Monad<M>::return_(mkDec(NewtypeInstD{c, std::nullopt, t, kind, k, ds}));
        });
      });
    });
  });
}

/// `DataFamilyD`, given with pure; runs nothing.
template <class M>
App<M, DecP> dataFamilyD(Name name, std::vector<TyVarBndr<BndrVis>> bndrs, std::optional<Kind> kind) {
  return base::Applicative<M>::pure(mkDec(DataFamilyD{std::move(name), std::move(bndrs), std::move(kind)}));
}

/// `OpenTypeFamilyD (TypeFamilyHead ...)`, given with pure; runs nothing.
template <class M>
App<M, DecP> openTypeFamilyD(Name name, std::vector<TyVarBndr<BndrVis>> bndrs, FamilyResultSig res,
                             std::optional<InjectivityAnn> inj) {
  return base::Applicative<M>::pure(
      mkDec(OpenTypeFamilyD{TypeFamilyHead{std::move(name), std::move(bndrs), std::move(res), std::move(inj)}}));
}

/// `ClosedTypeFamilyD (TypeFamilyHead ...) equations`; runs the equations.
template <class M>
App<M, DecP> closedTypeFamilyD(Name name, std::vector<TyVarBndr<BndrVis>> bndrs, FamilyResultSig res,
                               std::optional<InjectivityAnn> inj, const std::vector<App<M, TySynEqn>>& eqns) {
  TypeFamilyHead head{std::move(name), std::move(bndrs), std::move(res), std::move(inj)};
  return base::Monad<M>::bind(detail::sequenceA<M, TySynEqn>(eqns), [head](const std::vector<TySynEqn>& es) {
    return base::Monad<M>::return_(mkDec(ClosedTypeFamilyD{head, es}));
  });
}

/// `TySynEqn binders lhs rhs`; runs the left-hand side, then the right-hand side.
template <class M>
App<M, TySynEqn> tySynEqn(std::optional<std::vector<TyVarBndr<Unit>>> bndrs, const App<M, TypeP>& lhs,
                          const App<M, TypeP>& rhs) {
  using base::Monad;
  return Monad<M>::bind(lhs, [=](const TypeP& l) {
    return Monad<M>::bind(rhs, [=](const TypeP& r) { return Monad<M>::return_(TySynEqn{bndrs, l, r}); });
  });
}

/// `DerivClause strategy preds`; runs the predicates first to last, through cxt.
template <class M>
App<M, DerivClause> derivClause(std::optional<DerivStrategy> strategy, const std::vector<App<M, Pred>>& preds) {
  return base::Monad<M>::bind(base::syntax::cxt<M>(preds), [strategy = std::move(strategy)](const Cxt& c) {
    return base::Monad<M>::return_(DerivClause{strategy, c});
  });
}

/// `StandaloneDerivD strategy ctxt type`; runs the context, then the type.
template <class M>
App<M, DecP> standaloneDerivWithStrategyD(std::optional<DerivStrategy> strategy, const App<M, Cxt>& ctxt,
                                          const App<M, TypeP>& type) {
  using base::Monad;
  return Monad<M>::bind(ctxt, [=](const Cxt& c) {
    return Monad<M>::bind(type, [=](const TypeP& t) {
      return Monad<M>::return_(mkDec(StandaloneDerivD{strategy, c, t}));
    });
  });
}

// ---------------------------------------------------------------------------
// Types, constructors, binders and byte literals

/// `ForallC binders ctxt con`; the context, then the constructor, joined with liftA2.
template <class M>
App<M, Con> forallC(std::vector<TyVarBndr<Specificity>> bndrs, const App<M, Cxt>& ctxt, const App<M, Con>& con) {
  return base::Applicative<M>::liftA2(
      [bndrs = std::move(bndrs)](const Cxt& c, const Con& k) {
        return Con{ForallC{bndrs, c, Ref<Con>::make(k)}};
      },
      ctxt, con);
}

/// `ForallT binders ctxt type`; runs the context, then the type.
template <class M>
App<M, TypeP> forallT(std::vector<TyVarBndr<Specificity>> bndrs, const App<M, Cxt>& ctxt, const App<M, TypeP>& type) {
  using base::Monad;
  return Monad<M>::bind(ctxt, [=](const Cxt& c) {
    return Monad<M>::bind(type, [=](const TypeP& t) { return Monad<M>::return_(mkType(ForallT{bndrs, c, t})); });
  });
}

/// `SigT type kind`; runs the type.
template <class M>
App<M, TypeP> sigT(const App<M, TypeP>& type, Kind kind) {
  return base::Monad<M>::bind(type, [kind = std::move(kind)](const TypeP& t) {
    return base::Monad<M>::return_(mkType(SigT{t, kind}));
  });
}

/// `PlainTV name defaultBndrFlag`.
template <class Flag>
TyVarBndr<Flag> plainTV(Name name) {
  return PlainTV<Flag>{std::move(name), defaultBndrFlag<Flag>()};
}
/// `KindedTV name defaultBndrFlag kind`.
template <class Flag>
TyVarBndr<Flag> kindedTV(Name name, Kind kind) {
  return KindedTV<Flag>{std::move(name), defaultBndrFlag<Flag>(), std::move(kind)};
}
/// `KindSig kind`.
inline FamilyResultSig kindSig(Kind kind) { return KindSig{std::move(kind)}; }
/// `TyVarSig binder`.
inline FamilyResultSig tyVarSig(TyVarBndr<Unit> bndr) { return TyVarSig{std::move(bndr)}; }
/// `Bytes` of the buffer, offset and size, in that order.
inline Bytes mkBytes(std::shared_ptr<const std::uint8_t[]> ptr, std::size_t offset, std::size_t size) {
  return Bytes{std::move(ptr), offset, size};
}

// ---------------------------------------------------------------------------
// Expressions and patterns

/// `TupE` of the elements, each present; runs them first to last.
template <class M>
App<M, ExpP> tupE(const std::vector<App<M, ExpP>>& es) {
  return base::Monad<M>::bind(detail::sequenceA<M, ExpP>(es), [](const std::vector<ExpP>& xs) {
    return base::Monad<M>::return_(ExpP::make(Exp{TupE{std::vector<std::optional<ExpP>>(xs.begin(), xs.end())}}));
  });
}
/// `UnboxedTupE` of the elements, each present; runs them first to last.
template <class M>
App<M, ExpP> unboxedTupE(const std::vector<App<M, ExpP>>& es) {
  return base::Monad<M>::bind(detail::sequenceA<M, ExpP>(es), [](const std::vector<ExpP>& xs) {
    return base::Monad<M>::return_(
        ExpP::make(Exp{UnboxedTupE{std::vector<std::optional<ExpP>>(xs.begin(), xs.end())}}));
  });
}
/// A do-block with no module qualifier.
template <class M>
App<M, ExpP> doE(const std::vector<App<M, Stmt>>& stmts) {
  return base::syntax::doE<M>(std::nullopt, stmts);
}
/// A recursive do-block with no module qualifier.
template <class M>
App<M, ExpP> mdoE(const std::vector<App<M, Stmt>>& stmts) {
  return base::syntax::mdoE<M>(std::nullopt, stmts);
}
/// A constructor pattern with no type arguments.
template <class M>
App<M, PatP> conP(Name name, const std::vector<App<M, PatP>>& pats) {
  return base::syntax::conP<M>(std::move(name), {}, pats);
}

// The builders over Q are compiled once, in the library.
#define METAQUOTE_BUILDERS_OVER_Q_(prefix)                                                                            \
  prefix App<QF, DecP> tySynD<QF>(Name, std::vector<TyVarBndr<BndrVis>>, const App<QF, TypeP>&);                      \
  prefix App<QF, DecP> dataD<QF>(const App<QF, Cxt>&, Name, std::vector<TyVarBndr<BndrVis>>, std::optional<Kind>,     \
                                 const std::vector<App<QF, Con>>&, const std::vector<App<QF, DerivClause>>&);         \
  prefix App<QF, DecP> newtypeD<QF>(const App<QF, Cxt>&, Name, std::vector<TyVarBndr<BndrVis>>, std::optional<Kind>,  \
                                    const App<QF, Con>&, const std::vector<App<QF, DerivClause>>&);                   \
  prefix App<QF, DecP> typeDataD<QF>(Name, std::vector<TyVarBndr<BndrVis>>, std::optional<Kind>,                      \
                                     const std::vector<App<QF, Con>>&);                                               \
  prefix App<QF, DecP> classD<QF>(const App<QF, Cxt>&, Name, std::vector<TyVarBndr<BndrVis>>, std::vector<FunDep>,    \
                                  const std::vector<App<QF, DecP>>&);                                                 \
  prefix App<QF, DecP> pragRuleD<QF>(std::string, const std::vector<App<QF, RuleBndr>>&, const App<QF, ExpP>&,        \
                                     const App<QF, ExpP>&, Phases);                                                   \
  prefix App<QF, DecP> dataInstD<QF>(const App<QF, Cxt>&, Name, const std::vector<App<QF, TypeP>>&,                   \
                                     std::optional<Kind>, const std::vector<App<QF, Con>>&,                           \
                                     const std::vector<App<QF, DerivClause>>&);                                       \
  prefix App<QF, DecP> newtypeInstD<QF>(const App<QF, Cxt>&, Name, const std::vector<App<QF, TypeP>>&,                \
                                        std::optional<Kind>, const App<QF, Con>&,                                     \
                                        const std::vector<App<QF, DerivClause>>&);                                    \
  prefix App<QF, DecP> dataFamilyD<QF>(Name, std::vector<TyVarBndr<BndrVis>>, std::optional<Kind>);                   \
  prefix App<QF, DecP> openTypeFamilyD<QF>(Name, std::vector<TyVarBndr<BndrVis>>, FamilyResultSig,                    \
                                           std::optional<InjectivityAnn>);                                            \
  prefix App<QF, DecP> closedTypeFamilyD<QF>(Name, std::vector<TyVarBndr<BndrVis>>, FamilyResultSig,                  \
                                             std::optional<InjectivityAnn>, const std::vector<App<QF, TySynEqn>>&);   \
  prefix App<QF, TySynEqn> tySynEqn<QF>(std::optional<std::vector<TyVarBndr<Unit>>>, const App<QF, TypeP>&,           \
                                        const App<QF, TypeP>&);                                                       \
  prefix App<QF, DerivClause> derivClause<QF>(std::optional<DerivStrategy>, const std::vector<App<QF, Pred>>&);       \
  prefix App<QF, DecP> standaloneDerivWithStrategyD<QF>(std::optional<DerivStrategy>, const App<QF, Cxt>&,            \
                                                        const App<QF, TypeP>&);                                       \
  prefix App<QF, Con> forallC<QF>(std::vector<TyVarBndr<Specificity>>, const App<QF, Cxt>&, const App<QF, Con>&);     \
  prefix App<QF, TypeP> forallT<QF>(std::vector<TyVarBndr<Specificity>>, const App<QF, Cxt>&, const App<QF, TypeP>&); \
  prefix App<QF, TypeP> sigT<QF>(const App<QF, TypeP>&, Kind);                                                        \
  prefix App<QF, ExpP> tupE<QF>(const std::vector<App<QF, ExpP>>&);                                                   \
  prefix App<QF, ExpP> unboxedTupE<QF>(const std::vector<App<QF, ExpP>>&);                                            \
  prefix App<QF, ExpP> doE<QF>(const std::vector<App<QF, Stmt>>&);                                                    \
  prefix App<QF, ExpP> mdoE<QF>(const std::vector<App<QF, Stmt>>&);                                                   \
  prefix App<QF, PatP> conP<QF>(Name, const std::vector<App<QF, PatP>>&);

METAQUOTE_BUILDERS_OVER_Q_(extern template FAMILY_EXPORT)

}  // namespace metaquote
