// Q computations read from the input (fresh names, the operations only a compiler or I/O can
// answer, failures, and file quotation over a file the input fills) run through unsafeQToQuote:
// a computation of names alone gives exactly the names it gives when run itself; any other
// gives the compatibility error naming the first operation it reaches, nothing earlier.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "base/syntax.hpp"
#include "base/utf8.hpp"
#include "metaquote/quote.hpp"
#include "mq-compat/compat.hpp"

namespace {

using namespace base::syntax;
using base::Unit;
using QQ = Quasi<QF>;

void check(bool ok) {
  if (!ok) std::abort();
}

const QuasiQuoter& echo() {
  static const QuasiQuoter* q =
      new QuasiQuoter{[](const std::u32string& t) { return pureQ(litE(StringL{t})); },
                      [](const std::u32string& t) { return pureQ(PatP::make(Pat{LitP{StringL{t}}})); },
                      [](const std::u32string&) { return pureQ(mkType(ConT{mkName("T")})); },
                      [](const std::u32string&) { return pureQ(std::vector<DecP>{}); }};
  return *q;
}

// One step from a byte, and the operation it reaches first (none for a fresh name).
Q<Unit> step(std::uint8_t b, const std::u32string& file, std::optional<std::string>& op) {
  const std::string s(1, char('a' + b % 26));
  switch (b % 10) {
    case 0:
    case 1:
    case 2:
      return base::void_(newName<QF>(s));
    case 3:
      op = "qReport";
      return QQ::qReport(b & 1, s);
    case 4:
      op = "qRecover";
      return QQ::qRecover(pureQ(base::unit), base::void_(newName<QF>(s)));
    case 5:
      op = "qRunIO";
      return base::void_(runIO([] { return 1; }));
    case 6:
      op = "qAddDependentFile";
      return QQ::qAddDependentFile(s);
    case 7:
      op = "MonadFail.fail";
      return failQ<Unit>(s);
    case 8: {
      // File quotation reads the file first, through the I/O operation.
      op = "qRunIO";
      const QuasiQuoter q = metaquote::quoteFile(echo());
      return b & 16 ? base::void_(q.quoteExp(file)) : base::void_(q.quotePat(file));
    }
    default:
      op = "qGetPackageRoot";
      return base::void_(QQ::qGetPackageRoot());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte: how many steps; the rest after them fills the quoted file.
  if (size == 0) return 0;
  const std::size_t steps = std::min<std::size_t>(data[0], size - 1);
  const int fd = ::memfd_create("quoted", MFD_CLOEXEC);
  check(fd >= 0);
  const std::size_t tail = size - 1 - steps;
  if (tail > 0) check(::write(fd, data + 1 + steps, tail) == ssize_t(tail));
  const std::u32string file = base::fromUtf8("/proc/self/fd/" + std::to_string(fd));

  Q<Unit> q = pureQ(base::unit);
  std::optional<std::string> first;
  std::size_t namesBefore = 0;
  for (std::size_t i = 0; i < steps; ++i) {
    std::optional<std::string> op;
    q = base::Monad<QF>::then(q, step(data[1 + i], file, op));
    if (!first && op) first = op;
    if (!first && !op) ++namesBefore;
  }
  const Q<Unit> converted = mq_compat::unsafeQToQuote<QF>(q);  // converting runs nothing
  StandaloneQuasi viaCompat;
  try {
    converted.run(viaCompat);
    check(!first);
  } catch (const base::ErrorCall& e) {
    check(first && e.message() == "`unsafeQToQuote` does not support code that uses " + *first);
  }
  // The fresh names made before the failing operation are the ones the computation makes itself.
  StandaloneQuasi direct;
  for (std::size_t i = 0; i < namesBefore; ++i) direct.qNewName("x");
  check(viaCompat.qNewName("y") == direct.qNewName("y"));
  check(viaCompat.reports().empty() && viaCompat.dependentFiles().empty());
  ::close(fd);
  return 0;
}
