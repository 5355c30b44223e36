/*
 * Checks the builders on two counts: the node they return and the order in which they run the
 * computations handed to them. A table drives them over Rec, whose steps write to a log, so one
 * run yields both node and log. A further test repeats the order check for classD in Q, where
 * fresh names and reports reach a recording backend. The remaining tests cover the default binder
 * flags, the constant kinds, the result signatures and mkBytes.
 */
#include "metaquote/lib.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace metaquote {
namespace {

using mqtest::Rec;
using mqtest::RecF;
using mqtest::runRec;
using mqtest::tick;
using Events = std::vector<std::string>;

TypeP con(const std::string& n) { return mkType(ConT{mkName(n)}); }
// A constructor without fields, so two of them differ only by name.
Con normalC(const std::string& n) { return Con{NormalC{mkName(n), {}}}; }
DecP sigD(const std::string& n) { return mkDec(SigD{mkName(n), con("Int")}); }
ExpP var(const std::string& n) { return varE(mkName(n)); }
Cxt ctxOf(const std::string& n) { return Cxt{con(n)}; }

// At namespace scope, the binders can be used by the table's lambdas without being captured.
const std::vector<TyVarBndr<BndrVis>> kBndrs{plainTV<BndrVis>(mkName("a"))};

// Each case builds a node in Rec from logging steps, checks the node and gives the log.
struct OrderCase {
  const char* name;
  // Builds and checks the node, then returns the log; the node check therefore happens during this
  // call, not in the loop's final comparison.
  std::function<Events()> run;
  // The expected log: the labels of the steps in the order the builder must run them, empty when
  // it runs none.
  Events effects;
};

// Runs r once and checks its result, handing the log back for the caller to compare. It uses
// EXPECT_EQ because the ASSERT macros need a function returning void.
template <class A>
Events expectNode(const Rec<A>& r, const A& want) {
  auto [got, events] = runRec(r);
  // want is built separately from got, so this can hold only if node pointers compare by content
  // rather than by address.
  EXPECT_EQ(got, want);
  return events;
}

TEST(Builders, RunTheirComputationsInOrderAndFillEveryField) {
  // Shared by several cases, whose lambdas capture it by reference; that is valid because they are
  // run before this test body ends.
  const DerivClause der{std::nullopt, ctxOf("Show")};
  const std::vector<OrderCase> cases = {
      {"tySynD",
       [] {
         return expectNode(tySynD<RecF>(mkName("T"), kBndrs, tick("type", con("Int"))),
                           mkDec(TySynD{mkName("T"), kBndrs, con("Int")}));
       },
       {"type"}},
      {"dataD",
       [&] {
         // The constructors differ, so a swap would show in the node as well as in the log. The
         // two clauses are equal, so only the labels d1 and d2 tell their order.
         return expectNode(
             dataD<RecF>(tick("ctx", ctxOf("Eq")), mkName("D"), kBndrs, starK(),
                         {tick("c1", normalC("A")), tick("c2", normalC("B"))}, {tick("d1", der), tick("d2", der)}),
             mkDec(DataD{ctxOf("Eq"), mkName("D"), kBndrs, starK(), {normalC("A"), normalC("B")}, {der, der}}));
       },
       {"ctx", "c1", "c2", "d1", "d2"}},
      {"dataD without constructors or clauses",
       [] {
         // With every list empty the context is still run, which leaves one event in the log.
         return expectNode(dataD<RecF>(tick("ctx", Cxt{}), mkName("V"), {}, std::nullopt, {}, {}),
                           mkDec(DataD{{}, mkName("V"), {}, std::nullopt, {}, {}}));
       },
       {"ctx"}},
      {"newtypeD",
       [&] {
         // The constructor is a single computation here, not a list as for dataD, and it runs
         // between the context and the clauses.
         return expectNode(newtypeD<RecF>(tick("ctx", Cxt{}), mkName("N"), kBndrs, std::nullopt,
                                          tick("con", normalC("N")), {tick("d1", der)}),
                           mkDec(NewtypeD{{}, mkName("N"), kBndrs, std::nullopt, normalC("N"), {der}}));
       },
       {"ctx", "con", "d1"}},
      {"typeDataD",
       [] {
         // This builder takes neither a context nor deriving clauses, so the constructors are its
         // only effects.
         return expectNode(
             typeDataD<RecF>(mkName("K"), {}, starK(), {tick("c1", normalC("A")), tick("c2", normalC("B"))}),
             mkDec(TypeDataD{mkName("K"), {}, starK(), {normalC("A"), normalC("B")}}));
       },
       {"c1", "c2"}},
      {"classD: members before the context",
       [] {
         const FunDep fd{{mkName("a")}, {mkName("b")}};
         // The context is the first argument and the first field of the node, yet its event comes
         // last; argument order is no guide to effect order here.
         return expectNode(classD<RecF>(tick("ctx", ctxOf("Eq")), mkName("C"), kBndrs, {fd},
                                        {tick("m1", sigD("f")), tick("m2", sigD("g"))}),
                           mkDec(ClassD{ctxOf("Eq"), mkName("C"), kBndrs, {fd}, {sigD("f"), sigD("g")}}));
       },
       {"m1", "m2", "ctx"}},
      {"pragRuleD",
       [] {
         const RuleBndr b1 = RuleVar{mkName("x")}, b2 = TypedRuleVar{mkName("y"), con("Int")};
         // The builder takes no type binders, and the node's second field records their absence as
         // nullopt. The phase is a plain value and leaves no event.
         return expectNode(pragRuleD<RecF>("fuse", {tick("b1", b1), tick("b2", b2)}, tick("lhs", var("l")),
                                           tick("rhs", var("r")), FromPhase{2}),
                           mkDec(PragmaD{RuleP{"fuse", std::nullopt, {b1, b2}, var("l"), var("r"), FromPhase{2}}}));
       },
       {"b1", "b2", "lhs", "rhs"}},
      {"dataInstD: family applied to the arguments, nested to the left",
       [&] {
         // The expected head for F with Int and Bool: F is applied to Int first, and that result
         // to Bool.
         const TypeP inst = mkType(AppT{mkType(AppT{con("F"), con("Int")}), con("Bool")});
         return expectNode(
             dataInstD<RecF>(tick("ctx", Cxt{}), mkName("F"), {tick("t1", con("Int")), tick("t2", con("Bool"))},
                             std::nullopt, {tick("c1", normalC("A"))}, {tick("d1", der)}),
             mkDec(DataInstD{{}, std::nullopt, inst, std::nullopt, {normalC("A")}, {der}}));
       },
       {"ctx", "t1", "t2", "c1", "d1"}},
      {"dataInstD without arguments",
       [] {
         // With no arguments there is nothing to apply, so the head is the bare constructor F.
         return expectNode(dataInstD<RecF>(tick("ctx", Cxt{}), mkName("F"), {}, std::nullopt, {}, {}),
                           mkDec(DataInstD{{}, std::nullopt, con("F"), std::nullopt, {}, {}}));
       },
       {"ctx"}},
      {"newtypeInstD",
       [&] {
         // One argument gives one application, G to Int.
         const TypeP inst = mkType(AppT{con("G"), con("Int")});
         return expectNode(newtypeInstD<RecF>(tick("ctx", Cxt{}), mkName("G"), {tick("t1", con("Int"))}, starK(),
                                              tick("con", normalC("G")), {tick("d1", der)}),
                           mkDec(NewtypeInstD{{}, std::nullopt, inst, starK(), normalC("G"), {der}}));
       },
       {"ctx", "t1", "con", "d1"}},
      {"dataFamilyD runs nothing",
       [] {
         // All arguments are plain values, so the log must stay empty.
         return expectNode(dataFamilyD<RecF>(mkName("F"), kBndrs, starK()),
                           mkDec(DataFamilyD{mkName("F"), kBndrs, starK()}));
       },
       {}},
      {"openTypeFamilyD runs nothing",
       [] {
         // The injectivity annotation is passed as a plain value and must arrive unchanged in the
         // family head.
         const InjectivityAnn inj{mkName("r"), {mkName("a")}};
         return expectNode(openTypeFamilyD<RecF>(mkName("F"), kBndrs, noSig, inj),
                           mkDec(OpenTypeFamilyD{TypeFamilyHead{mkName("F"), kBndrs, NoSig{}, inj}}));
       },
       {}},
      {"closedTypeFamilyD",
       [] {
         // Both steps yield this same equation, so the node cannot show which ran first; the
         // labels e1 and e2 do.
         const TySynEqn e1{std::nullopt, con("A"), con("B")};
         return expectNode(
             closedTypeFamilyD<RecF>(mkName("F"), kBndrs, kindSig(starK()), std::nullopt,
                                     {tick("e1", e1), tick("e2", e1)}),
             mkDec(ClosedTypeFamilyD{TypeFamilyHead{mkName("F"), kBndrs, KindSig{starK()}, std::nullopt}, {e1, e1}}));
       },
       {"e1", "e2"}},
      {"tySynEqn",
       [] {
         // The binders are handed over as plain values, so only the two sides of the equation
         // appear in the log.
         const std::vector<TyVarBndr<Unit>> bs{plainTV<Unit>(mkName("a"))};
         return expectNode(tySynEqn<RecF>(bs, tick("lhs", con("L")), tick("rhs", con("R"))),
                           TySynEqn{bs, con("L"), con("R")});
       },
       {"lhs", "rhs"}},
      {"derivClause",
       [] {
         // The strategy is a plain value; only the classes are computations, and they run from
         // left to right.
         return expectNode(derivClause<RecF>(StockStrategy{}, {tick("p1", con("Eq")), tick("p2", con("Ord"))}),
                           DerivClause{StockStrategy{}, {con("Eq"), con("Ord")}});
       },
       {"p1", "p2"}},
      {"standaloneDerivWithStrategyD",
       [] {
         return expectNode(
             standaloneDerivWithStrategyD<RecF>(NewtypeStrategy{}, tick("ctx", Cxt{}), tick("type", con("T"))),
             mkDec(StandaloneDerivD{NewtypeStrategy{}, {}, con("T")}));
       },
       {"ctx", "type"}},
      {"forallC",
       [] {
         const std::vector<TyVarBndr<Specificity>> bs{plainTV<Specificity>(mkName("a"))};
         // ForallC holds the inner constructor through a Ref, so the expected node has to wrap its
         // own copy.
         return expectNode(forallC<RecF>(bs, tick("ctx", ctxOf("Eq")), tick("con", normalC("A"))),
                           Con{ForallC{bs, ctxOf("Eq"), Ref<Con>::make(normalC("A"))}});
       },
       {"ctx", "con"}},
      {"forallT",
       [] {
         const std::vector<TyVarBndr<Specificity>> bs{kindedTV<Specificity>(mkName("a"), starK())};
         return expectNode(forallT<RecF>(bs, tick("ctx", Cxt{}), tick("type", con("T"))),
                           mkType(ForallT{bs, {}, con("T")}));
       },
       {"ctx", "type"}},
      {"sigT",
       [] {
         // The kind is the second argument and a plain value, so the type is the only step logged.
         return expectNode(sigT<RecF>(tick("type", con("T")), starK()), mkType(SigT{con("T"), starK()}));
       },
       {"type"}},
      {"tupE: each element present",
       [] {
         return expectNode(tupE<RecF>({tick("e1", var("x")), tick("e2", var("y"))}),
                           ExpP::make(Exp{TupE{{var("x"), var("y")}}}));
       },
       {"e1", "e2"}},
      {"tupE of nothing", [] { return expectNode(tupE<RecF>({}), ExpP::make(Exp{TupE{}})); }, {}},
      {"tupE of one",
       [] { return expectNode(tupE<RecF>({tick("e", var("x"))}), ExpP::make(Exp{TupE{{var("x")}}})); },
       {"e"}},
      {"unboxedTupE",
       [] {
         return expectNode(unboxedTupE<RecF>({tick("e1", var("x")), tick("e2", var("y"))}),
                           ExpP::make(Exp{UnboxedTupE{{var("x"), var("y")}}}));
       },
       {"e1", "e2"}},
      {"doE: no module qualifier",
       [] {
         const Stmt s1 = NoBindS{var("a")}, s2 = NoBindS{var("b")};
         return expectNode(doE<RecF>({tick("s1", s1), tick("s2", s2)}), ExpP::make(Exp{DoE{std::nullopt, {s1, s2}}}));
       },
       {"s1", "s2"}},
      {"mdoE",
       [] {
         const Stmt s1 = BindS{PatP::make(Pat{WildP{}}), var("a")};
         return expectNode(mdoE<RecF>({tick("s1", s1)}), ExpP::make(Exp{MDoE{std::nullopt, {s1}}}));
       },
       {"s1"}},
      {"conP: no type arguments",
       [] {
         // The empty braces in the expected ConP are its type argument list, which this builder
         // has no parameter for.
         const PatP p1 = PatP::make(Pat{VarP{mkName("x")}}), p2 = PatP::make(Pat{WildP{}});
         return expectNode(conP<RecF>(mkName("Just"), {tick("p1", p1), tick("p2", p2)}),
                           PatP::make(Pat{ConP{mkName("Just"), {}, {p1, p2}}}));
       },
       {"p1", "p2"}},
  };
  for (const auto& c : cases) {
    // Names the case in any failure below, including those reported inside expectNode.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.effects);
  }
}

// The table's classD case used a logging monad made for tests; this one shows the same order with
// real Q operations.
TEST(Builders, FreshNamesAndReportsRunInBuilderOrderInQ) {
  // classD in Q: the members' fresh names come before the context's report.
  using base::syntax::QF;
  // A member that first draws a fresh name and then declares a signature under it, so each member
  // leaves one newName event.
  auto member = [](const std::string& s) {
    return base::Monad<QF>::bind(newName<QF>(s), [](const Name& n) { return pureQ(mkDec(SigD{n, con("Int")})); });
  };
  // The report is the context's only visible effect; the context itself is empty.
  const Q<Cxt> ctx = base::Monad<QF>::then(report(false, "context"), pureQ(Cxt{}));
  mqtest::RecordingQuasi backend;
  const DecP d = classD<QF>(ctx, mkName("C"), {}, {}, {member("f"), member("g")}).run(backend);
  EXPECT_EQ(backend.events, (Events{"newName f", "newName g", "report context"}));
  const auto& cls = std::get<ClassD>(d->node);
  // An ASSERT, because the next check indexes the second member and must not run on a shorter
  // list.
  ASSERT_EQ(cls.decs.size(), 2u);
  // On this fresh backend f takes unique 1 and g takes 2, so the number confirms that the members
  // ran in list order.
  EXPECT_EQ(std::get<SigD>(cls.decs[1]->node).name, mkNameU("g", 2));
}

TEST(DefaultBndrFlag, EachFlagTypeHasItsDefault) {
  // No flag is passed to these calls; the flag type alone selects the default, here BndrReq.
  EXPECT_EQ(plainTV<BndrVis>(mkName("a")), (TyVarBndr<BndrVis>{PlainTV<BndrVis>{mkName("a"), BndrVis::BndrReq}}));
  EXPECT_EQ(plainTV<Specificity>(mkName("a")),
            (TyVarBndr<Specificity>{PlainTV<Specificity>{mkName("a"), Specificity::SpecifiedSpec}}));
  EXPECT_EQ(plainTV<Unit>(mkName("a")), (TyVarBndr<Unit>{PlainTV<Unit>{mkName("a"), base::unit}}));
  // The kinded form must pick the same default flag as the plain one while also keeping its kind.
  EXPECT_EQ(kindedTV<BndrVis>(mkName("a"), constraintK()),
            (TyVarBndr<BndrVis>{KindedTV<BndrVis>{mkName("a"), BndrVis::BndrReq, mkType(ConstraintT{})}}));
}

TEST(Constants, KindsAndSignatures) {
  // Both sides are dereferenced, so this compares the kinds themselves and not their pointers.
  EXPECT_EQ(*starK(), Type{StarT{}});
  EXPECT_EQ(*constraintK(), Type{ConstraintT{}});
  EXPECT_EQ(FamilyResultSig(noSig), FamilyResultSig(NoSig{}));
  EXPECT_EQ(kindSig(starK()), FamilyResultSig(KindSig{starK()}));
  const TyVarBndr<Unit> r = plainTV<Unit>(mkName("r"));
  EXPECT_EQ(tyVarSig(r), FamilyResultSig(TyVarSig{r}));
  const std::shared_ptr<const std::uint8_t[]> buf(new std::uint8_t[4]{1, 2, 3, 4});
  // Offset 1 and size 2 differ on purpose of checking: swapped arguments would fail the tests
  // below.
  const Bytes b = mkBytes(buf, 1, 2);
  // Equal addresses show that the buffer is shared, not copied.
  EXPECT_EQ(b.bytesPtr.get(), buf.get());
  EXPECT_EQ(b.bytesOffset, 1u);
  EXPECT_EQ(b.bytesSize, 2u);
}

}  // namespace
}  // namespace metaquote
