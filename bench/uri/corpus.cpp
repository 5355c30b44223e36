/*
 * Builds random but repeatable URI texts by joining table entries and small numbers. Each pass of
 * the main loop pushes one text that has a scheme and one reference that has none, so the two
 * lists pair up by index. Every choice draws from a single generator handed by reference through
 * the helpers, so adding, dropping or reordering one draw changes what is generated after it.
 */
#include "corpus.hpp"

#include <cstdint>

namespace uribench {
namespace {

struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    // The step is odd, so the state runs through all 2^64 values before repeating, and a zero seed
    // works too.
    s += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
};

const char* const kSchemes[] = {"http", "https", "ftp", "file", "urn", "mailto", "svn+ssh", "git", "ws", "x-custom.1"};
// No word holds ':', '?' or '#', so a relative path cannot be read as a scheme and a word never
// ends its component early.
const char* const kWords[] = {"index",     "api",   "v1",     "users", "a",  "docs", "img",      "%7Euser",
                              "caf%C3%A9", "x-y_z", "search", "2024",  "..", ".",    "file.txt", "q=1"};
const char* const kHosts[] = {"example.com", "www.example.org", "localhost",
                              "a.b.c.d.e",   "Host-1.LAN",      "xn--bcher-kva.ch"};

std::string word(Rng& r) { return kWords[r.below(sizeof kWords / sizeof *kWords)]; }

std::string host(Rng& r) {
  switch (r.below(10)) {
    case 0:
      return std::to_string(r.below(256)) + "." + std::to_string(r.below(256)) + "." + std::to_string(r.below(256)) +
             "." + std::to_string(r.below(256));
    case 1:
      // At most 9998, so the decimal digits always fit one four-digit hex group.
      return "[2001:db8::" + std::to_string(r.below(9999)) + "]";
    case 2:
      return "[fe80::1:2:3:4]";
    default:
      return kHosts[r.below(sizeof kHosts / sizeof *kHosts)];
  }
}

std::string path(Rng& r, bool absolute) {
  std::string p;
  const std::size_t n = r.below(7);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 || absolute) p += "/";
    p += word(r);
  }
  if (r.chance(20)) p += "/";
  return p;
}

std::string tail(Rng& r) {
  std::string t;
  if (r.chance(40)) {
    t += "?" + word(r) + "=" + word(r);
    if (r.chance(50)) t += "&lang=en&page=" + std::to_string(r.below(100));
  }
  if (r.chance(20)) t += "#" + word(r);
  return t;
}

}  // namespace

Corpus makeCorpus(std::size_t n, unsigned seed) {
  Rng r{seed};
  Corpus c;
  c.absolute.reserve(n);
  c.relative.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string u = kSchemes[r.below(sizeof kSchemes / sizeof *kSchemes)];
    u += ":";
    if (r.chance(80)) {
      u += "//";
      if (r.chance(15)) u += r.chance(50) ? "user@" : "user:secret@";
      u += host(r);
      if (r.chance(25)) u += ":" + std::to_string(r.below(65536));
      u += path(r, true);
    } else {
      u += path(r, false);
    }
    u += tail(r);
    c.absolute.push_back(std::move(u));

    std::string ref;
    switch (r.below(6)) {
      case 0:
        ref = "//" + host(r) + path(r, true);
        break;
      case 1:
        ref = path(r, true);
        break;
      case 2:
        ref = "../" + path(r, false);
        break;
      case 3:
        // The path stays empty; tail then adds nothing in 0.6 * 0.8 = 48% of these cases, leaving
        // an empty reference.
        ref = "";
        break;
      default:
        ref = path(r, false);
        break;
    }
    ref += tail(r);
    c.relative.push_back(std::move(ref));
  }
  return c;
}

}  // namespace uribench
