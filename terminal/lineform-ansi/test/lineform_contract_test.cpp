// What the renderer relies on of lineform: a change there that breaks the renderer fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/exception.hpp"
#include "lineform-ansi/lineform-ansi.hpp"
#include "lineform/combinators.hpp"
#include "lineform/render/util/panic.hpp"

namespace {

using namespace lineform_ansi;
using Doc = lineform::Doc<AnsiStyle>;

// Passes the byte count as the layout width, which equals the column count only for ASCII text, so
// the line-filling numbers below depend on ASCII words.
Doc txt(const char* s) { return lineform::Text<AnsiStyle>(static_cast<std::int64_t>(std::strlen(s)), base::Text(s)); }

TEST(LineformContract, DefaultPageWidthIsEightyColumnsFullRibbon) {
  const auto* w = std::get_if<lineform::AvailablePerLine>(&lineform::defaultPageWidth());
  // A null pointer has to end the test here, because the next lines dereference it.
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->width, 80);
  EXPECT_EQ(w->ribbonFraction, 1.0);
  EXPECT_EQ(lineform::defaultLayoutOptions().layoutPageWidth, lineform::defaultPageWidth());
}

TEST(LineformContract, AnnotationsBecomeNestedPushesAndPops) {
  const Doc d = lineform::annotate(color(Color::Red), txt("a") + lineform::annotate(bold, txt("b")) + txt("c"));
  std::string kinds;
  std::vector<AnsiStyle> pushed;
  // The loop has no condition of its own. It ends at SEmpty, or through the assertion on SFail, so
  // neither of them is advanced past.
  for (auto s = lineform::layoutPretty(lineform::defaultLayoutOptions(), d);; s.advance()) {
    const lineform::SKind k = s.kind();
    if (k == lineform::SKind::SEmpty) break;
    ASSERT_NE(k, lineform::SKind::SFail);
    if (k == lineform::SKind::SAnnPush) {
      kinds += '(';
      pushed.push_back(s.annotation());
    } else if (k == lineform::SKind::SAnnPop) {
      kinds += ')';
    } else {
      kinds += '.';
    }
  }
  // Read in order: push red, a, push bold, b, pop, c, pop. The pushed styles arrive as annotated,
  // bold without the red around it, so combining them is left to the renderer.
  EXPECT_EQ(kinds, "(.(.).)");
  EXPECT_EQ(pushed, (std::vector<AnsiStyle>{color(Color::Red), bold}));
}

TEST(LineformContract, PanicTexts) {
  EXPECT_EQ(lineform::render::util::panic::panicUncaughtFailMessage(),
            "\u00bbSFail\u00ab must not appear in a rendered \u00bbSimpleDocStream\u00ab. This is a bug in the layout "
            "algorithm! Please report this as a bug");
  EXPECT_EQ(lineform::render::util::panic::panicPeekedEmptyMessage(),
            "Peeked an empty style stack! Please report this as a bug.");
  EXPECT_THROW(lineform::panicUncaughtFail(), base::ErrorCall);
  EXPECT_THROW(lineform::panicPeekedEmpty(), base::ErrorCall);
}

TEST(LineformContract, HPutDocLaysOutAtEightyColumns) {
  // Sixteen words and fifteen spaces take 79 columns and a seventeenth would need 84, so 30 words
  // split into 16 and 14 with one newline. This also requires that escape sequences take no width.
  std::vector<Doc> words(30, lineform::annotate(bold, txt("word")));
  std::ostringstream o;
  hPutDoc(o, lineform::fillSep(words));
  const std::string out = o.str();
  // Two lines: 80 columns hold 16 words of four letters and their spaces.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  // The 14 bytes are 6 for the bold escape, 4 for the word and 4 for the reset.
  EXPECT_EQ(out.substr(0, 14), "\x1b[0;1mword\x1b[0m");
}

}  // namespace

// The module's other names reach the same declarations.
static_assert(std::is_same_v<lineform_ansi::render::terminal::AnsiStyle, lineform_ansi::AnsiStyle>);
// These checks run at compile time, so an alias that names a different type stops the build
// instead of failing a test.
static_assert(std::is_same_v<lineform_ansi::render::terminal::internal::Color, lineform_ansi::Color>);
static_assert(
    std::is_same_v<lineform_ansi::data::text::linecast::doc::render::terminal::internal::SGR, lineform_ansi::SGR>);
