/*
 * Runs tell, listen, pass and writer over Identity and compares the unwrapped pairs, with the
 * value first and the accumulated output second.
 */
#include "base/monad_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "base/identity.hpp"

namespace {

using S = std::string;
using Wr = base::WriterTF<S, base::IdentityF>;
template <class A>
using W = base::WriterT<S, base::IdentityF, A>;

static_assert(base::IsMonadWriter<Wr>);

TEST(MonadWriter, TellListenPassWriter) {
  auto t = base::MonadWriter<Wr>::tell("a");
  EXPECT_EQ(t.runWriterT.runIdentity.second, "a");
  W<int> x{{{3, "out"}}};
  // listen copies the output into the value and still keeps it as output.
  EXPECT_EQ(base::MonadWriter<Wr>::listen(x).runWriterT.runIdentity,
            std::make_pair(std::make_pair(3, S("out")), S("out")));
  // pass applies the paired function to the output and drops it from the value: (4, f) with "p"
  // becomes 4 with "p!".
  W<std::pair<int, std::function<S(S)>>> y{{{{4, [](S o) { return o + "!"; }}, "p"}}};
  EXPECT_EQ(base::MonadWriter<Wr>::pass(y).runWriterT.runIdentity, std::make_pair(4, S("p!")));
  EXPECT_EQ(base::MonadWriter<Wr>::writer(std::make_pair(5, S("w"))).runWriterT.runIdentity, std::make_pair(5, S("w")));
}

}  // namespace
