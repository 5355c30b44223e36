// How outputs are built and run: what each allocates, and items of every shape kept as given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "support.hpp"
#include "termcraft/termcraft.hpp"

#if defined(__SANITIZE_THREAD__)
#define TERMCRAFT_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TERMCRAFT_TEST_TSAN 1
#endif
#endif
#ifdef TERMCRAFT_TEST_TSAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {
thread_local std::size_t tlAllocations = 0;
}  // namespace

// Counted on the calling thread; the rest of the program allocates as before. ThreadSanitizer
// keeps operator new to itself, and tells of each allocation instead.
#ifdef TERMCRAFT_TEST_TSAN
namespace {
void countAllocation(const volatile void*, std::size_t) { ++tlAllocations; }
[[maybe_unused]] const int kHooked = __sanitizer_install_malloc_and_free_hooks(countAllocation, nullptr);
}  // namespace
#else
void* operator new(std::size_t n) {
  ++tlAllocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

using namespace termcraft;
using termcraft_test::term;

template <class F>
std::size_t allocationsOf(F&& f) {
  const std::size_t before = tlAllocations;
  f();
  return tlAllocations - before;
}

/// Takes every byte, allocating nothing.
class Sink : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) ++bytes;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
};

constexpr int kItems = 20000;

// Short items are copied into the blocks of the sequence: a loop of appends allocates for its
// blocks, not for each item (a UTF-8 text needs no copy of its own, a command none beyond the
// text it was given).
TEST(TermOutputBuild, ShortItemsAreNotAllocatedOneByOne) {
  std::vector<std::string> texts;
  std::vector<TermString> commands;
  for (int i = 0; i < kItems; ++i) {
    texts.push_back("item " + std::to_string(i) + ": some text");
    commands.push_back(U"\x1b[" + base::fromUtf8(std::to_string(i % 50)) + U";8H$<2>");
  }
  TermOutput o;
  const std::size_t n = allocationsOf([&] {
    for (int i = 0; i < kItems; ++i) {
      o = termAppend(o, termText(texts[i]));
      o = termAppend(o, TermOutput::item(TOCmd{1, std::move(commands[i])}));
    }
  });
  EXPECT_LT(n, static_cast<std::size_t>(kItems) / 16);
  const auto all = o.items();
  ASSERT_EQ(all.size(), 2u * kItems);
  EXPECT_EQ(all[2 * 77], TermOutputType(TOStr{U"item 77: some text"}));
  EXPECT_EQ(all[2 * 77 + 1], TermOutputType(TOCmd{1, U"\x1b[27;8H$<2>"}));
}

// A run allocates nothing: neither for the items nor for its buffer, so that it never makes the
// allocator gather what earlier outputs freed.
TEST(HRunTermOutput, RunsWithoutAllocating) {
  TermOutput o;
  for (int i = 0; i < kItems; ++i) {
    o = termAppend(o, termText("text " + std::to_string(i)));
    // Padded now and then: where the library sleeps for padding, each delay is slept.
    o = termAppend(o, TermOutput::item(TOCmd{1, i % 200 == 0 ? U"\x1b[H$<1>x" : U"\x1b[K"}));
  }
  // A nested sequence, and one held in a value of its own.
  o = termAppend(termAppend(termText(U"<"), o), termAppend(o, termText(U">")));
  for (const char32_t* name : {U"tc-full", U"tc-npc"}) {
    SCOPED_TRACE(base::toUtf8(name));
    const Terminal t = term(name);
    Sink sink;
    std::ostream out(&sink);
    EXPECT_EQ(allocationsOf([&] { hRunTermOutput(out, t, o); }), 0u);
    EXPECT_GT(sink.bytes, 0u);
  }
}

std::string runAlone(const Terminal& t, const TermOutput& o) {
  std::ostringstream out;
  hRunTermOutput(out, t, o);
  return out.str();
}

