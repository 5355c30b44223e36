#include <gtest/gtest.h>
#include <sys/single_threaded.h>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/exception.hpp"
#include "base/traversable.hpp"
#include "support.hpp"
#include "termcraft/detail/core.hpp"
#include "termcraft/termcraft.hpp"

namespace {

using namespace termcraft;
using termcraft_test::items;
using termcraft_test::term;

static_assert(base::IsMonad<CapabilityF>);
static_assert(base::IsAlternative<CapabilityF>);
static_assert(TermStr<TermString> && TermStr<TermOutput>);

TEST(SetupTerm, RestoresTheCurrentTerminalOnBothPaths) {
  const Terminal full = term(U"tc-full");
  const void* before = detail::currentTerminal();
  {
    detail::CurrentTerminal current(full.handle());
    const Terminal other = term(U"tc-old");
    EXPECT_EQ(detail::currentTerminal(), detail::descriptionOf(full.handle()));
    try {
      (void)setupTerm(U"nosuchterm");
      ADD_FAILURE();
    } catch (const SetupTermError& e) {
      EXPECT_STREQ(e.what(), "setupTerm: Couldn't look up terminfo entry \"nosuchterm\"");
      EXPECT_EQ(base::show(e), "setupTerm: Couldn't look up terminfo entry \"nosuchterm\"");
    }
    EXPECT_EQ(detail::currentTerminal(), detail::descriptionOf(full.handle()));
    EXPECT_NE(detail::descriptionOf(other.handle()), detail::descriptionOf(full.handle()));
  }
  EXPECT_EQ(detail::currentTerminal(), before);
}

TEST(SetupTerm, QuotesTheNameInTheMessage) {
  termcraft_test::useFixtures();
  try {
    (void)setupTerm(U"a\"b\\c");
    ADD_FAILURE();
  } catch (const SetupTermError& e) {
    EXPECT_EQ(e.setupTermMessage(), "Couldn't look up terminfo entry \"a\\\"b\\\\c\"");
  }
}

TEST(SetupTermFromEnv, DumbWhenUnsetOrEmptyNoFallbackOtherwise) {
  termcraft_test::useFixtures();
  const char* saved = std::getenv("TERM");
  const std::string keep = saved ? saved : "";
  for (const char* v : {static_cast<const char*>(nullptr), ""}) {
    if (v)
      ::setenv("TERM", v, 1);
    else
      ::unsetenv("TERM");
    const Terminal t = setupTermFromEnv();
    // The fixture "dumb" has bel and no "lines".
    EXPECT_EQ(getCapability(t, tiGetStr(U"bel")), TermString(U"\a"));
    EXPECT_EQ(getCapability(t, tiGetNum(U"lines")), std::nullopt);
  }
  ::setenv("TERM", "tc-none", 1);
  try {
    (void)setupTermFromEnv();
    ADD_FAILURE();
  } catch (const SetupTermError& e) {
    EXPECT_STREQ(e.what(), "setupTerm: Couldn't look up terminfo entry \"tc-none\"");
  }
  if (saved)
    ::setenv("TERM", keep.c_str(), 1);
  else
    ::unsetenv("TERM");
}

TEST(PrimitiveLookups, PresentAndAbsent) {
  const Terminal t = term(U"tc-full");
  const Terminal old = term(U"tc-old");
  EXPECT_EQ(getCapability(t, tiGetNum(U"cols")), 80);
  EXPECT_EQ(getCapability(t, tiGetNum(U"lm")), 0);                 // zero is present
  EXPECT_EQ(getCapability(old, tiGetNum(U"cols")), std::nullopt);  // no environment fill-in
  EXPECT_EQ(getCapability(t, tiGetNum(U"am")), std::nullopt);      // a flag's name
  EXPECT_EQ(getCapability(t, tiGetNum(U"cup")), std::nullopt);     // a string's name
  EXPECT_EQ(getCapability(t, tiGetFlag(U"am")), true);
  EXPECT_EQ(getCapability(old, tiGetFlag(U"am")), false);
  EXPECT_EQ(getCapability(t, tiGetFlag(U"nosuchcap")), false);
  EXPECT_TRUE(getCapability(t, tiGuardFlag(U"xenl")).has_value());
  EXPECT_FALSE(getCapability(old, tiGuardFlag(U"xenl")).has_value());
  EXPECT_EQ(getCapability(t, tiGetStr(U"cup")), TermString(U"\x1b[%i%p1%d;%p2%dH"));
  EXPECT_EQ(getCapability(t, tiGetStr(U"cols")), std::nullopt);  // the all-ones answer
  EXPECT_EQ(getCapability(old, tiGetStr(U"cup")), std::nullopt);
}

TEST(CapabilityCombinators, RunExactlyAsFarAsNeeded) {
  const Terminal t = term(U"tc-old");
  int runs = 0;
  auto counted = [&runs](std::optional<int> v) {
    return Capability<int>([&runs, v](const Terminal&) {
      ++runs;
      return v;
    });
  };
  const auto present = counted(1), absent = counted(std::nullopt);
  struct Case {
    const char* name;
    Capability<int> c;
    std::optional<int> want;
    int runs;
  };
  auto add = [](int a, int b) { return a + b; };
  const std::vector<Case> cases = {
      {"fmap", fmap([](int x) { return x + 1; }, present), 2, 1},
      {"replaceWith absent", replaceWith(7, absent), std::nullopt, 1},
      {"pure", pure(3), 3, 0},
      {"liftA2 stops at absent", liftA2(add, absent, present), std::nullopt, 1},
      {"liftA2", liftA2(add, present, present), 2, 2},
      {"ap", ap(pure(std::function<int(int)>([](int x) { return x * 10; })), present), 10, 1},
      {"apRight", apRight(present, counted(5)), 5, 2},
      {"apRight stops", apRight(absent, present), std::nullopt, 1},
      {"apLeft needs both", apLeft(present, absent), std::nullopt, 2},
      {"apLeft", apLeft(counted(4), present), 4, 2},
      {"bind skips the continuation", bind(absent, [&](int) { return present; }), std::nullopt, 1},
      {"bind", bind(present, [&](int x) { return counted(x + 8); }), 9, 2},
      {"alt takes the first present", alt(present, counted(2)), 1, 1},
      {"alt falls through", alt(absent, counted(2)), 2, 2},
      {"empty", empty<int>(), std::nullopt, 0},
      {"cols or 80", alt(tiGetNum(U"cols"), pure(80)), 80, 0},
  };
  for (const Case& c : cases) {
    runs = 0;
    EXPECT_EQ(getCapability(t, c.c), c.want) << c.name;
    EXPECT_EQ(runs, c.runs) << c.name;
  }
  int left = 3;
  const Capability<int> countdown([&left](const Terminal&) -> std::optional<int> {
    if (left == 0) return std::nullopt;
    return left--;
  });
  EXPECT_EQ(getCapability(t, many(countdown)), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(getCapability(t, many(absent)), std::vector<int>{});
  EXPECT_EQ(getCapability(t, some(absent)), std::nullopt);
  // The kernel's generic traversal runs the lookups in order, stopping at the first absent one.
  const std::vector<Capability<int>> list{tiGetNum(U"colors"), pure(2)};
  EXPECT_EQ(getCapability(term(U"tc-full"), base::sequence(list)), (std::vector<int>{8, 2}));
  EXPECT_EQ(getCapability(t, base::sequence(list)), std::nullopt);
}

TEST(TParm, ExpandsWithNineParametersZeroPadded) {
  const Terminal t = term(U"tc-full");
  const Expander e = *getCapability(t, tParm(U"%p1%d,%p2%d,%p3%d,%p9%d"));
  EXPECT_EQ(e({5, 6}), U"5,6,0,0");
  EXPECT_EQ(e({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), U"1,2,3,9");
  EXPECT_EQ(e({-4}), U"-4,0,0,0");
  // A string parameter cannot be given as a number: read as an address it would crash.
  EXPECT_EQ((*getCapability(t, tParm(U"[%p1%s|%p2%l%d|%p3%d]")))({5, 6, 7}), U"[|0|7]");
  // Also with flags and a width between the percent sign and the s.
  EXPECT_EQ((*getCapability(t, tParm(U"[%p1%3s|%p2%:-2s|%p3%d]")))({5, 6, 7}), U"[   |  |7]");
  // Only the parameter the library takes for a string: not one printed as a number first, not
  // one in a literal percent sign's text, and one after a minus the library reads as a
  // subtraction.
  EXPECT_EQ((*getCapability(t, tParm(U"[%p1%d|%p2%l%d|%p2%s]")))({5, 6}), U"[5|0|]");
  EXPECT_EQ((*getCapability(t, tParm(U"[%p2%%p1%s]")))({5, 6}), U"[%p1]");
  EXPECT_EQ((*getCapability(t, tParm(U"[%22#- 1%p1%s%p2%d]")))({-1, -1}), U"[ 1-1]");
  // An escaped byte reaches the library as the byte, and comes back read as the code point of
  // its value, in any locale.
  const TermString high(1, char32_t{0xDCE9});
  EXPECT_EQ((*getCapability(t, tParm(high + U"%p1%d")))({5}), U"\u00e95");
  // Applied later, with another terminal current, it still expands against its own.
  const Terminal other = term(U"tc-old");
  detail::CurrentTerminal current(other.handle());
  EXPECT_EQ(e({}), U"0,0,0,0");
}

TEST(TParm, OperationsTheLibraryGetsWrongFailInstead) {
  // The library divides in int: INT_MIN / -1 (and % -1) would kill the process.
  const Terminal t = term(U"tc-full");
  constexpr std::int64_t kMin = INT_MIN;
  struct Case {
    const char32_t* cap;
    std::vector<std::int64_t> params;
    const char32_t* want;  // null: the call fails
    const char* message = "-2147483648 by -1";
  };
  const Case cases[] = {
      {U"%p1%p2%/%d", {kMin, -1}, nullptr},
      {U"%p1%p2%m%d", {kMin, -1}, nullptr},
      {U"%p1%p2%/%d", {kMin, 2}, U"-1073741824"},
      {U"%p1%p2%m%d", {kMin, 3}, U"-2"},
      {U"%p1%p2%/%d", {7, 0}, U"0"},
      {U"%p1%p2%/%d", {-7, -1}, U"7"},
      // The library keeps the low 32 bits of a parameter.
      {U"%p1%p2%/%d", {std::int64_t{1} << 31, -1}, nullptr},
      {U"%p1%p2%/%d", {kMin, (std::int64_t{1} << 32) - 1}, nullptr},
      // Values computed on the way: INT_MAX + 1 by %i, and a wrapped sum, and a constant.
      {U"%i%p1%p2%/%d", {INT_MAX, -2}, nullptr},
      {U"%p1%{1}%+%p2%/%d", {INT_MAX, -1}, nullptr},
      {U"%{2147483648}%p1%m%d", {-1}, nullptr},
      {U"%p1%{0}%p2%-%/%d", {kMin, 1}, nullptr},
      // Flags before the operator, variables, and branches.
      {U"%p1%p2%:-5/%d", {kMin, -1}, nullptr},
      {U"%p1%Pa%p2%Pb%ga%gb%/%d", {kMin, -1}, nullptr},
      {U"%?%p3%t%p1%p2%/%d%e-%;", {kMin, -1, 0}, U"-"},
      {U"%?%p3%t%p1%p2%/%d%e-%;", {kMin, -1, 1}, nullptr},
      {U"%?%p3%t-%e%p1%p2%m%d%;", {kMin, -1, 0}, nullptr},
      {U"%?%p3%t%?%p1%t%e%;%p1%p2%/%d%;", {kMin, -1, 0}, U""},
      // A string parameter's length is no number it could be.
      {U"%p1%l%p2%/%d%p1%s", {kMin, 3}, U"0"},
      {U"%p1%d%p2%d%/%d", {kMin, -1}, U"-2147483648-10"},
      // Without a %p the parameters start on the stack, the first on top.
      {U"%m%d", {-1, kMin}, nullptr},
      {U"%/%d,%d", {-1, kMin}, nullptr},
      {U"%/%d,%d", {1, 2}, U"2,0"},
      {U"%d%/%d", {5, kMin}, U"50"},
      // A string length from an empty stack would write over the description.
      {U"%p1%d%l", {1}, nullptr, "(%s or %l) from an empty stack"},
      {U"%l%p1%d", {1}, nullptr, "(%s or %l) from an empty stack"},
      {U"%p1%d%?%l%t%;", {1}, nullptr, "(%s or %l) from an empty stack"},
      {U"%p1%p2%l%l%d", {1, 2}, U"0"},
      {U"%p%p1%s%p2%d", {1, 2}, nullptr, "(%s or %l) from an empty stack"},
      {U"%p%p1%d", {1}, U"p11"},
      {U"%p1%l%d%p1%s", {1}, U"0"},
      {U"%i%i%p1%p2%/%d", {INT_MAX - 1, -2}, U"-2147483647"},
      {U"%i%p1%p2%/%d", {INT64_MAX, -2}, U"0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(base::toUtf8(c.cap));
    const Expander e = *getCapability(t, tParm(c.cap));
    if (c.want != nullptr) {
      EXPECT_EQ(e(c.params), c.want);
      continue;
    }
    try {
      (void)e(c.params);
      ADD_FAILURE() << "expanded";
    } catch (const base::ErrorCall& err) {
      EXPECT_EQ(std::string(err.what()).rfind("tParm: \"", 0), 0u) << err.what();
      EXPECT_NE(std::string(err.what()).find(c.message), std::string::npos) << err.what();
    }
  }
}

TEST(StrHasPadding, DollarThenLessThan) {
  struct Case {
    const char32_t* s;
    bool want;
  };
  for (const Case& c : std::vector<Case>{
           {U"$$<5>", true}, {U"$5<", false}, {U"", false}, {U"\x1b[H$<1>", true}, {U"$", false}, {U"<$", false}})
    EXPECT_EQ(strHasPadding(c.s), c.want) << base::toUtf8(c.s);
}

TEST(TermOutputAppend, OrderAndMonoidLaws) {
  const TermOutput a = termText(U"a"), b = termText(U"b");
  EXPECT_EQ(items(termAppend(a, b)), "ab");
  EXPECT_EQ(items(base::mconcat(std::vector<TermOutput>{a, b, a})), "aba");
  EXPECT_EQ(items(base::sconcat(std::vector<TermOutput>{b, a})), "ba");
  EXPECT_EQ(items(base::mappend(base::mempty<TermOutput>(), a)), "a");
  EXPECT_EQ(items(base::stimes(3, termAppend(a, b))), "ababab");
  EXPECT_THROW((void)base::stimes(0, a), base::ErrorCall);
  EXPECT_EQ(termAppend(TermString(U"x"), TermString(U"y")), U"xy");
}

TEST(TermOutputAppend, MillionItemsFlattenAndFreeWithoutRecursion) {
  TermOutput o;
  const TermOutput x = termText(U"x");
  for (int i = 0; i < 1000000; ++i) o = termAppend(o, x);
  EXPECT_EQ(o.items().size(), 1000000u);
  TermOutput r;
  for (int i = 0; i < 200000; ++i) r = termAppend(x, r);
  std::ostringstream out;
  hRunTermOutput(out, term(U"tc-lf"), r);
  EXPECT_EQ(out.str(), std::string(200000, 'x'));
}

// Appending to a value extends the sequence it shares with earlier values: none of them may see
// the items appended after its own, wherever the append falls among the blocks it is kept in.
// Returns the number of values holding other items than their own.
int earlierValueFaults() {
  int faults = 0;
  auto expect = [&faults](const TermOutput& o, const std::string& want) { faults += items(o) != want; };
  std::vector<TermOutput> prefixes{TermOutput()};
  std::string want;
  for (int i = 0; i < 600; ++i) {
    const char32_t c = U'a' + i % 26;
    prefixes.push_back(termAppend(prefixes.back(), termText(TermString(1, c))));
    want.push_back(static_cast<char>(c));
  }
  for (std::size_t k = 0; k < prefixes.size(); ++k) expect(prefixes[k], want.substr(0, k));
  // Appends to a value others have appended to already: each result has its own last item.
  const TermOutput& base = prefixes[300];
  const TermOutput x = termAppend(base, termText(U"X")), y = termAppend(base, termText(U"Y"));
  const TermOutput xz = termAppend(x, termText(U"Z"));
  expect(x, want.substr(0, 300) + "X");
  expect(y, want.substr(0, 300) + "Y");
  expect(xz, want.substr(0, 300) + "XZ");
  expect(prefixes[301], want.substr(0, 301));
  // Branches from the last value, one of which extends its block in place.
  const TermOutput& last = prefixes.back();
  const TermOutput p = termAppend(last, termText(U"P")), q = termAppend(last, termText(U"Q"));
  expect(termAppend(p, termText(U"R")), want + "PR");
  expect(termAppend(q, termText(U"S")), want + "QS");
  expect(last, want);
  return faults;
}

// Appends claim their place in a block without atomics while the process has a single thread,
// and with them once another has started: both ways, in a fresh process and then here.
TEST(TermOutputAppendDeathTest, EveryEarlierValueKeepsItsOwnItemsBeforeAnyOtherThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!__libc_single_threaded) std::exit(100);
        std::exit(earlierValueFaults());
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TermOutputAppend, EveryEarlierValueKeepsItsOwnItemsOnceSeveralThreadsRun) {
  std::thread([] {}).join();
  ASSERT_FALSE(__libc_single_threaded);
  EXPECT_EQ(earlierValueFaults(), 0);
}

// A sequence appended to one that holds it, itself or through another, must neither lose items
// nor hold itself alive (the leak checker would report it).
TEST(TermOutputAppend, SequencesHoldingEachOther) {
  const TermOutput a = termAppend(termText(U"a"), termText(U"b"));
  struct Case {
    const char* name;
    TermOutput o;
    std::string want;
  };
  const TermOutput front = termAppend(termText(U"<"), a);
  const TermOutput twice = termAppend(a, a);
  const Case cases[] = {
      {"itself", twice, "abab"},
      {"itself again", termAppend(twice, twice), "abababab"},
      {"a sequence holding it", termAppend(a, front), "ab<ab"},
      {"after it in the other order", termAppend(front, a), "<abab"},
      {"repeated", base::stimes(5, a), "ababababab"},
      {"folded", base::mconcat(std::vector<TermOutput>{a, front, a, twice}), "ab<abababab"},
  };
  for (const Case& c : cases) EXPECT_EQ(items(c.o), c.want) << c.name;
  EXPECT_EQ(items(a), "ab");
}

// Threads appending to the same values at once: one of them extends each, the others start
// sequences of their own, and every result holds exactly its own items.
TEST(TermOutputAppend, ThreadsAppendingToTheSameValues) {
  constexpr int kThreads = 4, kValues = 2000;
  std::vector<TermOutput> shared;
  for (int i = 0; i < kValues; ++i) {
    TermOutput o = termAppend(termText(U"a"), termText(U"b"));
    for (int k = 0; k < i % 7; ++k) o = termAppend(o, termText(U"b"));
    shared.push_back(o);
  }
  std::vector<std::vector<TermOutput>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&shared, &results, t] {
      const TermOutput mine = termText(TermString(1, U'0' + t));
      for (const TermOutput& o : shared) results[t].push_back(termAppend(termAppend(o, mine), mine));
    });
  }
  for (auto& th : threads) th.join();
  for (int i = 0; i < kValues; ++i) {
    const std::string before = "a" + std::string(1 + i % 7, 'b');
    ASSERT_EQ(items(shared[i]), before) << i;
    for (int t = 0; t < kThreads; ++t)
      ASSERT_EQ(items(results[t][i]), before + std::string(2, static_cast<char>('0' + t))) << i << " " << t;
  }
}

