// File quotation over arbitrary file contents, project paths over arbitrary roots and paths, and
// Q computations of recovers and binds nested as deep as the input is long. The first byte picks
// the mode; each result is checked against a plain model of what it must be.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "base/syntax.hpp"
#include "base/utf8.hpp"
#include "metaquote/quote.hpp"
#include "metaquote/syntax.hpp"

namespace {

using namespace base::syntax;

void check(bool ok) {
  if (!ok) std::abort();
}

// The contents in a file of their own (memory-backed), named through /proc.
struct MemFile {
  // Owned by this object. The path refers to this descriptor, so it works only while the MemFile
  // is alive.
  int fd;
  std::string path;
  explicit MemFile(const std::string& bytes) : fd(::memfd_create("quoted", MFD_CLOEXEC)) {
    check(fd >= 0);
    // write may accept fewer bytes than asked for, so the loop continues from where it stopped.
    // Empty contents skip the loop and leave an empty file.
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t put = ::write(fd, bytes.data() + at, bytes.size() - at);
      check(put > 0);
      at += std::size_t(put);
    }
    // Opening this path gives a fresh file offset, so a reader starts at the first byte although
    // fd itself stands at the end.
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  ~MemFile() { ::close(fd); }
};

void quoteFileOf(const std::string& bytes, unsigned slot) {
  const MemFile file(bytes);
  // Shared by the four closures, so whichever quoter runs, its text lands in the one list checked
  // below.
  auto seen = std::make_shared<std::vector<std::u32string>>();
  const QuasiQuoter plain{[seen](const std::u32string& t) {
                            seen->push_back(t);
                            return pureQ(litE(StringL{t}));
                          },
                          [seen](const std::u32string& t) {
                            seen->push_back(t);
                            return pureQ(PatP::make(Pat{LitP{StringL{t}}}));
                          },
                          [seen](const std::u32string& t) {
                            seen->push_back(t);
                            return pureQ(mkType(ConT{mkName("T")}));
                          },
                          [seen](const std::u32string& t) {
                            seen->push_back(t);
                            return pureQ(std::vector<DecP>{});
                          }};
  const QuasiQuoter q = metaquote::quoteFile(plain);
  const std::u32string name = base::fromUtf8(file.path);
  StandaloneQuasi backend;
  // Strict decoding is the model: a value means the quotation must succeed with that text, and no
  // value means it must raise IOError.
  const std::optional<std::u32string> want = base::decodeUtf8(bytes);
  try {
    switch (slot % 4) {
      case 0:
        q.quoteExp(name).run(backend);
        break;
      case 1:
        q.quotePat(name).run(backend);
        break;
      case 2:
        q.quoteType(name).run(backend);
        break;
      default:
        q.quoteDec(name).run(backend);
        break;
    }
    // Read, then registered, then quoted: the quoter gets the text itself.
    check(want.has_value());
    // Exactly one entry shows that the chosen quoter ran once and that the other three did not
    // run.
    check(seen->size() == 1 && (*seen)[0] == *want);
    check(backend.dependentFiles() == std::vector<std::string>{file.path});
  } catch (const base::IOError&) {
    // Not UTF-8: nothing registered, the quoter never ran.
    check(!want.has_value());
    check(seen->empty() && backend.dependentFiles().empty());
  }
}

void projectPath(const std::string& input) {
  // root NUL path
  const std::size_t cut = input.find('\0');
  // Without a NUL the whole input is the path and the root is empty. With several, the first one
  // splits and the rest stay in the path.
  const std::string root = cut == std::string::npos ? std::string() : input.substr(0, cut);
  const std::string path = cut == std::string::npos ? input : input.substr(cut + 1);
  StandaloneQuasi backend(root);
  const std::string got = metaquote::makeRelativeToProject(path).run(backend);
  // The order of the tests matters: root.back() is reached only when root is not empty. Root "/r"
  // or "/r/" with path "x" gives "/r/x".
  const std::string joined = path.empty()         ? root
                             : root.empty()       ? path
                             : root.back() == '/' ? root + path
                                                  : root + "/" + path;
  // An absolute path comes back unchanged here, while joinPosix has no such exception: root "/r"
  // and path "/x" must join to "/r//x".
  check(got == (!path.empty() && path[0] == '/' ? path : joined));
  check(metaquote::joinPosix(root, path) == joined);
}

// Each byte wraps the computation so far; the model follows its value or its failure.
void nestedRecovers(const std::uint8_t* data, std::size_t size) {
  Q<int> q = pureQ(0);
  // The expected value, or empty when the computation is expected to fail. Each case must update
  // it in step with q.
  std::optional<int> want = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // The low three bits pick the step and the high five give a value from 0 to 31. Bytes 7, 40, 2
    // fail, recover to 5 and then add 1, so 6 is expected.
    const int b = data[i] >> 3;
    switch (data[i] & 7) {
      case 0:
        // The handler comes first and the main computation second; the handler's value counts only
        // if the main one fails.
        q = recover(pureQ(b), q);
        if (!want) want = b;
        break;
      case 1:
        // The model stays as it is: a success never needs this handler, and a failure only turns
        // into another failure.
        q = recover(failQ<int>("handler"), q);
        break;
      case 2:
        q = bindQ(q, [](const int& v) { return pureQ(v + 1); });
        if (want) want = *want + 1;
        break;
      case 3:
        q = bindQ(q, [](const int&) { return failQ<int>("bind"); });
        want.reset();
        break;
      case 4:
        // Whether this step fails depends on the value reaching it, so the model has to track the
        // number and not just success.
        q = bindQ(q, [](const int& v) { return v % 2 ? failQ<int>("odd") : pureQ(v); });
        if (want && *want % 2) want.reset();
        break;
      case 5:
        // The lambda copies q before the assignment replaces it, so it returns the earlier
        // computation and not itself. Drawing a name first must not change the result.
        q = bindQ(newName<QF>("x"), [q](const Name&) { return q; });
        break;
      case 6:
        q = recover(bindQ(newName<QF>("h"), [b](const Name&) { return pureQ(b); }), q);
        if (!want) want = b;
        break;
      default:
        q = failQ<int>("main");
        want.reset();
        break;
    }
  }
  StandaloneQuasi backend;
  try {
    const int got = q.run(backend);
    check(want.has_value() && got == *want);
  } catch (const base::IOError& e) {
    // A failure is right only where the model expects one, and it must be a user error, the kind
    // failQ is expected to raise.
    check(!want.has_value() && base::isUserError(e));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      // The remainder chose the mode, so the quotient supplies the slot: a first byte of 9 gives
      // mode 0 and slot 3, the declaration quoter.
      quoteFileOf(rest, data[0] / 3);
      break;
    case 1:
      projectPath(rest);
      break;
    default:
      nestedRecovers(data + 1, size - 1);
      break;
  }
  return 0;
}
