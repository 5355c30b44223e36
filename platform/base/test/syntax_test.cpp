/*
 * Builds syntax trees and Q computations, and checks how the trees compare and print and how the
 * computations run. A Q value only describes steps, which take effect when run is called, with or
 * without an explicit StandaloneQuasi backend. The backend holds the state that steps share: the
 * counter for fresh names, the reports, the values stored by type and the dependent files. An
 * expected name number therefore depends on how many names the same backend has already given out.
 * Depths of 100000 are there to expose code that recurses once per level.
 */
#include "base/syntax.hpp"

#include <gtest/gtest.h>

#include "base/traversable.hpp"

#include <string>
#include <typeindex>
#include <vector>

namespace base::syntax {
namespace {

TypeP con(const std::string& n) { return mkType(ConT{mkName(n)}); }

// A type applied 10^5 times to the left, ending in `leaf`.
TypeP deepType(const std::string& leaf) {
  TypeP t = con(leaf);
  // Each round puts the previous tree on the left of a new application, so the leaf ends up 100000
  // levels down.
  for (int i = 0; i < 100000; ++i) t = mkType(AppT{t, con("X")});
  return t;
}

TEST(SyntaxTree, DeepTreesCompareAndFreeWithoutNesting) {
  // This tree and a2 are built separately, so their equality cannot rest on both being the same
  // object.
  const TypeP a = deepType("A");
  const TypeP a2 = deepType("A");
  const TypeP b = deepType("B");
  EXPECT_TRUE(a == a2);
  EXPECT_FALSE(a == b);  // the difference is at the bottom
  // Comparing inside a comparison still gives the right answer afterwards.
  EXPECT_FALSE(mkType(AppT{a, con("Y")}) == mkType(AppT{a2, con("Z")}));
  EXPECT_TRUE(mkType(AppT{a, con("Y")}) == mkType(AppT{a2, con("Y")}));
}

TEST(SyntaxTree, DeepTreesShowWithoutNesting) {
  const std::string s = show(deepType("A"));
  std::size_t apps = 0;
  // Moving on by 4, the length of AppT, keeps a match from being counted twice.
  for (std::size_t i = 0; (i = s.find("AppT", i)) != std::string::npos; i += 4) ++apps;
  EXPECT_EQ(apps, 100000u);
  // This text comes from the two innermost applications; the last ten characters, checked next,
  // belong to the outermost one.
  EXPECT_NE(s.find("(AppT (ConT A) (ConT X)) (ConT X)"), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 10), ") (ConT X)");
  // A name holding NUL cannot be mistaken for a placeholder.
  EXPECT_EQ(show(mkType(AppT{mkType(VarT{mkName(std::string("a\0b", 3))}), con("B")})), "AppT (VarT a\\NULb) (ConT B)");
}

TEST(SyntaxTree, EqualityIsStructuralAndNamesKeepTheirFlavour) {
  // Dereferencing compares the nodes themselves, not the pointers to two separately made objects.
  EXPECT_EQ(*varE(mkName("x")), *varE(mkName("x")));
  EXPECT_NE(*varE(mkName("x")), *varE(mkNameU("x", 1)));
  // All three strings agree here; the different builders alone make the names unequal.
  EXPECT_NE(*varE(mkNameG_v("p", "M", "x")), *varE(mkNameG_d("p", "M", "x")));
  EXPECT_NE(*conE(mkName("x")), *varE(mkName("x")));
}

TEST(SyntaxTree, ShowsAsTheConstructorsWouldBeWritten) {
  // The module is printed but the package is not, so base is absent from the text, and the number
  // 3 is joined to its name as a_3.
  const TypeP t = mkType(AppT{mkType(ConT{mkNameG_tc("base", "Data.Maybe", "Maybe")}), mkType(VarT{mkNameU("a", 3)})});
  EXPECT_EQ(show(t), "AppT (ConT Data.Maybe.Maybe) (VarT a_3)");
  const ExpP e = ExpP::make(Exp{TupE{{litE(IntegerL{Integer(1)}), std::nullopt}}});
  EXPECT_EQ(show(e), "TupE [Just (LitE (IntegerL 1)),Nothing]");
}

static_assert(IsMonad<QF>);
static_assert(IsMonadFail<QF>);
static_assert(IsQuote<QF>);

TEST(QRunner, TraverseRunsTheStepsInListOrder) {
  StandaloneQuasi backend;
  const std::vector<std::string> bases{"a", "b", "c"};
  const auto q = base::traverse<QF>([](const std::string& s) { return newName<QF>(s); }, bases);
  // Numbers are handed out as the steps run, so a, b and c getting 1, 2 and 3 proves the order.
  EXPECT_EQ(q.run(backend), (std::vector<Name>{mkNameU("a", 1), mkNameU("b", 2), mkNameU("c", 3)}));
}

TEST(QRunner, LongChainsOfBindsRunInALoop) {
  Q<int> left = pureQ(0);
  for (int i = 0; i < 100000; ++i) left = fmapQ([](int n) { return n + 1; }, left);
  EXPECT_EQ(left.run(), 100000);
  // Nested to the right: each step's rest is built when the step runs.
  std::function<Q<int>(int)> count = [&](int n) -> Q<int> {
    if (n == 100000) return pureQ(n);
    // The lambda reaches count by reference, so that variable must stay alive until the run is
    // over.
    return bindQ(pureQ(n + 1), count);
  };
  EXPECT_EQ(count(0).run(), 100000);
}

TEST(QRunner, NamesAreFreshAndEffectsRunInOrder) {
  StandaloneQuasi backend("/root");
  // The inner lambdas copy a because they run after this continuation has returned its
  // computation, when the reference may no longer be valid.
  const Q<std::vector<Name>> q = bindQ(newName<QF>("x"), [](const Name& a) {
    return bindQ(report(true, "between"), [a](const Unit&) {
      return fmapQ([a](const Name& b) { return std::vector<Name>{a, b}; }, newName<QF>("x"));
    });
  });
  // The counter is not reset between runs: this run takes 1 and 2, so the next one on the same
  // backend starts at 3.
  EXPECT_EQ(q.run(backend), (std::vector<Name>{mkNameU("x", 1), mkNameU("x", 2)}));
  EXPECT_EQ(backend.reports(), (std::vector<std::pair<bool, std::string>>{{true, "between"}}));
  EXPECT_EQ(getPackageRoot().run(backend), "/root");
  // A computation is a value: running it again runs its effects again.
  EXPECT_EQ(q.run(backend)[0], mkNameU("x", 3));
}

TEST(QRunner, ThenRunsBothInOrderAndGivesTheSecondsResult) {
  StandaloneQuasi backend;
  const Q<Name> q = Monad<QF>::then(report(false, "first"), newName<QF>("x"));
  EXPECT_EQ(q.run(backend), mkNameU("x", 1));
  EXPECT_EQ(backend.reports(), (std::vector<std::pair<bool, std::string>>{{false, "first"}}));
  // The failure in the first step skips the second, so the handler's 1 comes out and not 2.
  EXPECT_EQ(recover(pureQ(1), Monad<QF>::then(failQ<Unit>("first"), pureQ(2))).run(), 1);
  // A long chain nested to the left runs, and is freed, in a loop; each step runs once.
  StandaloneQuasi counting;
  Q<Name> chain = newName<QF>("n");
  for (int i = 1; i < 100000; ++i) chain = Monad<QF>::then(chain, newName<QF>("n"));
  EXPECT_EQ(chain.run(counting), mkNameU("n", 100000));
  // The chain asks for 100000 names, so getting 100001 next shows that no step ran twice.
  EXPECT_EQ(counting.qNewName("after"), mkNameU("after", 100001));
}

TEST(QRunner, RecoverRunsTheHandlerWhenTheMainComputationFails) {
  EXPECT_EQ(recover(pureQ(1), failQ<int>("no")).run(), 1);
  EXPECT_EQ(recover(pureQ(1), pureQ(2)).run(), 2);
  try {
    failQ<int>("pattern").run();
    FAIL();
  } catch (const IOError& e) {
    EXPECT_TRUE(isUserError(e));
  }
}

TEST(QRunner, RecoverCoversOnlyItsMainComputation) {
  // A raise inside main (in a step or a continuation) goes to the handler; one after the recover
  // (in what binds its result) or in the handler itself goes to the recover outside.
  auto raiseAfter = [](const Q<int>& m) {
    // 9 is the value that triggers the late failure; other values pass through unchanged.
    return bindQ(m, [](const int& v) -> Q<int> { return v == 9 ? failQ<int>("late") : pureQ(v); });
  };
  struct Case {
    const char* name;
    Q<int> q;
    int want;
  };
  // In the second case the inner recover succeeds with 9, raiseAfter then fails outside it, and
  // the outer handler gives 2. In the last, the failure yields 6 from the handler, and the bind
  // that follows makes it 60.
  const Case cases[] = {
      {"continuation inside main", recover(pureQ(1), raiseAfter(pureQ(9))), 1},
      {"continuation after the recover", recover(pureQ(2), raiseAfter(recover(pureQ(9), failQ<int>("main")))), 2},
      {"failing handler goes outwards", recover(pureQ(3), recover(failQ<int>("handler"), failQ<int>("main"))), 3},
      {"inner recover handles, outer unused", recover(pureQ(4), recover(pureQ(5), failQ<int>("main"))), 5},
      {"binds before and after",
       bindQ(recover(pureQ(6), bindQ(pureQ(1), [](const int&) { return failQ<int>("x"); })),
             [](const int& v) { return pureQ(v * 10); }),
       60},
  };
  for (const Case& c : cases) EXPECT_EQ(c.q.run(), c.want) << c.name;
  try {
    // The recover has already finished with 9 when raiseAfter fails, so its handler does not apply
    // and the error leaves run.
    raiseAfter(recover(pureQ(9), failQ<int>("main"))).run();
    FAIL() << "the raise after a recover escaped it";
  } catch (const IOError& e) {
    EXPECT_TRUE(isUserError(e));
  }
}

TEST(StandaloneQuasi, KeepsOneValueATypeAndRunsActions) {
  StandaloneQuasi backend;
  const std::type_index ti(typeid(int));
  // Before the first put there is no value for the type; later the second put replaces 5, so 6 is
  // read back.
  EXPECT_FALSE(Quasi<QF>::qGetQ(ti).run(backend));
  Quasi<QF>::qPutQ(ti, std::any(5)).run(backend);
  Quasi<QF>::qPutQ(ti, std::any(6)).run(backend);
  EXPECT_EQ(std::any_cast<int>(*Quasi<QF>::qGetQ(ti).run(backend)), 6);
  int ran = 0;
  // The result 1 comes from the increment itself, so it also shows that the action ran once.
  EXPECT_EQ(runIO([&] { return ++ran; }).run(backend), 1);
  EXPECT_EQ(addDependentFile("a.txt").run(backend), unit);
  EXPECT_EQ(backend.dependentFiles(), std::vector<std::string>{"a.txt"});
}

TEST(StandaloneQuasi, WhatOnlyACompilerKnowsRaisesAClearError) {
  StandaloneQuasi b;
  const Name n = mkName("x");
  // Each name serves both as the trace label and as the start of the expected message, for example
  // "qReify: only a compiler can answer this".
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"qLookupName", [&] { Quasi<QF>::qLookupName(true, "x").run(b); }},
      {"qReify", [&] { Quasi<QF>::qReify(n).run(b); }},
      {"qReifyFixity", [&] { Quasi<QF>::qReifyFixity(n).run(b); }},
      {"qReifyType", [&] { Quasi<QF>::qReifyType(n).run(b); }},
      {"qReifyInstances", [&] { Quasi<QF>::qReifyInstances(n, {}).run(b); }},
      {"qReifyRoles", [&] { Quasi<QF>::qReifyRoles(n).run(b); }},
      {"qReifyAnnotations", [&] { Quasi<QF>::qReifyAnnotations(AnnLookupName{n}, typeid(int)).run(b); }},
      {"qReifyModule",
       [&] {
         Quasi<QF>::qReifyModule(Module{"p", "M"}).run(b);
       }},
      {"qReifyConStrictness", [&] { Quasi<QF>::qReifyConStrictness(n).run(b); }},
      {"qLocation", [&] { Quasi<QF>::qLocation().run(b); }},
      {"qAddTempFile", [&] { Quasi<QF>::qAddTempFile(".c").run(b); }},
      {"qAddTopDecls", [&] { Quasi<QF>::qAddTopDecls({}).run(b); }},
      {"qAddForeignFilePath", [&] { Quasi<QF>::qAddForeignFilePath(ForeignSrcLang::LangC, "a.c").run(b); }},
      {"qAddModFinalizer", [&] { Quasi<QF>::qAddModFinalizer(pureQ(unit)).run(b); }},
      {"qAddCorePlugin", [&] { Quasi<QF>::qAddCorePlugin("P").run(b); }},
      {"qIsExtEnabled", [&] { Quasi<QF>::qIsExtEnabled("GADTs").run(b); }},
      {"qExtsEnabled", [&] { Quasi<QF>::qExtsEnabled().run(b); }},
      {"qPutDoc", [&] { Quasi<QF>::qPutDoc(ModuleDoc{}, "d").run(b); }},
      {"qGetDoc", [&] { Quasi<QF>::qGetDoc(ModuleDoc{}).run(b); }},
  };
  for (const auto& [op, run] : cases) {
    SCOPED_TRACE(op);
    try {
      run();
      // This is reached only if the operation returned normally; it records a failure without
      // ending the loop, so the remaining operations are still tried.
      ADD_FAILURE() << "no error";
    } catch (const ErrorCall& e) {
      EXPECT_EQ(e.message(), std::string(op) + ": only a compiler can answer this");
    }
  }
}

}  // namespace
}  // namespace base::syntax