// Items of every length and kind, appended in turn, in front and nested: each value keeps its
// items exactly, and runs to what its items run to one by one.
TEST(TermOutputAppend, ItemsOfEveryShapeKeptAsGiven) {
  const Terminal t = term(U"tc-full");
  std::vector<TermOutputType> shapes;
  for (std::size_t n : {0, 1, 7, 8, 46, 47, 48, 255, 256, 257, 1000})
    shapes.push_back(TOStr{TermString(n, static_cast<char32_t>(U'a' + n % 26))});
  shapes.push_back(TOStr{U"gr\u00fc\u00df \U0001F600 " + TermString(1, char32_t{0xD800})});
  shapes.push_back(TOStr{TermString(300, U'\u00e9')});
  shapes.push_back(TOCmd{std::int64_t{1} << 40, U"\x1b[K"});
  shapes.push_back(TOCmd{3, U"\x1b[H$<1>x"});
  shapes.push_back(TOCmd{1, U"$$<5>y"});
  shapes.push_back(TOCmd{1, TermString(299, U'z') + U"$<1>"});
  shapes.push_back(TOStr{TermString(U"a\0b", 3)});
  struct Case {
    const char* name;
    TermOutput value;
    std::vector<TermOutputType> want;
  };
  std::vector<Case> cases;
  {
    // Appended one by one, often enough to cross many blocks of entries of every size, from both
    // forms of the text.
    Case c{"appended", {}, {}};
    std::vector<TermOutput> prefixes;
    for (int round = 0; round < 40; ++round) {
      for (const auto& it : shapes) {
        const auto* s = std::get_if<TOStr>(&it);
        const bool utf8 = s != nullptr && round % 2 == 1 && base::fromUtf8(base::toUtf8(s->text)) == s->text;
        c.value = termAppend(c.value, utf8 ? termText(base::toUtf8(s->text)) : TermOutput::item(it));
        c.want.push_back(it);
      }
      prefixes.push_back(c.value);
    }
    for (std::size_t k = 0; k < prefixes.size(); ++k)
      ASSERT_EQ(prefixes[k].items().size(), (k + 1) * shapes.size()) << k;
    cases.push_back(c);
  }
  {
    Case c{"in front", {}, {}};
    for (const auto& it : shapes) {
      c.value = termAppend(TermOutput::item(it), c.value);
      c.want.insert(c.want.begin(), it);
    }
    cases.push_back(c);
  }
  {
    Case c{"nested", {}, {}};
    for (const auto& it : shapes) {
      const TermOutput one = TermOutput::item(it);
      c.value = termAppend(termAppend(one, c.value), one);
      c.want.insert(c.want.begin(), it);
      c.want.push_back(it);
    }
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.items(), c.want);
    std::string want;
    for (const auto& it : c.want) want += runAlone(t, TermOutput::item(it));
    EXPECT_EQ(runAlone(t, c.value), want);
  }
  // Each alone: held in the value, or shared when long.
  for (const auto& it : shapes) EXPECT_EQ(TermOutput::item(it).items(), std::vector<TermOutputType>{it});
}

constexpr std::size_t OutAsciiMax = termcraft::detail::OutAscii::kMax;

// The UTF-8 form keeps short ASCII as it comes and decodes the rest: the same items either way.
TEST(TermText, Utf8FormGivesTheDecodedItem) {
  for (const std::string& s :
       {std::string(), std::string("a"), std::string(47, 'x'), std::string(48, 'y'), std::string("caf\xc3\xa9"),
        std::string("\xff\x80 bad"), std::string(46, 'q') + "\x80", std::string("nul\0in", 6)}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(termText(s).items(), std::vector<TermOutputType>{TOStr{base::fromUtf8(s)}});
  }
  // ASCII is read a word at a time: every length around the limit, and a byte with its high bit
  // set at every offset of each.
  for (std::size_t n = 0; n <= OutAsciiMax + 1; ++n) {
    std::string s;
    for (std::size_t k = 0; k < n; ++k) s.push_back(static_cast<char>('a' + k % 26));
    ASSERT_EQ(termText(s).items(), std::vector<TermOutputType>{TOStr{base::fromUtf8(s)}}) << n;
    for (std::size_t at = 0; at < n; ++at) {
      std::string t = s;
      t[at] = '\xe9';
      ASSERT_EQ(termText(t).items(), std::vector<TermOutputType>{TOStr{base::fromUtf8(t)}}) << n << " " << at;
    }
  }
}

}  // namespace
