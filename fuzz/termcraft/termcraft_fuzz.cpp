// Capability strings and their expansion: random strings expanded with extreme parameters on
// the fixture's descriptions, the fixture's own capabilities, and compiled descriptions mutated
// from the fixture's. The first byte picks which. Nothing may crash or trap; a refused expansion
// is a base::Exception. A random string without markup reaches the handle as its bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "rt/io_encoding.hpp"
#include "termcraft/termcraft.hpp"

namespace {

using namespace termcraft;

struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::vector<std::int64_t> params() {
    static constexpr std::int64_t kValues[] = {0,
                                               1,
                                               -1,
                                               2,
                                               -2,
                                               7,
                                               8,
                                               16,
                                               255,
                                               256,
                                               1000,
                                               INT_MIN,
                                               INT_MAX,
                                               INT_MIN + 1,
                                               1LL << 31,
                                               -(1LL << 31) - 1,
                                               (1LL << 32) - 1,
                                               LLONG_MIN,
                                               LLONG_MAX,
                                               1LL << 32,
                                               -1000000007};
    std::vector<std::int64_t> out(byte() % 12);
    for (auto& v : out) {
      const std::uint8_t b = byte();
      v = b < 0x80 ? kValues[b % std::size(kValues)] : static_cast<std::int8_t>(b);
    }
    return out;
  }
  std::string rest() {
    std::string s(reinterpret_cast<const char*>(p), n);
    n = 0;
    return s;
  }
};

// The private database's folder, removed at exit.
char databaseDir[] = "/tmp/termcraft_fuzz.XXXXXX";
void removeDatabase() {
  const std::string d = databaseDir;
  for (const char* name : {"fz-ansi", "fz-plain", "fz-input"}) ::unlink((d + "/f/" + name).c_str());
  ::rmdir((d + "/f").c_str());
  ::rmdir(d.c_str());
}

// A private database: the fixture's descriptions and a slot for a mutated one.
const std::string& database() {
  static const std::string dir = [] {
    if (!::mkdtemp(databaseDir)) std::abort();
    std::atexit(removeDatabase);
    const std::string d = databaseDir;
    ::mkdir((d + "/f").c_str(), 0755);
    for (const char* name : {"fz-ansi", "fz-plain"}) {
      const std::string from = std::string(FUZZ_TERMCRAFT_TERMINFO) + "/f/" + name, to = d + "/f/" + name;
      if (::symlink(from.c_str(), to.c_str()) != 0) std::abort();
    }
    ::setenv("TERMINFO", d.c_str(), 1);
    ::unsetenv("TERMINFO_DIRS");
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    return d;
  }();
  return dir;
}

const Terminal& fixture(std::uint8_t which) {
  static const Terminal ansi = (database(), setupTerm(U"fz-ansi"));
  static const Terminal plain = setupTerm(U"fz-plain");
  return which % 2 ? plain : ansi;
}

// The compiled fz-ansi with `strings` over the start of its string table: the structure stays
// the fixture's (the library's reader is not what is tried here), the capability strings are
// the input's.
std::string withStrings(const std::string& strings) {
  static const std::string compiled = [] {
    const std::string path = std::string(FUZZ_TERMCRAFT_TERMINFO) + "/f/fz-ansi";
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
  }();
  auto word = [](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(compiled[at]) |
                                    static_cast<unsigned char>(compiled[at + 1]) << 8);
  };
  // Header: magic, sizes of the names, flags, numbers, string offsets and string table.
  const std::size_t numberSize = word(0) == 01036 ? 4 : 2;
  std::size_t at = 12 + word(2) + word(4);
  at += at % 2;
  at += word(6) * numberSize + word(8) * 2;
  const std::size_t size = word(10);
  std::string out = compiled;
  if (at + size > out.size() || size == 0) std::abort();
  out.replace(at, std::min(strings.size(), size - 1), strings, 0, std::min(strings.size(), size - 1));
  out[at + size - 1] = '\0';
  return out;
}

constexpr const char* kNames[] = {"cup",   "cuu",   "cud",   "cub", "cuf",  "hpa", "vpa",    "setaf",
                                  "setab", "initc", "sgr",   "u1",  "u2",   "u3",  "u4",     "u5",
                                  "el",    "clear", "flash", "bel", "cols", "am",  "colors", "nosuch"};

// Expands and, on the fixture's descriptions, writes out (a description from the input could ask
// the library to sleep for its padding); a refused expansion is fine.
void expandAndRun(const Terminal& t, const Expander& e, const std::vector<std::int64_t>& ps, std::int64_t lines,
                  bool write) {
  try {
    const TermString s = e(ps);
    if (!write) return;
    std::ostringstream out;
    hRunTermOutput(out, t, termAppend(TermOutput::item(TOCmd{lines, s}), termText(s)));
  } catch (const base::Exception&) {
  }
}

void lookUpAll(const Terminal& t, Input& in, bool write) {
  const std::vector<std::int64_t> ps = in.params();
  for (const char* name : kNames) {
    (void)getCapability(t, tiGetNum(name));
    (void)getCapability(t, tiGetFlag(name));
    if (const auto raw = getCapability(t, tiGetStr(base::fromUtf8(name)))) {
      (void)strHasPadding(*raw);
      expandAndRun(t, *getCapability(t, tParm(*raw)), ps, 1, write);
    }
  }
  try {
    if (auto cup = getCapability(t, cursorAddress<TermOutput>())) (void)(*cup)(Point{ps.empty() ? 0 : ps[0], 3});
    if (auto fg = getCapability(t, setForegroundColor<std::string>())) (void)(*fg)(Color::Red);
    if (auto up = getCapability(t, moveUp<TermString>()))
      (void)(*up)(ps.empty() ? 2 : ps[0] % 64);  // n copies of the step: n stays small
  } catch (const base::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  switch (in.byte() % 3) {
    case 0: {  // a random capability string, in both of its forms
      const Terminal& t = fixture(in.byte());
      const std::vector<std::int64_t> ps = in.params();
      const std::int64_t lines = static_cast<std::int8_t>(in.byte());
      const std::string cap = in.rest();
      expandAndRun(t, *getCapability(t, tParm(rt::decodeCString(cap.c_str()))), ps, lines, true);
      // The library copies what holds no markup; the bytes it gives are the terminal's.
      if (cap.find_first_of(std::string_view("%\0", 2)) == std::string::npos && cap.find("$<") == std::string::npos) {
        const Expander raw = *getCapability(t, detail::tParmRaw(rt::decodeCString(cap)));
        std::ostringstream out;
        hRunTermOutput(out, t, TermOutput::item(TOCmd{lines, raw(ps)}));
        if (out.str() != cap) std::abort();
      }
      try {
        (void)(*getCapability(t, tParm(cap)))(ps);
      } catch (const base::Exception&) {
      }
      break;
    }
    case 1:  // the fixture's capabilities
      lookUpAll(fixture(in.byte()), in, true);
      break;
    default: {  // the fixture's compiled description with the input in its string table
      const std::string path = database() + "/f/fz-input";
      const std::uint8_t paramBytes[16] = {in.byte(), in.byte(), in.byte(), in.byte(), in.byte(),
                                           in.byte(), in.byte(), in.byte(), in.byte(), in.byte()};
      const std::string entry = withStrings(in.rest());
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) std::abort();
      if (::write(fd, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) std::abort();
      ::close(fd);
      try {
        const Terminal t = setupTerm(U"fz-input");
        Input params{paramBytes, sizeof paramBytes};
        lookUpAll(t, params, false);
      } catch (const SetupTermError&) {
      }
    }
  }
  return 0;
}
