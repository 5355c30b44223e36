/*
 * Checks that quoteFile hands a file's contents to the wrapped quoter only after reading and
 * registering the file, and that a failure stops this chain at the right step. The fixture
 * supplies real files in a temporary directory. Recorder acts as the wrapped quoter and notes the
 * text it receives, while RecordingQuasi logs the requests made to the backend. Nothing is read
 * until a computation is run on that backend.
 */
#include "metaquote/quote.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "base/utf8.hpp"
#include "support.hpp"

namespace metaquote {
namespace {

using namespace base::syntax;

// A quoter that records what each slot was given and answers with a node naming the slot.
struct Recorder {
  // Held by shared_ptr so that the slot functions, which are copied and moved into the quoter, all
  // append to the list the test reads.
  std::shared_ptr<std::vector<std::u32string>> seen = std::make_shared<std::vector<std::u32string>>();
  QuasiQuoter quoter() const {
    // The lambdas capture this pointer instead of the Recorder, so the quoter may outlive it.
    auto s = seen;
    return QuasiQuoter{[s](const std::u32string& t) {
                         s->push_back(U"exp:" + t);
                         return pureQ(litE(StringL{t}));
                       },
                       [s](const std::u32string& t) {
                         s->push_back(U"pat:" + t);
                         return pureQ(PatP::make(Pat{LitP{StringL{t}}}));
                       },
                       [s](const std::u32string& t) {
                         s->push_back(U"type:" + t);
                         return pureQ(mkType(ConT{mkName(base::toUtf8(t))}));
                       },
                       [s](const std::u32string& t) {
                         s->push_back(U"dec:" + t);
                         return pureQ(std::vector<DecP>{});
                       }};
  }
};

class QuoteFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/mq-quote-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The files go first, since rmdir removes only an empty directory.
    for (const auto& f : files_) std::remove(f.c_str());
    ::rmdir(dir_.c_str());
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    files_.push_back(path);
    return path;
  }
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(QuoteFile, ReadsThenRegistersThenQuotesTheContentsInEverySlot) {
  // The bytes C3 A9 must arrive as the single character U+00E9, with the final newline kept.
  const std::string path = write("in.txt", "caf\xC3\xA9\n");
  const std::u32string file = base::fromUtf8(path);
  Recorder rec;
  const QuasiQuoter q = quoteFile(rec.quoter());
  mqtest::RecordingQuasi backend;
  EXPECT_EQ(*q.quoteExp(file).run(backend), *litE(StringL{U"caf\u00E9\n"}));
  q.quotePat(file).run(backend);
  q.quoteType(file).run(backend);
  q.quoteDec(file).run(backend);
  // The events of one slot; four slots run on the same file must repeat them four times.
  const std::vector<std::string> once{"runIO", "addDependentFile " + path};
  std::vector<std::string> want;
  for (int i = 0; i < 4; ++i) want.insert(want.end(), once.begin(), once.end());
  EXPECT_EQ(backend.events, want);
  EXPECT_EQ(*rec.seen, (std::vector<std::u32string>{U"exp:caf\u00E9\n", U"pat:caf\u00E9\n", U"type:caf\u00E9\n",
                                                    U"dec:caf\u00E9\n"}));
  // Registering the same path again is not merged with the earlier entry.
  EXPECT_EQ(backend.dependentFiles().size(), 4u);
}

TEST_F(QuoteFile, AnUnreadableFileRegistersNothingAndQuotesNothing) {
  struct Case {
    const char* name;
    std::string path;
  };
  // The cases fail at different steps: a missing file cannot be opened, a directory fails at the
  // latest when read, and in the last one C3 needs a continuation byte but is followed by "(".
  const std::vector<Case> cases = {
      {"missing", dir_ + "/absent.txt"},
      {"a directory", dir_},
      {"not UTF-8", write("bad.txt", "ok\xC3(")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    mqtest::RecordingQuasi backend;
    EXPECT_THROW(quoteFile(rec.quoter()).quoteExp(base::fromUtf8(c.path)).run(backend), base::IOError);
    EXPECT_TRUE(backend.dependentFiles().empty());
    EXPECT_TRUE(rec.seen->empty());
  }
}

TEST_F(QuoteFile, TheQuotersOwnFailurePassesThroughAfterRegistration) {
  const std::string path = write("x.txt", "x");
  // The other slots are empty functions, which is fine here because only quoteExp is called.
  QuasiQuoter failing{[](const std::u32string&) -> Q<ExpP> { return failQ<ExpP>("bad quote"); }, nullptr, nullptr,
                      nullptr};
  mqtest::RecordingQuasi backend;
  try {
    quoteFile(failing).quoteExp(base::fromUtf8(path)).run(backend);
    FAIL() << "no error";
  } catch (const base::IOError& e) {
    // A failed read is an IOError too, so this check tells the quoter's own failure from one of
    // those.
    EXPECT_TRUE(base::isUserError(e));
  }
  // The registration comes before the quoter runs and is not undone when it fails.
  EXPECT_EQ(backend.dependentFiles(), std::vector<std::string>{path});
}

}  // namespace
}  // namespace metaquote
