/*
 * Checks that a Q computation can be replayed in another quoting monad when it makes only fresh
 * names, and that it raises a named error once it reaches something else. Most tests build a Q
 * value, convert it through unsafeQToQuote or runQ with QuoteToQuasiF, then run it either in Rec,
 * which yields a result paired with its logged events, or in Q itself. Comparing events as well as
 * results shows the order of effects and what never ran. The later tests cover the conversions
 * between Code and Q, the splice helpers and lifting, the last relying on the Lift<int>
 * specialization below.
 */
#include "mq-compat/compat.hpp"

#include <gtest/gtest.h>

#include "../../metaquote/test/support.hpp"

// A value whose lift is a literal; enough to check where the lifting operations put it.
template <>
struct base::syntax::Lift<int> {
  static Q<ExpP> lift(int n) { return pureQ(litE(IntegerL{base::Integer(n)})); }
  // Built from lift, so the typed and untyped forms carry the same literal.
  static Code<QF, int> liftTyped(int n) { return unsafeCodeCoerce<int, QF>(lift(n)); }
};

namespace mq_compat {
namespace {

using namespace base::syntax;
using mqtest::Rec;
using mqtest::RecF;
using mqtest::runRec;
using mqtest::tick;
using Events = std::vector<std::string>;

// Checked at compile time: losing one of these instances stops the build before a test can run.
static_assert(base::IsMonad<QuoteToQuasiF<RecF>>);
static_assert(base::IsMonadFail<QuoteToQuasiF<RecF>>);
static_assert(IsQuote<QuoteToQuasiF<RecF>>);

// Must match the text in unsupported() character for character, since the tests compare whole
// messages: kPrefix + "qReport" is the full message for that operation.
const std::string kPrefix = "`unsafeQToQuote` does not support code that uses ";

TEST(UnsafeQToQuote, NameOnlyComputationsGiveWhatTheyGiveInTheMonadItself) {
  // The second name sits behind a bind on a pure value, so the conversion has to carry a bind as
  // well as newName. The pure step logs nothing, which is why two events are expected below.
  const Q<std::pair<Name, Name>> viaQ =
      base::Applicative<QF>::liftA2([](const Name& a, const Name& b) { return std::pair(a, b); }, newName<QF>("a"),
                                    base::Monad<QF>::bind(pureQ(1), [](int) { return newName<QF>("b"); }));
  // The reference value: the same two names made straight in Rec, without passing through Q.
  const Rec<std::pair<Name, Name>> direct = base::Applicative<RecF>::liftA2(
      [](const Name& a, const Name& b) { return std::pair(a, b); }, newName<RecF>("a"), newName<RecF>("b"));
  EXPECT_EQ(runRec(unsafeQToQuote<RecF>(viaQ)), runRec(direct));
  EXPECT_EQ(runRec(unsafeQToQuote<RecF>(viaQ)).second, (Events{"newName a", "newName b"}));
  // Into Q itself, which the library reads without knowing the result's type.
  EXPECT_EQ(unsafeQToQuote<QF>(viaQ).run(), viaQ.run());
  const Q<std::string> text = fmapQ([](const std::pair<Name, Name>& p) { return showName(p.second); }, viaQ);
  // The suffix is 2 because "a" is made first in the run and takes number 1.
  EXPECT_EQ(unsafeQToQuote<QF>(text).run(), "b_2");
}

TEST(UnsafeQToQuote, EveryOtherOperationRaisesWhenReachedNotBefore) {
  const Name n = mkName("x");
  using QQ = Quasi<QF>;
  // Pairs the operation name expected in the message with a function that builds the computation.
  // void_ drops the various results so that every entry fits Q<Unit>. A new entry needs the exact
  // name that the error reports.
  const std::vector<std::pair<std::string, std::function<Q<Unit>()>>> cases = {
      {"qReport", [] { return QQ::qReport(true, "m"); }},
      {"qRecover", [] { return QQ::qRecover(pureQ(base::unit), pureQ(base::unit)); }},
      {"qLookupName", [] { return base::void_(QQ::qLookupName(false, "x")); }},
      {"qReify", [=] { return base::void_(QQ::qReify(n)); }},
      {"qReifyFixity", [=] { return base::void_(QQ::qReifyFixity(n)); }},
      {"qReifyType", [=] { return base::void_(QQ::qReifyType(n)); }},
      {"qReifyInstances", [=] { return base::void_(QQ::qReifyInstances(n, {})); }},
      {"qReifyRoles", [=] { return base::void_(QQ::qReifyRoles(n)); }},
      {"qReifyAnnotations", [=] { return base::void_(QQ::qReifyAnnotations(AnnLookupName{n}, typeid(int))); }},
      {"qReifyModule",
       [] {
         return base::void_(QQ::qReifyModule(Module{"p", "M"}));
       }},
      {"qReifyConStrictness", [=] { return base::void_(QQ::qReifyConStrictness(n)); }},
      {"qLocation", [] { return base::void_(QQ::qLocation()); }},
      {"qRunIO", [] { return base::void_(runIO([] { return 1; })); }},
      {"qGetPackageRoot", [] { return base::void_(QQ::qGetPackageRoot()); }},
      {"qAddDependentFile", [] { return QQ::qAddDependentFile("f"); }},
      {"qAddTempFile", [] { return base::void_(QQ::qAddTempFile(".c")); }},
      {"qAddTopDecls", [] { return QQ::qAddTopDecls({}); }},
      {"qAddForeignFilePath", [] { return QQ::qAddForeignFilePath(ForeignSrcLang::LangC, "a.c"); }},
      {"qAddModFinalizer", [] { return QQ::qAddModFinalizer(pureQ(base::unit)); }},
      {"qAddCorePlugin", [] { return QQ::qAddCorePlugin("P"); }},
      {"qGetQ", [] { return base::void_(QQ::qGetQ(typeid(int))); }},
      {"qPutQ", [] { return QQ::qPutQ(typeid(int), std::any(1)); }},
      {"qIsExtEnabled", [] { return base::void_(QQ::qIsExtEnabled("GADTs")); }},
      {"qExtsEnabled", [] { return base::void_(QQ::qExtsEnabled()); }},
      {"qPutDoc", [] { return QQ::qPutDoc(ModuleDoc{}, "d"); }},
      {"qGetDoc", [] { return base::void_(QQ::qGetDoc(ModuleDoc{})); }},
      {"MonadFail.fail", [] { return failQ<Unit>("no match"); }},
  };
  for (const auto& [op, make] : cases) {
    SCOPED_TRACE(op);
    // A fresh name first: its effect happens, then the operation raises.
    const Q<Unit> q = base::Monad<QF>::then(newName<QF>("before"), make());
    // Kept outside the try block, so an error raised by the conversion itself would fail the test
    // instead of passing for the expected one.
    const Rec<Unit> r = unsafeQToQuote<RecF>(q);  // converting raises nothing
    // Declared before the try so that the events logged ahead of the error can still be read after
    // it.
    mqtest::Log log;
    try {
      r.run(log);
      ADD_FAILURE() << "no error";
    } catch (const base::ErrorCall& e) {
      EXPECT_EQ(e.message(), kPrefix + op);
      // An ASSERT, because the next line dereferences the pointer.
      ASSERT_NE(e.location(), nullptr);
      EXPECT_EQ(*e.location(), "Language.Lambda.MQ.Syntax.Compat");
    }
    EXPECT_EQ(log.events, Events{"newName before"});
    // The same into Q: the name is made on the backend, then the operation raises.
    StandaloneQuasi backend;
    try {
      unsafeQToQuote<QF>(q).run(backend);
      ADD_FAILURE() << "no error into Q";
    } catch (const base::ErrorCall& e) {
      EXPECT_EQ(e.message(), kPrefix + op);
    }
    // "before" took number 1, so the next name gets 2 only if exactly one name was made before the
    // error.
    EXPECT_EQ(backend.qNewName("after"), mkNameU("after", 2));
  }
}

TEST(UnsafeQToQuote, DeepComputationsConvertAndRunWithoutNesting) {
  // A million nested recovers convert without reading their parts and raise when run; a long
  // left-nested chain of binds over fresh names runs to its names in either monad.
  Q<int> nested = pureQ(1);
  // Each round makes the previous computation the second argument of a new recover, so the
  // outermost one is reached first and raises before the inner ones matter.
  for (int i = 0; i < 1'000'000; ++i) nested = recover(pureQ(0), nested);
  const Q<int> converted = unsafeQToQuote<QF>(nested);
  try {
    converted.run();
    ADD_FAILURE() << "no error";
  } catch (const base::ErrorCall& e) {
    EXPECT_EQ(e.message(), kPrefix + "qRecover");
  }
  Q<int> names = pureQ(0);
  // Each bind takes the whole chain so far as its first operand and adds 1 to its result, so the
  // final value counts the binds: 0 becomes 100,000.
  for (int i = 0; i < 100'000; ++i)
    names =
        base::Monad<QF>::bind(names, [](int k) { return fmapQ([k](const Name&) { return k + 1; }, newName<QF>("n")); });
  EXPECT_EQ(unsafeQToQuote<QF>(names).run(), 100'000);
  // The test monad runs its binds by nesting calls: a shorter chain, read once per bind.
  Q<int> fewer = pureQ(0);
  for (int i = 0; i < 1000; ++i)
    fewer =
        base::Monad<QF>::bind(fewer, [](int k) { return fmapQ([k](const Name&) { return k + 1; }, newName<QF>("n")); });
  const auto [n, events] = runRec(unsafeQToQuote<RecF>(fewer));
  EXPECT_EQ(n, 1000);
  // One event per bind: a part of the chain that was replayed twice would push the count above
  // 1000.
  EXPECT_EQ(events.size(), 1000u);
}

TEST(QuoteToQuasi, TheKernelsReadingThroughTheTableAgreesAndTakesNoDepth) {
  // base::syntax::runQ reads a computation through the Quasi table of any monad: the same
  // answers as unsafeQToQuote, in a loop for long binds and deeply nested recovers alike.
  using F = QuoteToQuasiF<QF>;
  Q<int> names = pureQ(0);
  for (int i = 0; i < 100'000; ++i)
    names =
        base::Monad<QF>::bind(names, [](int k) { return fmapQ([k](const Name&) { return k + 1; }, newName<QF>("n")); });
  EXPECT_EQ(runQ<F>(names).unQTQ.run(), 100'000);
  Q<int> nested = pureQ(1);
  // For even i the first argument is itself a recover, so the nesting branches on both sides
  // instead of following a single line.
  for (int i = 0; i < 1'000'000; ++i) nested = recover(i % 2 ? pureQ(0) : recover(pureQ(2), pureQ(3)), nested);
  try {
    runQ<F>(nested).unQTQ.run();
    ADD_FAILURE() << "no error";
  } catch (const base::ErrorCall& e) {
    EXPECT_EQ(e.message(), kPrefix + "qRecover");
  }
  const Q<std::pair<Name, Name>> two = base::Applicative<QF>::liftA2(
      [](const Name& a, const Name& b) { return std::pair(a, b); }, newName<QF>("a"), newName<QF>("b"));
  // Compares events too, so both routes must make the names in the same order.
  EXPECT_EQ(runRec(runQ<QuoteToQuasiF<RecF>>(two).unQTQ), runRec(unsafeQToQuote<RecF>(two)));
}

TEST(QuoteToQuasi, LiftIOAndFailRaiseTheirOwnNames) {
  using F = QuoteToQuasiF<RecF>;
  // Calling the class method directly reports "liftIO", whereas runIO inside a Q computation
  // reports "qRunIO" in the table above.
  const Rec<int> io = base::MonadIO<F>::liftIO(tick("io", 1)).unQTQ;
  const Rec<int> failed = base::MonadFail<F>::fail<int>("x").unQTQ;
  // Shared by both runs, so the single emptiness check at the end covers the two of them.
  mqtest::Log log;
  try {
    io.run(log);
    ADD_FAILURE();
  } catch (const base::ErrorCall& e) {
    EXPECT_EQ(e.message(), kPrefix + "liftIO");
  }
  try {
    failed.run(log);
    ADD_FAILURE();
  } catch (const base::ErrorCall& e) {
    EXPECT_EQ(e.message(), kPrefix + "MonadFail.fail");
  }
  EXPECT_TRUE(log.events.empty());  // neither the action nor M's own fail ran
}

TEST(IsCode, BothFormsGoThereAndBack) {
  const Code<RecF, int> code{tick("c", TExp<int>{varE(mkName("x"))})};
  const Code<RecF, int> same = fromCode<Code<RecF, int>>(toCode<RecF, int>(code));
  // runRec pairs result and events, so this also shows that the round trip neither drops nor
  // repeats the "c" effect.
  EXPECT_EQ(runRec(same.examineCode), runRec(code.examineCode));

  const Q<TExp<int>> q = pureQ(TExp<int>{varE(mkName("y"))});
  const Code<QF, int> viaQ = toCode<QF, int>(q);
  EXPECT_EQ(viaQ.examineCode.node(), q.node());  // the same computation, not a copy that runs again
  EXPECT_EQ(fromCode<Q<TExp<int>>>(viaQ).node(), q.node());
}

TEST(Splices, EachHelperRunsAndGivesWhatItNames) {
  const ExpP x = varE(mkName("x"));
  // Logs "s" when run, so the place of "s" in an event list shows when the splice itself ran.
  const Splice<RecF, int> s{tick("s", TExp<int>{x})};
  auto runS = [](const Splice<RecF, int>& sp) { return runRec(examineSplice(sp)); };
  using R = std::pair<TExp<int>, Events>;

  EXPECT_EQ(runS(bindSplice<RecF, int>(tick("a", 2), [&](int k) { return k == 2 ? s : s; })), (R{{x}, {"a", "s"}}));
  // The first computation's value is dropped but its effect stays, hence "a" ahead of "s".
  EXPECT_EQ(runS(bindSplice_<RecF, int, int>(tick("a", 2), s)), (R{{x}, {"a", "s"}}));
  EXPECT_EQ(runS(hoistSplice<RecF>([](const Rec<TExp<int>>& m) { return m; }, s)), runS(s));
  // The function passed in puts an effect before the splice, so "h" must precede "s"; the identity
  // function above must change nothing.
  const Splice<RecF, int> hoisted =
      hoistSplice<RecF>([](const Rec<TExp<int>>& m) { return base::Monad<RecF>::then(tick("h", 0), m); }, s);
  EXPECT_EQ(runS(hoisted), (R{{x}, {"h", "s"}}));
  // The outer computation runs first to yield the splice, which then runs: "j", then "s".
  EXPECT_EQ(runS(joinSplice<RecF, int>(tick("j", s))), (R{{x}, {"j", "s"}}));
  EXPECT_EQ(runS(liftSplice<RecF, int>(tick("l", TExp<int>{x}))), (R{{x}, {"l"}}));
  // No events, since the expression is wrapped without an effect.
  EXPECT_EQ(runS(expToSplice<RecF>(TExp<int>{x})), (R{{x}, {}}));
  EXPECT_EQ(runS(unsafeSpliceCoerce<int, RecF>(tick("u", x))), (R{{x}, {"u"}}));
  EXPECT_EQ(runRec(unTypeSplice(s)), (std::pair<ExpP, Events>{x, {"s"}}));
  EXPECT_EQ(runRec(unTypeQQuote<RecF, int>(tick("t", TExp<int>{x}))), (std::pair<ExpP, Events>{x, {"t"}}));
  EXPECT_EQ(runRec(unsafeTExpCoerceQuote<int, RecF>(tick("t", x))), (R{{x}, {"t"}}));
}

TEST(Lifting, ValuesAndStringsBecomeLiteralsInAnyQuoteComputation) {
  const ExpP seven = litE(IntegerL{base::Integer(7)});
  // Dereferenced on both sides, so the expressions themselves are compared and not their pointers.
  EXPECT_EQ(*runRec(liftQuote<RecF>(7)).first, *seven);
  EXPECT_EQ(*runRec(liftTypedQuote<RecF>(7).examineCode).first.unType, *seven);
  EXPECT_EQ(*runRec(liftTypedFromUntypedSplice<RecF>(7).examineCode).first.unType, *seven);
  EXPECT_EQ(*runRec(liftStringQuote<RecF>(U"hi")).first, *litE(StringL{U"hi"}));
}

}  // namespace
}  // namespace mq_compat
