/*
 * Checks that tell, listen, pass and writer work through the representable reader and state
 * transformers when the inner monad is a writer over strings. The reader case inspects single
 * positions of the container. The state case runs one computation from a start state and compares
 * result, final state and output together.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "adjunctions/monad/representable/reader.hpp"
#include "adjunctions/monad/representable/state.hpp"
#include "base/identity.hpp"
#include "base/monad_writer.hpp"

namespace {

namespace rd = adjunctions::monad::representable::reader;
namespace stt = adjunctions::monad::representable::state;
using S = std::string;
using Wr = base::WriterTF<S, base::IdentityF>;
template <class A>
using WrA = base::WriterT<S, base::IdentityF, A>;
using Cx = base::ComplexF;
using RT = rd::ReaderTF<Cx, Wr>;
using G = base::FunctionF<int>;
using ST = stt::StateTF<G, Wr>;

static_assert(base::IsMonadWriter<Wr>);
static_assert(base::IsMonadWriter<RT>);
static_assert(base::IsMonadWriter<ST>);

// The final state is paired with the result inside the writer, so a run comes out as ((result,
// state), output).
std::pair<std::pair<int, int>, S> runW(const stt::StateT<G, Wr, int>& st, int s) {
  return stt::runStateT(st)(s).runWriterT.runIdentity;
}

TEST(RepReaderWriter, PositionByPosition) {
  auto t = base::MonadWriter<RT>::tell("out");
  EXPECT_EQ(t.getReaderT.imagPart.runWriterT.runIdentity.second, "out");
  // The two positions hold different values and outputs, so a listen that mixed them up would not
  // give (2, "b") at imagPart.
  rd::ReaderT<Cx, Wr, int> x{{WrA<int>{{{1, "a"}}}, WrA<int>{{{2, "b"}}}}};
  auto l = base::MonadWriter<RT>::listen(x);
  EXPECT_EQ(l.getReaderT.imagPart.runWriterT.runIdentity.first, std::make_pair(2, S("b")));
  auto w = base::MonadWriter<RT>::writer(std::pair<int, S>(7, "w"));
  EXPECT_EQ(w.getReaderT.realPart.runWriterT.runIdentity, std::make_pair(7, S("w")));
}

// listen of a computation that tells out and ends in state s with result a gives ((a, out), s).
TEST(RepStateWriter, ListenAndPassKeepTheState) {
  auto body = base::Monad<ST>::then(base::MonadWriter<ST>::tell("out"),
                                    stt::state<G, Wr>([](int s) { return std::make_pair(s * 10, s + 1); }));
  EXPECT_EQ(runW(body, 2), std::make_pair(std::make_pair(20, 3), S("out")));
  auto l = base::MonadWriter<ST>::listen(body);
  auto r = stt::runStateT(l)(2).runWriterT.runIdentity;
  EXPECT_EQ(r.first.first, std::make_pair(20, S("out")));
  EXPECT_EQ(r.first.second, 3);
  using Fn = std::function<S(S)>;
  // pass takes the function out of the result and applies it to the output: "out" becomes
  // "outout", while 20 and 3 stay.
  auto withFn = base::fmap([](int a) { return std::pair<int, Fn>(a, [](S o) { return o + o; }); }, body);
  EXPECT_EQ(runW(base::MonadWriter<ST>::pass(withFn), 2), std::make_pair(std::make_pair(20, 3), S("outout")));
}

}  // namespace
