// locutor next to uriparser on the same generated corpus.
//
// EndToEnd is what a user does: UTF-8 text in, base and reference parsed, the reference resolved,
// the result printed (password included) to UTF-8 text out, each library through its own API as
// its users call it; both give the same texts, checked once before timing. EndToEnd_locutor_codepoints
// is the same work through the code-point API with the conversions a caller had to write before
// the UTF-8 entry points existed.
//
// The older rows time one step each: Parse, Escape and Resolve give locutor its code-point strings
// (converted before timing), uriparser its bytes; the rows ending in _utf8 read the bytes.
#include <benchmark/benchmark.h>
#include <uriparser/Uri.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "corpus.hpp"
#include "locutor/uri.hpp"

namespace {

constexpr std::size_t kCorpusSize = 20000;

struct Data {
  uribench::Corpus corpus = uribench::makeCorpus(kCorpusSize, 20261217);
  std::vector<std::u32string> absolute32, relative32;
  std::vector<locutor::URI> parsedAbs, parsedRel;
  Data() {
    for (const auto& s : corpus.absolute) absolute32.push_back(base::fromUtf8(s));
    for (const auto& s : corpus.relative) relative32.push_back(base::fromUtf8(s));
    for (const auto& s : absolute32) parsedAbs.push_back(*locutor::parseURIReference(s));
    for (const auto& s : relative32) parsedRel.push_back(*locutor::parseURIReference(s));
  }
};
const Data& data() {
  static const Data d;
  return d;
}

// uriparser's parsed records, owned.
struct UriList {
  std::vector<UriUriA> uris;
  explicit UriList(const std::vector<std::string>& texts) : uris(texts.size()) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const char* err = nullptr;
      if (uriParseSingleUriA(&uris[i], texts[i].c_str(), &err) != URI_SUCCESS) std::abort();
    }
  }
  ~UriList() {
    for (auto& u : uris) uriFreeUriMembersA(&u);
  }
};

// The resolved reference as text, through each library.
const locutor::UserInfoMap& identity() {
  static const locutor::UserInfoMap f = [](const locutor::String& s) { return s; };
  return f;
}
std::string endToEndLocutor(const std::string& base, const std::string& ref) {
  const auto b = locutor::parseURIReference(base);
  const auto r = locutor::parseURIReference(ref);
  return locutor::uriToUtf8(identity(), locutor::relativeTo(*r, *b));
}
std::string endToEndCodePoints(const std::string& base, const std::string& ref) {
  const auto b = locutor::parseURIReference(base::fromUtf8(base));
  const auto r = locutor::parseURIReference(base::fromUtf8(ref));
  return base::toUtf8(locutor::uriToString(identity(), locutor::relativeTo(*r, *b)));
}
std::string endToEndUriparser(const std::string& base, const std::string& ref) {
  UriUriA b, r, out;
  const char* err = nullptr;
  if (uriParseSingleUriA(&b, base.c_str(), &err) != URI_SUCCESS) std::abort();
  if (uriParseSingleUriA(&r, ref.c_str(), &err) != URI_SUCCESS) std::abort();
  if (uriAddBaseUriA(&out, &r, &b) != URI_SUCCESS) std::abort();
  int chars = 0;
  uriToStringCharsRequiredA(&out, &chars);
  std::string text(static_cast<std::size_t>(chars) + 1, '\0');
  uriToStringA(text.data(), &out, chars + 1, nullptr);
  text.resize(static_cast<std::size_t>(chars));
  uriFreeUriMembersA(&out);
  uriFreeUriMembersA(&r);
  uriFreeUriMembersA(&b);
  return text;
}

// Where the two texts may differ by design: uriparser writes an IPv6 literal with every group in
// full, keeps the dot segments of the base's path when the reference has no path (locutor
// removes them) and writes a path that would begin with "//" as "/.//". Anything else that
// differs is a fault.
bool sameIPv6(const locutor::String& a, const locutor::String& b) {
  auto bytes = [](const locutor::String& h, unsigned char* out) {
    if (h.size() < 2 || h.front() != U'[' || h.back() != U']') return false;
    return inet_pton(AF_INET6, base::toUtf8(h.substr(1, h.size() - 2)).c_str(), out) == 1;
  };
  unsigned char x[16], y[16];
  return bytes(a, x) && bytes(b, y) && std::memcmp(x, y, 16) == 0;
}
bool differsByDesign(const std::string& base, const std::string& ref, const std::string& theirs) {
  // Our record, not our text read again: a path that begins with "//" and no authority is
  // printed as it is, and that text reads back with an authority.
  const locutor::URI o = locutor::relativeTo(*locutor::parseURIReference(ref), *locutor::parseURIReference(base));
  auto t = locutor::parseURIReference(theirs);
  if (!t) return false;
  if (o.uriAuthority && t->uriAuthority && sameIPv6(o.uriAuthority->uriRegName, t->uriAuthority->uriRegName))
    t->uriAuthority->uriRegName = o.uriAuthority->uriRegName;
  t->uriPath = locutor::removeDotSegments(t->uriPath);
  return o == *t;
}

