// locutor next to uriparser on the same generated corpus: parse, print, escape, resolve.
// locutor reads code-point strings and uriparser bytes; each gets the corpus in its own
// input form, converted before timing.
#include <benchmark/benchmark.h>
#include <uriparser/Uri.h>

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

BENCHMARK(BM_Parse_locutor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_uriparser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Print_locutor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Print_uriparser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Escape_locutor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Escape_uriparser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resolve_locutor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resolve_uriparser)->Unit(benchmark::kMillisecond);

}  // namespace
