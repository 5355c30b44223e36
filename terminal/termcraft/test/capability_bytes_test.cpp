// Capability bytes past ASCII, from a description compiled for these tests alone: 8-bit controls
// (0x9B, the control sequence introducer of 8-bit terminals) and UTF-8 text, padded and not. As
// TermOutput they reach the handle unchanged; as text each byte that is no part of a character
// reads as the code point of its value.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rt/io_encoding.hpp"
#include "support.hpp"
#include "termcraft/termcraft.hpp"

extern char** environ;

namespace {

using namespace termcraft;

// t8-npc has no pad character: the library may sleep for padding, so what it emits is written
// byte by byte rather than gathered.
constexpr char kEntries[] = R"(t8|8-bit controls and UTF-8 text,
	cols#80, lines#24, pad=\0,
	cuu1=\233A$<2>, el=\233K, dsl=\E]0;\303\251\007$<1>, fsl=\E]0;\303\251\007,
	cup=\233%i%p1%d;%p2%dH, cuu=\233%p1%dA$<1>, hpa=\E=%p1%' '%+%c,
	sgr0=\233m, sgr=\2330%?%p1%t;7%;%?%p6%t;1%;m,
t8-npc|the same without a pad character,
	npc, use=t8,
)";

/// Runs a program to its end, for at most a minute; its exit status, or -1.
int runToEnd(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class EightBit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    termcraft_test::useFixtures();
    std::string dir = (std::filesystem::temp_directory_path() / "termcraft_bytes.XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    const std::string source = dir + "/t8.ti";
    std::ofstream(source) << kEntries;
    ASSERT_EQ(runToEnd({TERMCRAFT_TEST_TIC, "-x", "-o", dir, source}), 0);
    // Loaded from this folder alone; the other tests' database is current again afterwards,
    // whatever happens.
    struct Restore {
      ~Restore() { ::setenv("TERMINFO", TERMCRAFT_TEST_TERMINFO, 1); }
    } restore;
    ::setenv("TERMINFO", dir.c_str(), 1);
    padded_ = setupTerm(U"t8");
    sleeping_ = setupTerm(U"t8-npc");
  }
  static void TearDownTestSuite() {
    padded_.reset();
    sleeping_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  void SetUp() override { ASSERT_TRUE(padded_ && sleeping_); }

  static std::vector<const Terminal*> both() { return {&*padded_, &*sleeping_}; }

  static std::string dir_;
  static std::optional<Terminal> padded_, sleeping_;
};
std::string EightBit::dir_;
std::optional<Terminal> EightBit::padded_, EightBit::sleeping_;

std::string run(const Terminal& t, const TermOutput& o) {
  std::ostringstream out;
  hRunTermOutput(out, t, o);
  return out.str();
}

const TermString kUtf8Title = U"\x1b]0;\u00e9\x07";
const std::string kUtf8TitleBytes = "\x1b]0;\xc3\xa9\x07";

// Bytes are written in octal as the description writes them: "\233" is 0x9B.
struct CapabilityCase {
  const char32_t* name;
  std::string bytes;               // written as TermOutput
  TermString raw;                  // tiGetStr
  std::optional<TermString> text;  // as TermString, absent where padded
};
const CapabilityCase kCapabilities[] = {
    {U"cuu1", "\233A", U"\u009bA$<2>", std::nullopt},
    {U"el", "\233K", U"\u009bK", U"\u009bK"},
    {U"dsl", kUtf8TitleBytes, kUtf8Title + U"$<1>", std::nullopt},
    {U"fsl", kUtf8TitleBytes, kUtf8Title, kUtf8Title},
};

TEST_F(EightBit, CapabilitiesReachTheHandleAsTheirBytes) {
  for (const Terminal* t : both()) {
    for (const auto& c : kCapabilities) {
      SCOPED_TRACE(base::toUtf8(c.name));
      const auto o = getCapability(*t, tiGetOutput1<TermOutput>(c.name));
      ASSERT_TRUE(o);
      EXPECT_EQ(run(*t, *o), c.bytes);
      // Between texts, gathered with them or not.
      EXPECT_EQ(run(*t, termAppend(termText("<\xc3\xa9"), termAppend(*o, termText(">")))), "<\xc3\xa9" + c.bytes + ">");
    }
  }
}

TEST_F(EightBit, CapabilitiesAsTextReadEachStrayByteAsItsCodePoint) {
  if (rt::localeEncoding() != rt::utf8) GTEST_SKIP() << "the expected text is the UTF-8 locale's";
  const Terminal& t = *padded_;
  for (const auto& c : kCapabilities) {
    SCOPED_TRACE(base::toUtf8(c.name));
    const std::string name = base::toUtf8(c.name);
    EXPECT_EQ(getCapability(t, tiGetStr(c.name)), c.raw);
    EXPECT_EQ(getCapability(t, tiGetStr(name)), base::toUtf8(c.raw));
    EXPECT_EQ(getCapability(t, tiGetOutput1<TermString>(c.name)), c.text);
    const auto utf8 = getCapability(t, tiGetOutput1<std::string>(name));
    EXPECT_EQ(utf8.has_value(), c.text.has_value());
    if (utf8 && c.text) {
      EXPECT_EQ(*utf8, base::toUtf8(*c.text));
    }
  }
}

struct ParameterCase {
  const char32_t* name;
  std::vector<std::int64_t> params;
  std::string bytes;  // tiGetOutput
  TermString text;    // tParm of tiGetStr
};
const ParameterCase kParameters[] = {
    {U"cup", {3, 7}, "\2334;8H", U"\u009b4;8H"},
    {U"cuu", {5}, "\2335A", U"\u009b5A$<1>"},
    // %c of a value past 127: a byte the expansion makes.
    {U"hpa", {100}, "\x1b=\x84", U"\x1b=\u0084"},
    {U"hpa", {200}, "\x1b=\xe8", U"\x1b=\u00e8"},
};

TEST_F(EightBit, ExpansionsKeepTheirBytesAsOutputAndReadAsText) {
  const bool utf8 = rt::localeEncoding() == rt::utf8;
  for (const Terminal* t : both()) {
    for (const auto& c : kParameters) {
      SCOPED_TRACE(base::toUtf8(c.name) + " " + std::to_string(c.params[0]));
      const auto out = getCapability(*t, tiGetOutput(c.name));
      ASSERT_TRUE(out);
      EXPECT_EQ(run(*t, (*out)(c.params, 1)), c.bytes);
      if (!utf8) continue;
      const auto raw = getCapability(*t, tiGetStr(c.name));
      ASSERT_TRUE(raw);
      EXPECT_EQ((*getCapability(*t, tParm(*raw)))(c.params), c.text);
      EXPECT_EQ((*getCapability(*t, tParm(base::toUtf8(*raw))))(c.params), base::toUtf8(c.text));
    }
  }
  // The capability tables go the same two ways.
  const Terminal& t = *padded_;
  const Attributes bold{.boldAttr = true};
  EXPECT_EQ(run(t, (*getCapability(t, cursorAddress<TermOutput>()))(Point{3, 7})), "\2334;8H");
  EXPECT_EQ(run(t, (*getCapability(t, setAttributes<TermOutput>()))(bold)), "\2330;1m");
  EXPECT_EQ(run(t, (*getCapability(t, allAttributesOff<TermOutput>()))), "\233m");
  if (!utf8) return;
  EXPECT_EQ((*getCapability(t, cursorAddress<TermString>()))(Point{3, 7}), U"\u009b4;8H");
  EXPECT_EQ((*getCapability(t, cursorAddress<std::string>()))(Point{3, 7}), "\302\2334;8H");
  EXPECT_EQ((*getCapability(t, setAttributes<TermString>()))(bold), U"\u009b0;1m");
}

// A command made from text is written as the bytes of its characters, through the library or
// not: escaped bytes as themselves, the rest in UTF-8, and nothing refused.
TEST_F(EightBit, CommandsMadeFromTextRunAsTheirBytes) {
  if (rt::localeEncoding() != rt::utf8) GTEST_SKIP() << "the expected bytes are the UTF-8 locale's";
  const TermString escaped(1, char32_t{0xDC9B});
  const TermString lone(1, char32_t{0xD800});
  const struct {
    TermString text;
    std::string bytes;
  } cases[] = {
      {U"\u00e9\u20ac\U0001F600", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {escaped + U"A", "\233A"},
      {U"\u009bA", "\302\233A"},
      {lone + U"x", "\xef\xbf\xbdx"},
      {TermString(300, U'\u00e9'),
       [] {
         std::string s;
         for (int i = 0; i < 300; ++i) s += "\xc3\xa9";
         return s;
       }()},
  };
  for (const Terminal* t : both()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.bytes);
      EXPECT_EQ(run(*t, TermOutput::item(TOCmd{1, c.text})), c.bytes);
      EXPECT_EQ(run(*t, TermOutput::item(TOCmd{1, c.text + U"$<1>"})), c.bytes);
    }
  }
}

}  // namespace
