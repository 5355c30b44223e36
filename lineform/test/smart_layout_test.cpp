// layoutSmart decides every choice once: long runs of choices within one check's window cost
// linear time and no stack, and the choices agree with the layout loop driven by the smart
// predicate itself, where every candidate is a stream of its own.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "lineform/lineform.hpp"
#include "test_util.hpp"

using namespace lineform;
using lftest::apl;
using lftest::firstLineHasNoFailure;
using lftest::renderAt;
using lftest::renderSmartAt;
using lftest::showS;
using lftest::smartPredicate;
using lftest::txt;

namespace {

// Small documents full of choices: groups of breaks at several nesting levels, explicit choices,
// flat alternatives, alignment, callbacks and annotations.
class Gen {
 public:
  explicit Gen(unsigned seed) : rng_(seed) {}
  Doc<> doc(int depth) {
    if (depth == 0) return leaf();
    switch (pick(14)) {
      case 0:
      case 1:
        return Cat(doc(depth - 1), doc(depth - 1));
      case 2:
      case 3:
        return group(doc(depth - 1));
      case 4:
        return Nest(pick(5) - 1, doc(depth - 1));
      case 5:
        return Union(doc(depth - 1), doc(depth - 1));
      case 6:
        return FlatAlt(doc(depth - 1), doc(depth - 1));
      case 7:
        return align(doc(depth - 1));
      case 8:
        return fillSep(std::vector<Doc<>>{doc(depth - 1), doc(depth - 1), doc(depth - 1)});
      case 9:
        return sep(std::vector<Doc<>>{doc(depth - 1), doc(depth - 1)});
      case 10: {
        Doc<> inner = doc(depth - 1);
        return Column([inner](std::int64_t c) { return c % 3 == 0 ? Cat(inner, line()) : inner; });
      }
      case 11: {
        Doc<> inner = doc(depth - 1);
        return Nesting([inner](std::int64_t i) { return Cat(Nest(i > 2 ? -1 : 2, line()), inner); });
      }
      case 12:
        return Doc<>(Annotated(1, Doc<int>(doc(depth - 1).node())).node());
      default:
        return Cat(line(), doc(depth - 1));
    }
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  Doc<> leaf() {
    static const char* words[] = {"a", "bb", "ccc", "dddd", "eeeeeeeee"};
    switch (pick(9)) {
      case 0:
        return line();
      case 1:
        return linePrime();
      case 2:
        return softline();
      case 3:
        return hardline();
      case 4:
        return Empty();
      case 5:
        return pick(8) == 0 ? Fail<void>() : txt("f");
      default:
        return txt(words[pick(5)]);
    }
  }
  std::mt19937 rng_;
};

TEST(LayoutSmart, AgreesWithTheLoopDrivenByTheSmartPredicate) {
  const PageWidth widths[] = {apl(0), apl(4), apl(7), apl(12, 0.5), apl(16), apl(30, 0.7), apl(-2), Unbounded{}};
  for (unsigned seed = 0; seed < 200; ++seed) {
    Gen gen(seed);
    const Doc<> d = gen.doc(6);
    for (const PageWidth& pw : widths) {
      ASSERT_EQ(showS(layoutSmart(LayoutOptions{pw}, d)), showS(layoutByPredicate(smartPredicate(pw), pw, d)))
          << "seed " << seed << " at " << base::show(pw);
    }
  }
}

struct LongCase {
  const char* name;
  Doc<> (*make)();
  PageWidth pw;
};

// Before, a choice inside a window was checked again by every enclosing check: time doubled with
// each choice that fits, and zero-width choices nested a call per choice.
TEST(LayoutSmart, LongRunsOfChoicesTakeLinearTimeAndNoStack) {
  const LongCase cases[] = {
      {"fillSep of 1000 one-letter words", [] { return fillSep(std::vector<Doc<>>(1000, txt("w"))); }, apl(80)},
      {"fillSep of words, indented",
       [] { return Nest(4, Cat(txt("x"), fillSep(std::vector<Doc<>>(1000, txt("ab"))))); }, apl(40)},
      {"100000 zero-width choices",
       [] { return Cat(txt("a"), Cat(hcat(std::vector<Doc<>>(100000, softlinePrime())), txt("b"))); }, apl(80)},
      {"20000 zero-width choices, each after a letter",
       [] { return hcat(std::vector<Doc<>>(20000, Cat(txt("k"), Nest(2, softlinePrime())))); }, apl(80)},
      {"softlines running over many lines", [] { return hcat(std::vector<Doc<>>(2000, softline())); }, apl(80, 0.6)},
      {"words, breaks and a long run of softlines",
       [] {
         std::vector<Doc<>> ps;
         for (int r = 0; r < 40; ++r)
           for (Doc<> p : {txt("bc"), line(), txt("def"), softline(), txt("ete")}) ps.push_back(p);
         for (int r = 0; r < 300; ++r) ps.push_back(softline());
         for (int r = 0; r < 40; ++r)
           for (Doc<> p : {txt("bc"), line(), txt("def"), softline(), txt("ete")}) ps.push_back(p);
         return hcat(ps);
       },
       apl(80, 0.6)},
      {"nested groups",
       [] {
         Doc<> d = txt("x");
         for (int k = 0; k < 1000; ++k) d = group(Cat(txt("("), Cat(Nest(1, Cat(linePrime(), d)), txt(")"))));
         return d;
       },
       apl(80)},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Here every line after a choice is as shallow as the choice: both layouts agree.
    EXPECT_EQ(lftest::fateInChild(
                  [&c] {
                    const Doc<> d = c.make();
                    _exit(renderSmartAt(d, c.pw) == renderAt(d, c.pw) ? 0 : 2);
                  },
                  60),
              "exit 0");
  }
}

// A check whose fallback starts with a line break looks past it, deciding the choice there when
// the indentation of that line matters: each such look checks a whole line of its own, with looks
// of its own. Before, those decisions were forgotten and made again by every look, so time grew
// with the power of the number of lines (70 softlines took minutes); now each is made once.
TEST(LayoutSmart, IndentedSoftlinesRunningOverManyLines) {
  for (const std::int64_t indent : {2, 7}) {
    SCOPED_TRACE(indent);
    EXPECT_EQ(lftest::fateInChild(
                  [indent] {
                    const Doc<> d = Nest(indent, hcat(std::vector<Doc<>>(300, softline())));
                    _exit(renderSmartAt(d, apl(80, 0.6)) == renderAt(d, apl(80, 0.6)) ? 0 : 2);
                  },
                  60),
              "exit 0");
  }
}

}  // namespace
