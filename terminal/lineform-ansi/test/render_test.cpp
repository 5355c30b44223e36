/*
 * Feeds hand-made layout streams to the strict, lazy and stream-writing renderers and compares the
 * exact bytes, escape sequences included. Tables of elements are turned into streams by one
 * builder and rendered through three small wrappers, so one expected string serves all three.
 * Broken streams are checked separately, because the renderers differ in when they raise and in
 * what stays readable. A second, generated kind of stream produces its elements on demand and
 * counts them, which lets the last tests observe stack use and laziness.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "base/exception.hpp"
#include "lineform-ansi/render/terminal/internal.hpp"
#include "lineform/combinators.hpp"
#include "lineform/render/util/panic.hpp"

namespace {

using namespace lineform_ansi;
using lineform::SimpleDocStream;
using Stream = SimpleDocStream<AnsiStyle>;

// One element of a hand-made stream.
struct Push {
  AnsiStyle s;
};
struct Pop {};
struct Line {
  std::int64_t i;
};
struct Fail {};
using El = std::variant<std::string, char32_t, Line, Push, Pop, Fail>;

// Folds the list from its end, since each node is built around the stream that follows it. A Fail
// takes no tail, so it drops whatever was listed after it.
Stream build(const std::vector<El>& els) {
  Stream s = lineform::SEmpty<AnsiStyle>();
  for (auto it = els.rbegin(); it != els.rend(); ++it) {
    if (auto* t = std::get_if<std::string>(&*it))
      s = lineform::SText<AnsiStyle>(static_cast<std::int64_t>(t->size()), base::Text(*t), s);
    else if (auto* c = std::get_if<char32_t>(&*it))
      s = lineform::SChar<AnsiStyle>(*c, s);
    else if (auto* l = std::get_if<Line>(&*it))
      s = lineform::SLine<AnsiStyle>(l->i, s);
    else if (auto* p = std::get_if<Push>(&*it))
      s = lineform::SAnnPush<AnsiStyle>(p->s, s);
    else if (std::holds_alternative<Pop>(*it))
      s = lineform::SAnnPop<AnsiStyle>(s);
    else
      s = lineform::SFail<AnsiStyle>();
  }
  return s;
}

std::string strict(const Stream& s) { return std::string(renderStrict(s).utf8()); }
std::string lazy(const Stream& s) { return std::string(renderLazy(s).toStrict().utf8()); }
std::string io(const Stream& s) {
  std::ostringstream o;
  renderIO(o, s);
  return o.str();
}

const AnsiStyle kRed = color(Color::Red);

TEST(Render, AllThreeRenderersAgree) {
  struct Case {
    const char* name;
    std::vector<El> els;
    std::string want;
  };
  // A push writes the whole combined style starting from reset, and a pop writes the enclosing
  // style again. Red then bold gives 0;91 and 0;91;1, and the pops give 0;91 and 0. Indentation
  // below zero adds no spaces after the newline.
  const std::vector<Case> cases = {
      {"empty stream", {}, ""},
      {"no annotations, no escapes",
       {std::string("ab"), U'\u00e9', Line{0}, std::string("c"), Line{3}, std::string("d")},
       "ab\xc3\xa9\nc\n   d"},
      {"empty texts", {std::string(), std::string("a"), std::string()}, "a"},
      {"negative indentation", {Line{-2}, std::string("x")}, "\nx"},
      {"long indentation", {Line{150}}, "\n" + std::string(150, ' ')},
      {"one region", {Push{kRed}, std::string("a"), Pop{}}, "\x1b[0;91ma\x1b[0m"},
      {"enclosing colour stays in force",
       {Push{kRed}, Push{bold}, std::string("b"), Pop{}, Pop{}},
       "\x1b[0;91m\x1b[0;91;1mb\x1b[0;91m\x1b[0m"},
      {"inner colour wins",
       {Push{kRed}, Push{colorDull(Color::Blue)}, Pop{}, Pop{}},
       "\x1b[0;91m\x1b[0;34m\x1b[0;91m\x1b[0m"},
      {"three levels",
       {Push{kRed}, Push{bold}, Push{underlined}, Pop{}, Pop{}, Pop{}},
       "\x1b[0;91m\x1b[0;91;1m\x1b[0;91;1;4m\x1b[0;91;1m\x1b[0;91m\x1b[0m"},
      {"empty annotation still writes a reset", {Push{base::mempty<AnsiStyle>()}, Pop{}}, "\x1b[0m\x1b[0m"},
      {"output larger than any buffer",
       {Push{kRed}, std::string(3000000, 'x'), U'\u00e9', Pop{}, std::string(70000, 'y')},
       "\x1b[0;91m" + std::string(3000000, 'x') + "\xc3\xa9\x1b[0m" + std::string(70000, 'y')},
  };
  for (const Case& c : cases) {
    const Stream s = build(c.els);
    EXPECT_EQ(strict(s), c.want) << c.name;
    // Compares the two texts' own lengths, which the byte comparisons through utf8() would not
    // cover.
    EXPECT_EQ(renderStrict(s).length(), renderLazy(s).toStrict().length()) << c.name;
    EXPECT_EQ(lazy(s), c.want) << c.name;
    EXPECT_EQ(io(s), c.want) << c.name;
  }
}

// What each renderer yields, or raises, on a broken stream; renderIO keeps what came before.
TEST(Render, BrokenStreams) {
  const std::string uncaught{lineform::render::util::panic::panicUncaughtFailMessage()};
  const std::string peeked{lineform::render::util::panic::panicPeekedEmptyMessage()};
  // Compared to the letter, "theend" included. The count is 2 for one open region because the
  // empty style at the bottom of the stack is counted too.
  const std::string leftover =
      "There are 2 styles left at theend of rendering (there should be only 1). Please report this as a bug.";
  struct Case {
    const char* name;
    std::vector<El> els;
    std::string before;  // written, or readable, before the failure
    std::string ioError;
    std::string textError;  // empty: the text renderers do not raise
  };
  const std::vector<Case> cases = {
      {"fail after text", {std::string("ab"), Fail{}}, "ab", uncaught, uncaught},
      {"pop without push",
       {std::string("x"), Push{bold}, Pop{}, Pop{}, std::string("y")},
       "x\x1b[0;1m\x1b[0m",
       peeked,
       peeked},
      {"one push left open", {Push{kRed}, std::string("a")}, "\x1b[0;91ma", leftover, ""},
  };
  for (const Case& c : cases) {
    const Stream s = build(c.els);
    std::ostringstream o;
    // Returning normally counts as a failure, since each of these streams must make renderIO
    // raise, even the one that merely leaves a region open.
    try {
      renderIO(o, s);
      ADD_FAILURE() << c.name;
    } catch (const base::ErrorCall& e) {
      EXPECT_EQ(e.what(), c.ioError) << c.name;
    }
    // Checked after the exception, so output produced before the failure must already have reached
    // the stream.
    EXPECT_EQ(o.str(), c.before) << c.name;

    // Stands outside the try block below, so creating the lazy text must succeed even when the
    // stream is broken further on.
    const base::LazyText t = renderLazy(s);
    // The text renderers do not check for leftover styles. With red left open they end normally
    // after "a" and write no closing reset.
    if (c.textError.empty()) {
      EXPECT_EQ(std::string(t.toStrict().utf8()), c.before) << c.name;
      EXPECT_EQ(strict(s), c.before) << c.name;
      continue;
    }
    // The chunks before the failure are readable; reading on raises.
    std::string read;
    try {
      // The head is appended before the tail is asked for, so when reading on raises, the string
      // still holds the chunks already delivered.
      for (base::LazyText::Chunks ch = t.toChunks(); !ch.isNil(); ch = ch.tail()) read += ch.head().utf8();
      ADD_FAILURE() << c.name;
    } catch (const base::ErrorCall& e) {
      EXPECT_EQ(e.what(), c.textError) << c.name;
    }
    EXPECT_EQ(read, c.before) << c.name;
    // The strict renderer has no partial result to hand over, so the exception is all the caller
    // gets.
    EXPECT_THROW((void)renderStrict(s), base::ErrorCall) << c.name;
  }
}

TEST(Render, ErrorTexts) {
  try {
    panicStylesLeftAtEnd(7);
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(
        e.what(),
        "There are 7 styles left at theend of rendering (there should be only 1). Please report this as a bug.");
  }
  try {
    panicStyleStackFullyConsumed();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(
        e.what(),
        "There is no empty style left at the end of rendering (but there should be). Please report this as a bug.");
  }
}

TEST(Render, StreamFailureKeepsWhatWasWritten) {
  std::ostringstream o;
  // With the default exception mask a bad stream does not throw by itself, so the IOError expected
  // below has to come from renderIO noticing the state.
  o.setstate(std::ios::badbit);
  EXPECT_THROW(renderIO(o, build({std::string("a")})), base::IOError);
}

// A stream of `depth` nested regions around one text, made on demand so that it is never held
// whole; `made` counts the elements produced.
Stream nested(std::int64_t depth, std::shared_ptr<std::int64_t> made) {
  // The two functions describe the stream as a countdown: pushes climbs to the requested depth,
  // emits the text, then hands over to pops, which descends to zero. Each tail is a closure that
  // calls back only when the renderer asks for it, so there is no recursion over the depth here.
  struct Gen {
    static lineform::detail::CellP pops(std::int64_t k, std::shared_ptr<std::int64_t> m) {
      // Counted when the cell is made, not when it is rendered. Depth 2 gives two pushes, one
      // text, two pops and the end, which is 6.
      ++*m;
      if (k == 0) return lineform::detail::sEmpty();
      return lineform::detail::sAnnPopLazy([k, m] { return pops(k - 1, m); });
    }
    static lineform::detail::CellP pushes(std::int64_t k, std::int64_t depth, std::shared_ptr<std::int64_t> m) {
      ++*m;
      if (k == depth) return lineform::detail::sTextLazy(1, base::Text("x"), [depth, m] { return pops(depth, m); });
      // Alternates so that neighbouring levels differ: level 0 is green and level 1 adds bold.
      // From there on the combined style stays green and bold.
      const AnsiStyle st = k % 2 == 0 ? color(Color::Green) : bold;
      return lineform::detail::sAnnPushLazy(lineform::detail::eraseAnn(st),
                                            [k, depth, m] { return pushes(k + 1, depth, m); });
    }
  };
  return Stream(Gen::pushes(0, depth, std::move(made)));
}

// A renderer that recursed once per region would need a million frames here, so the style stack
// has to live outside the call stack.
TEST(Render, MillionNestedRegionsInBoundedStack) {
  const std::int64_t depth = 1000000;
  auto made = std::make_shared<std::int64_t>(0);
  std::ostringstream o;
  renderIO(o, nested(depth, made));
  // One text and one end besides the pushes and pops. An exact match also shows that no cell was
  // produced twice.
  EXPECT_EQ(*made, 2 * depth + 2);
  const std::string out = o.str();
  // The first 16 bytes are the 7-byte escape for green and the 9-byte escape for green with bold.
  EXPECT_EQ(out.substr(0, 16), "\x1b[0;92m\x1b[0;92;1m");
  EXPECT_EQ(out.substr(out.size() - 4), "\x1b[0m");
}

TEST(Render, LazyRendersOnlyWhatIsRead) {
  auto made = std::make_shared<std::int64_t>(0);
  const base::LazyText t = renderLazy(nested(100000, made));
  // A lazy text knows whether it is empty, so its first chunk is there from the start; the
  // rest waits for the reader.
  base::LazyText::Chunks ch = t.toChunks();
  ASSERT_FALSE(ch.isNil());
  EXPECT_GT(ch.head().lengthBytes(), 0u);
  const std::int64_t first = *made;
  // The full stream has 200002 elements, so a first chunk made from fewer than 10000 shows that
  // rendering stopped early.
  EXPECT_LT(first, 10000);
  // Asking for the tail is what renders the second chunk, so the counter must be saved before this
  // line.
  ASSERT_FALSE(ch.tail().isNil());
  EXPECT_GT(*made, first);
  // The second chunk may use about as many elements as the first and no more, so reading one chunk
  // ahead must not run through the rest.
  EXPECT_LT(*made, 2 * first + 10);
}

}  // namespace