// Once, outside timing: every pair gives the same text through all three.
bool checkEndToEnd() {
  const auto& c = data().corpus;
  std::size_t differ = 0;
  for (std::size_t i = 0; i < kCorpusSize; ++i) {
    const std::string ours = endToEndLocutor(c.absolute[i], c.relative[i]);
    const std::string theirs = endToEndUriparser(c.absolute[i], c.relative[i]);
    if (ours != endToEndCodePoints(c.absolute[i], c.relative[i])) return false;
    if (ours == theirs) continue;
    if (!differsByDesign(c.absolute[i], c.relative[i], theirs)) {
      std::fprintf(stderr, "%s + %s: %s, uriparser %s\n", c.absolute[i].c_str(), c.relative[i].c_str(), ours.c_str(),
                   theirs.c_str());
      return false;
    }
    ++differ;
  }
  std::fprintf(stderr, "end to end: %zu of %zu texts differ, only in an IPv6 literal's form or in dot segments\n",
               differ, kCorpusSize);
  return true;
}

bool checkedEndToEnd() {
  static const bool same = checkEndToEnd();
  return same;
}

template <std::string (*F)(const std::string&, const std::string&)>
void BM_EndToEnd(benchmark::State& state) {
  if (!checkedEndToEnd()) state.SkipWithError("the libraries give different texts");
  const auto& c = data().corpus;
  for (auto _ : state)
    for (std::size_t i = 0; i < kCorpusSize; ++i) benchmark::DoNotOptimize(F(c.absolute[i], c.relative[i]));
  state.SetItemsProcessed(state.iterations() * kCorpusSize);
}
void BM_EndToEnd_locutor(benchmark::State& state) { BM_EndToEnd<endToEndLocutor>(state); }
void BM_EndToEnd_locutor_codepoints(benchmark::State& state) { BM_EndToEnd<endToEndCodePoints>(state); }
void BM_EndToEnd_uriparser(benchmark::State& state) { BM_EndToEnd<endToEndUriparser>(state); }

void BM_Parse_locutor_utf8(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) {
    for (const auto& s : d.corpus.absolute) benchmark::DoNotOptimize(locutor::parseURIReference(s));
    for (const auto& s : d.corpus.relative) benchmark::DoNotOptimize(locutor::parseURIReference(s));
  }
  state.SetItemsProcessed(state.iterations() * 2 * kCorpusSize);
}
void BM_Parse_locutor(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) {
    for (const auto& s : d.absolute32) benchmark::DoNotOptimize(locutor::parseURIReference(s));
    for (const auto& s : d.relative32) benchmark::DoNotOptimize(locutor::parseURIReference(s));
  }
  state.SetItemsProcessed(state.iterations() * 2 * kCorpusSize);
}
void BM_Parse_uriparser(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) {
    for (const auto* texts : {&d.corpus.absolute, &d.corpus.relative}) {
      for (const auto& s : *texts) {
        UriUriA u;
        const char* err = nullptr;
        benchmark::DoNotOptimize(uriParseSingleUriA(&u, s.c_str(), &err));
        uriFreeUriMembersA(&u);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 2 * kCorpusSize);
}

void BM_Print_locutor(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state)
    for (const auto& u : d.parsedAbs) benchmark::DoNotOptimize(locutor::showURI(u));
  state.SetItemsProcessed(state.iterations() * kCorpusSize);
}
void BM_Print_uriparser(benchmark::State& state) {
  const auto& d = data();
  UriList list(d.corpus.absolute);
  for (auto _ : state) {
    for (auto& u : list.uris) {
      int chars = 0;
      uriToStringCharsRequiredA(&u, &chars);
      std::string out(static_cast<std::size_t>(chars) + 1, '\0');
      uriToStringA(out.data(), &u, chars + 1, nullptr);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCorpusSize);
}

void BM_Escape_locutor(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state)
    for (const auto& s : d.absolute32)
      benchmark::DoNotOptimize(locutor::escapeURIString(locutor::isUnescapedInURIComponent, s));
  state.SetItemsProcessed(state.iterations() * kCorpusSize);
}
void BM_Escape_locutor_utf8(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state)
    for (const auto& s : d.corpus.absolute)
      benchmark::DoNotOptimize(locutor::escapeURIString(locutor::isUnescapedInURIComponent, s));
  state.SetItemsProcessed(state.iterations() * kCorpusSize);
}
void BM_Escape_uriparser(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) {
    for (const auto& s : d.corpus.absolute) {
      std::string out(s.size() * 3 + 1, '\0');
      uriEscapeA(s.c_str(), out.data(), URI_FALSE, URI_FALSE);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCorpusSize);
}

void BM_Resolve_locutor(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state)
    for (std::size_t i = 0; i < kCorpusSize; ++i)
      benchmark::DoNotOptimize(locutor::relativeTo(d.parsedRel[i], d.parsedAbs[i]));
  state.SetItemsProcessed(state.iterations() * kCorpusSize);
}
void BM_Resolve_uriparser(benchmark::State& state) {
  const auto& d = data();
  UriList bases(d.corpus.absolute);
  UriList refs(d.corpus.relative);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCorpusSize; ++i) {
      UriUriA out;
      benchmark::DoNotOptimize(uriAddBaseUriA(&out, &refs.uris[i], &bases.uris[i]));
      uriFreeUriMembersA(&out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCorpusSize);
}

BENCHMARK(BM_EndToEnd_locutor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndToEnd_locutor_codepoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndToEnd_uriparser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_locutor_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_locutor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_uriparser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Print_locutor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Print_uriparser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Escape_locutor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Escape_locutor_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Escape_uriparser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resolve_locutor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resolve_uriparser)->Unit(benchmark::kMillisecond);

}  // namespace
