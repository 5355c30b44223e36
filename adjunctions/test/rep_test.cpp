/*
 * Checks the operations derived from index and tabulate: functor, monad, reader, fold, fixed point
 * and comonad functions, called directly as the Rep functions and also through Co, the wrapper
 * that offers them as class instances. Functions from strings have a monoid for their index, which
 * the comonad needs; Complex has just two positions, so its results can be compared in full. Call
 * counters and throwing functions show which positions an operation reads.
 */
#include "adjunctions/functor/rep.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/lazy.hpp"

namespace {

namespace rep = adjunctions::functor::rep;
using Fn = base::FunctionF<std::string>;
using StrFn = std::function<std::string(std::string)>;

static_assert(rep::IsRepresentable<base::IdentityF>);
static_assert(rep::IsRepresentable<Fn>);
static_assert(rep::IsRepresentable<base::ProxyF>);
static_assert(rep::IsRepresentable<base::ComplexF>);
static_assert(rep::IsRepresentable<rep::CoF<base::ComplexF>>);
static_assert(base::IsMonad<rep::CoF<base::ComplexF>>);
static_assert(base::IsBind<rep::CoF<base::ComplexF>>);
static_assert(comonad::IsComonad<rep::CoF<Fn>>);
static_assert(base::IsExtend<rep::CoF<Fn>>);
// bool is no semigroup: no Extend and no Comonad over Complex.
static_assert(!base::IsExtend<rep::CoF<base::ComplexF>>);
static_assert(!comonad::IsComonad<rep::CoF<base::ComplexF>>);

// Functions from the string monoid: the comonad reads at mempty and shifts by appending.
TEST(RepComonad, FunctionsFromAMonoid) {
  StrFn c = [](std::string s) { return "<" + s + ">"; };
  EXPECT_EQ(rep::extractRep(c), "<>");
  auto d = rep::duplicateRep(c);
  EXPECT_EQ(d("ab")("cd"), "<abcd>");
  // At "ab" the function receives c shifted by "ab", so its read at "x" reaches c at "abx".
  auto e = rep::extendRep([](const StrFn& w) { return w("x") + "!"; }, c);
  EXPECT_EQ(e("ab"), "<abx>!");
  EXPECT_EQ(rep::duplicatedRep(c)("a")("b"), "<ab>");
  EXPECT_EQ(rep::extractRepBy(std::string("q"), c), "<q>");
}

TEST(RepReader, AskAndLocal) {
  auto a = rep::askRep<Fn>();
  for (std::string k : {"", "k", "xyz"}) EXPECT_EQ(a(k), k);
  auto l = rep::localRep([](const std::string& k) { return k + k; }, a);
  EXPECT_EQ(l("ab"), "abab");
}

// Complex is indexed by bool, false selecting the real part; the table runs the derived operations
// over it, each checked at both indices.
TEST(RepDerived, OverComplex) {
  base::Complex<int> a{1, 2}, b{10, 20};
  auto plus = [](int x, int y) { return x + y; };
  struct Case {
    const char* name;
    base::Complex<int> got, want;
  };
  auto neg = [](int x) { return -x; };
  // Each row is worked out position by position from a = {1, 2} and b = {10, 20}. apRep negates 1
  // and triples 2; liftR3 gives 1 * 10 + 1 = 11 and 2 * 20 + 2 = 42; localRep swaps the parts
  // because its function flips the index; imapRep negates only the part at false.
  std::vector<Case> cases{
      {"fmapRep", rep::fmapRep(neg, a), {-1, -2}},
      {"pureRep", rep::pureRep<base::ComplexF>(7), {7, 7}},
      {"apRep", rep::apRep(base::Complex<std::function<int(int)>>{neg, [](int x) { return x * 3; }}, a), {-1, 6}},
      {"liftR2", rep::liftR2(plus, a, b), {11, 22}},
      {"mzipWithRep", rep::mzipWithRep(plus, a, b), {11, 22}},
      {"liftR3", rep::liftR3([](int x, int y, int z) { return x * y + z; }, a, b, a), {11, 42}},
      {"bindRep",
       rep::bindRep(a,
                    [](int x) {
                      // Of the two numbers built from an x, the result's real part keeps the first
                      // one from x = 1, and its imaginary part the second one from x = 2.
                      return base::Complex<int>{x * 100, x * 1000};
                    }),
       {100, 2000}},
      {"localRep", rep::localRep([](bool k) { return !k; }, a), {2, 1}},
      {"imapRep", rep::imapRep([](bool k, int x) { return k ? x : -x; }, a), {-1, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  auto z = rep::mzipRep(a, b);
  EXPECT_EQ(z.realPart, std::make_pair(1, 10));
  EXPECT_EQ(z.imagPart, std::make_pair(2, 20));
  auto ask = rep::askRep<base::ComplexF>();
  EXPECT_EQ(ask, (base::Complex<bool>{false, true}));
}

TEST(RepComplex, TabulateEvaluatesBothPartsRealFirst) {
  std::vector<bool> calls;
  auto c = rep::tabulate<base::ComplexF>([&](bool k) {
    calls.push_back(k);
    return k ? 2.5 : 1.5;
  });
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));
  EXPECT_EQ(rep::index(c, false), 1.5);
  EXPECT_EQ(rep::index(c, true), 2.5);
  // A function failing at the imaginary part fails the whole tabulation.
  EXPECT_THROW(rep::tabulate<base::ComplexF>([](bool k) {
                 // The real part is tabulated first and succeeds; the exception at true must still
                 // come out of tabulate, with no half-filled container returned.
                 if (k) throw std::runtime_error("imag");
                 return 0;
               }),
               std::runtime_error);
}

TEST(RepDerived, DistributeAndCollect) {
  std::vector<base::Complex<int>> wc{{1, 2}, {3, 4}};
  // Turns the nesting inside out: realPart gathers the real parts of the elements in list order,
  // imagPart the imaginary ones.
  auto d = rep::distributeRep<base::ComplexF>(wc);
  EXPECT_EQ(d.realPart, (std::vector<int>{1, 3}));
  EXPECT_EQ(d.imagPart, (std::vector<int>{2, 4}));
  // The function is mapped first and the result distributed: 5 and 6 become {5, -5} and {6, -6},
  // whose imaginary parts form the list.
  auto c = rep::collectRep<base::ComplexF>([](int x) { return base::Complex<int>{x, -x}; }, std::vector<int>{5, 6});
  EXPECT_EQ(c.imagPart, (std::vector<int>{-5, -6}));
}

// The fold and the traversal follow Complex's own order (real, then imaginary) whatever the index.
TEST(RepDerived, IndexedFoldAndTraverse) {
  base::Complex<std::string> c{"re", "im"};
  auto s = rep::ifoldMapRep([](bool k, const std::string& x) { return std::string(k ? "T" : "F") + x; }, c);
  EXPECT_EQ(s,
            "Fre"
            "Tim");
  std::vector<bool> order;
  auto t = rep::itraverseRep(
      [&](bool k, const std::string& x) -> std::optional<std::size_t> {
        order.push_back(k);
        return x.size();
      },
      c);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->imagPart, 2u);
  EXPECT_EQ(order, (std::vector<bool>{false, true}));
}

TEST(RepDerived, MfixTiesEachPositionToItself) {
  // g builds its container without demanding its argument: each position is g's value there.
  auto fixed = rep::mfixRep<base::ComplexF, int>([](const base::Lazy<int>&) { return base::Complex<int>{4, 5}; });
  EXPECT_EQ(fixed, (base::Complex<int>{4, 5}));
  // A step that demands its own result fails instead of hanging.
  EXPECT_ANY_THROW((rep::mfixRep<base::ComplexF, int>([](const base::Lazy<int>& x) {
    // Forcing x while the real part is being worked out asks for that same unfinished value. The
    // test accepts any exception type, so it fixes only that the call ends with an error.
    return base::Complex<int>{x.force() + 1, 0};
  })));
}

TEST(RepCo, ThenNeverReadsItsFirstArgument) {
  using CoFn = rep::CoF<Fn>;
  // Throws as soon as it is read at any index, so the 3 below shows that then went straight to n.
  rep::Co<Fn, int> boom{[](std::string) -> int { throw std::runtime_error("read"); }};
  rep::Co<Fn, int> n{[](std::string s) { return static_cast<int>(s.size()); }};
  auto r = base::Monad<CoFn>::then(boom, n);
  EXPECT_EQ(r.unCo("abc"), 3);
  auto b = base::Monad<CoFn>::bind(
      n, [](int k) { return rep::Co<Fn, int>{[k](std::string s) { return k * 10 + static_cast<int>(s.size()); }}; });
  // Both steps read at the same index: n gives 2 at "ab", then 2 * 10 + 2 = 22.
  EXPECT_EQ(b.unCo("ab"), 22);
  auto j = base::Bind<CoFn>::join(rep::Co<Fn, rep::Co<Fn, std::string>>{
      [](std::string s) { return rep::Co<Fn, std::string>{[s](std::string t) { return s + "|" + t; }}; }});
  EXPECT_EQ(j.unCo("q"), "q|q");
  EXPECT_EQ(comonad::lower(n)("xy"), 2);
  EXPECT_EQ(comonad::extract(n), 0);
  auto e = comonad::extend([](const rep::Co<Fn, int>& w) { return w.unCo("zz") + 1; }, n);
  // At "a" the function sees n shifted by "a", so its read at "zz" reaches "azz": 3 + 1 = 4.
  EXPECT_EQ(e.unCo("a"), 4);
  auto p = base::Applicative<CoFn>::pure(9);
  EXPECT_EQ(p.unCo("any"), 9);
}

TEST(RepCo, DistributiveThroughTheDerivedOperations) {
  using CoC = rep::CoF<base::ComplexF>;
  std::vector<rep::Co<base::ComplexF, int>> xs{{{1, 2}}, {{3, 4}}};
  auto d = comonad::Distributive<CoC>::distribute(xs);
  EXPECT_EQ(d.unCo.imagPart, (std::vector<int>{2, 4}));
  auto a = base::Apply<CoC>::liftF2([](int x, int y) { return x - y; }, rep::Co<base::ComplexF, int>{{5, 6}},
                                    rep::Co<base::ComplexF, int>{{1, 1}});
  EXPECT_EQ(a.unCo, (base::Complex<int>{4, 5}));
}

// Void has no values, so Proxy has no position to fill. The function serves only through its
// return type, which still decides Proxy<int>.
TEST(RepProxy, TabulateNeverCallsTheFunction) {
  int calls = 0;
  auto p = rep::tabulate<base::ProxyF>([&](const base::Void&) {
    ++calls;
    return 1;
  });
  static_assert(std::is_same_v<decltype(p), base::Proxy<int>>);
  EXPECT_EQ(calls, 0);
}

}  // namespace

namespace {

TEST(RepCo, MonadReaderReadsTheIndex) {
  using CoFn = rep::CoF<Fn>;
  static_assert(base::IsMonadReader<CoFn>);
  EXPECT_EQ(base::MonadReader<CoFn>::ask().unCo("k"), "k");
  // The index is doubled before ask reads it, so "ab" comes back as "abab".
  auto l = base::MonadReader<CoFn>::local([](const std::string& k) { return k + k; }, base::MonadReader<CoFn>::ask());
  EXPECT_EQ(l.unCo("ab"), "abab");
  EXPECT_EQ(base::MonadReader<CoFn>::reader([](const std::string& k) { return k.size(); }).unCo("abc"), 3u);
}

}  // namespace