TEST(TiGetOutput1, PaddingRefusedAsTextOnly) {
  const Terminal t = term(U"tc-full");
  EXPECT_EQ(getCapability(t, tiGetOutput1<TermString>(U"khome")), std::nullopt);
  const auto o = getCapability(t, tiGetOutput1<TermOutput>(U"khome"));
  ASSERT_TRUE(o);
  EXPECT_EQ(items(*o), "{1:\x1bOH$<2>}");
  // One parameter at a time, in the order given.
  const auto cup = getCapability(t, tiGetOutput1<std::function<std::function<TermString(int)>(int)>>(U"cup"));
  ASSERT_TRUE(cup);
  EXPECT_EQ((*cup)(3)(7), U"\x1b[4;8H");
  EXPECT_EQ(getCapability(t, tiGetOutput1<TermString>(U"nosuch")), std::nullopt);
  const auto clear = getCapability(t, tiGetOutput(U"clear"));
  ASSERT_TRUE(clear);
  EXPECT_EQ(items((*clear)({}, 24)), "{24:\x1b[H\x1b[2J$<1>}");
}

TEST(HRunTermOutput, WritesDirectlyOrThroughTheLibrary) {
  const Terminal t = term(U"tc-full");
  struct Case {
    const char* name;
    TermOutput o;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"nothing", TermOutput(), ""},
      {"text", termAppend(termText(U"a"), termText(U"b\u00e9")), "ab\xc3\xa9"},
      {"unpadded command, any count", TermOutput::item(TOCmd{std::int64_t{1} << 40, U"\x1b[K"}), "\x1b[K"},
      // The library drops the delay markup (no baud rate, so no pad characters).
      {"padded command", TermOutput::item(TOCmd{1, U"\x1b[H$<1>x"}), "\x1b[Hx"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    hRunTermOutput(out, t, c.o);
    EXPECT_EQ(out.str(), c.want) << c.name;
  }
  std::ostringstream out;
  EXPECT_THROW(hRunTermOutput(out, t, TermOutput::item(TOCmd{std::int64_t{1} << 40, U"$<1>"})), base::ErrorCall);
}

// Records what reached it and where it was flushed.
class FlushRecorder : public std::streambuf {
 public:
  std::string bytes;
  std::vector<std::size_t> flushes;

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) bytes.push_back(static_cast<char>(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    bytes.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int sync() override {
    flushes.push_back(bytes.size());
    return 0;
  }
};

TEST(HRunTermOutput, FlushesEachEmittedCharacterOnlyWhereTheLibraryMaySleep) {
  const TermOutput o = base::mconcat(std::vector<TermOutput>{termText(U"a"), TermOutput::item(TOCmd{1, U"\x1b[H$<1>x"}),
                                                             termText(U"b"), TermOutput::item(TOCmd{1, U"c$<1>"})});
  struct Case {
    const char32_t* terminal;
    std::vector<std::size_t> flushes;
  };
  const Case cases[] = {
      // A pad character: padding never sleeps, the run leaves in one piece.
      {U"tc-full", {7}},
      // None: each character the library emits leaves before any delay that follows it.
      {U"tc-npc", {2, 3, 4, 5, 7, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(base::toUtf8(c.terminal));
    FlushRecorder rec;
    std::ostream out(&rec);
    hRunTermOutput(out, term(c.terminal), o);
    EXPECT_EQ(rec.bytes, "a\x1b[Hxbc");
    EXPECT_EQ(rec.flushes, c.flushes);
  }
}

TEST(HRunTermOutput, AFailingHandleRaisesAndRestoresTheTerminal) {
  const Terminal t = term(U"tc-full");
  const void* before = detail::currentTerminal();
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  EXPECT_THROW(hRunTermOutput(out, t, TermOutput::item(TOCmd{1, U"a$<1>"})), base::IOError);
  EXPECT_THROW(hRunTermOutput(out, t, termText(U"a")), base::IOError);
  EXPECT_EQ(detail::currentTerminal(), before);
}

}  // namespace

namespace {

// The current terminal is process-wide: each lookup holds the lock from switch to restore, so
// threads on different terminals each read their own.
TEST(GetCapability, ThreadsOnDifferentTerminalsReadTheirOwn) {
  const termcraft::Terminal full = termcraft_test::term(U"tc-full"), old = termcraft_test::term(U"tc-old");
  auto worker = [](const termcraft::Terminal& t, std::optional<int> wantCols, int& wrong) {
    const auto cap = termcraft::alt(termcraft::tiGetNum(U"cols"), termcraft::pure(-1));
    for (int i = 0; i < 2000; ++i)
      if (termcraft::getCapability(t, cap) != wantCols.value_or(-1)) ++wrong;
  };
  int wrongA = 0, wrongB = 0;
  std::thread a(worker, std::cref(full), 80, std::ref(wrongA));
  std::thread b(worker, std::cref(old), std::nullopt, std::ref(wrongB));
  a.join();
  b.join();
  EXPECT_EQ(wrongA, 0);
  EXPECT_EQ(wrongB, 0);
}

}  // namespace

namespace {

template <class A>
std::string termcraftOutcome(const std::function<A()>& f) {
  try {
    const A a = f();
    if constexpr (std::is_same_v<A, std::optional<std::string>>)
      return a ? "just " + *a : "nothing";
    else if constexpr (std::is_same_v<A, std::string>)
      return a;
    else
      return a ? "just " + std::to_string(*a) : "nothing";
  } catch (const base::Exception& e) {
    return std::string("raised: ") + e.what();
  }
}

std::optional<std::string> utf8Of(const std::optional<TermString>& s) {
  if (!s) return std::nullopt;
  return base::toUtf8(*s);
}

}  // namespace

// Each UTF-8 form gives what its code-point form gives for the same text decoded, in UTF-8.
TEST(Utf8Forms, SameAsTheCodePointForms) {
  termcraft_test::useFixtures();
  const Terminal t = setupTerm("tc-full");
  const std::string names[] = {"cols", "lines", "am",     "xenl",      "bel",  "cup",
                               "sgr",  "khome", "nosuch", "h\xc3\xa9", "\xff", ""};
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    const TermString u = base::fromUtf8(n);
    EXPECT_EQ(getCapability(t, tiGetNum(n)), getCapability(t, tiGetNum(u)));
    EXPECT_EQ(getCapability(t, tiGetFlag(n)), getCapability(t, tiGetFlag(u)));
    EXPECT_EQ(getCapability(t, tiGuardFlag(n)).has_value(), getCapability(t, tiGuardFlag(u)).has_value());
    EXPECT_EQ(getCapability(t, tiGetStr(n)), utf8Of(getCapability(t, tiGetStr(u))));
    EXPECT_EQ(getCapability(t, tiGetOutput1<std::string>(n)), utf8Of(getCapability(t, tiGetOutput1<TermString>(u))));
    const auto out8 = getCapability(t, tiGetOutput(n)), out32 = getCapability(t, tiGetOutput(u));
    ASSERT_EQ(out8.has_value(), out32.has_value());
    if (out8) {
      EXPECT_EQ(termcraft_test::items((*out8)({3, 4}, 2)), termcraft_test::items((*out32)({3, 4}, 2)));
    }
  }
  struct ParmCase {
    std::string cap;
    std::vector<std::int64_t> params;
  };
  const ParmCase parms[] = {
      {"\x1b[%i%p1%d;%p2%dH", {4, 9}}, {"h\xc3\xa9 %p1%d \xe2\x82\xac", {-7}}, {"bad \xff\xc3( %p1%c", {0x41}},
      {"%p1%s|%p2%d", {1, 2}},         {"%p1%p2%/%d", {INT_MIN, -1}},          {"$<5>%p1%d", {1}},
  };
  for (const auto& c : parms) {
    SCOPED_TRACE(c.cap);
    const Utf8Expander e8 = *getCapability(t, tParm(c.cap));
    const Expander e32 = *getCapability(t, tParm(base::fromUtf8(c.cap)));
    EXPECT_EQ(termcraftOutcome<std::string>([&] { return e8(c.params); }),
              termcraftOutcome<std::string>([&] { return base::toUtf8(e32(c.params)); }));
    EXPECT_EQ(strHasPadding(c.cap), strHasPadding(base::fromUtf8(c.cap)));
  }
  EXPECT_EQ(
      termcraftOutcome<std::optional<int>>([] { return getCapability(setupTerm("no\xc3\xa9"), tiGetNum("cols")); }),
      termcraftOutcome<std::optional<int>>([] { return getCapability(setupTerm(U"no\u00e9"), tiGetNum(U"cols")); }));
  EXPECT_EQ(termcraft_test::items(termText("h\xc3\xa9\xff")), termcraft_test::items(termText(U"h\u00e9\uFFFD")));
  // The capability tables at UTF-8 text.
  static_assert(TermStr<std::string>);
  EXPECT_EQ(getCapability(t, cursorAddress<std::string>()).value()(Point{2, 5}),
            base::toUtf8(getCapability(t, cursorAddress<TermString>()).value()(Point{2, 5})));
  EXPECT_EQ(getCapability(t, moveUp<std::string>()).value()(3),
            base::toUtf8(getCapability(t, moveUp<TermString>()).value()(3)));
  EXPECT_EQ(getCapability(t, setForegroundColor<std::string>()).value()(Color::Red),
            base::toUtf8(getCapability(t, setForegroundColor<TermString>()).value()(Color::Red)));
  EXPECT_EQ(getCapability(t, withForegroundColor<std::string>()).value()(Color::Red, "h\xc3\xa9"),
            base::toUtf8(getCapability(t, withForegroundColor<TermString>()).value()(Color::Red, U"h\u00e9")));
  EXPECT_EQ(getCapability(t, tiGetStr("cup")), "\x1b[%i%p1%d;%p2%dH");
}
