/*
 * Checks path resolution against the package root, the copying of raw bytes, and the global name
 * for that copy. The path tests run on a recording backend, so they can tell whether the root was
 * asked for as well as what came out.
 */
#include "metaquote/syntax.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support.hpp"

namespace metaquote {
namespace {

TEST(MakeRelativeToProject, JoinsRelativePathsToTheRootAndLeavesAbsoluteOnes) {
  struct Case {
    std::string path, root, want;
    bool asksRoot;
  };
  // Only a leading "/" makes a path absolute, so "C:/x" and "a\b" are joined to the root like
  // other relative paths.
  const std::vector<Case> cases = {
      {"/etc/data", "/home/p", "/etc/data", false},
      {"/", "/home/p", "/", false},
      {"data/x.txt", "/home/p", "/home/p/data/x.txt", true},
      {"data/x.txt", "/home/p/", "/home/p/data/x.txt", true},
      {"", "/home/p", "/home/p", true},
      {"data/x.txt", "", "data/x.txt", true},
      {"C:/x", "/r", "/r/C:/x", true},
      {"a\\b", "/r", "/r/a\\b", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.root);
    mqtest::RecordingQuasi backend(c.root);
    EXPECT_EQ(makeRelativeToProject(c.path).run(backend), c.want);
    EXPECT_EQ(backend.rootAsked, c.asksRoot ? 1 : 0);
  }
}

TEST(MakeRelativeToProject, AFailingRootPassesThrough) {
  struct NoRoot : mqtest::RecordingQuasi {
    std::string qGetPackageRoot() override { throw base::userError("no root"); }
  } backend;
  EXPECT_THROW(makeRelativeToProject("x").run(backend), base::IOError);
  // The same backend still answers an absolute path, because its throwing root lookup is never
  // reached.
  EXPECT_EQ(makeRelativeToProject("/x").run(backend), "/x");
}

TEST(AddrToByteArray, CopiesExactlyTheBytes) {
  std::vector<unsigned char> src{0, 1, 2, 250, 255};
  // Skips the first byte and takes four, so 1, 2, 250 and 255 are expected.
  const base::ByteString b = addrToByteArray(src.size() - 1, src.data() + 1);
  src[1] = 99;  // the array is a copy, not a view
  ASSERT_EQ(b.length(), 4u);
  EXPECT_EQ(std::memcmp(b.data(), "\x01\x02\xfa\xff", 4), 0);
  // A null address is allowed when the count is zero.
  EXPECT_EQ(addrToByteArray(0, nullptr).length(), 0u);
}

TEST(AddrToByteArrayName, IsTheGlobalVariableOfThisModule) {
  const base::syntax::Name& n = addrToByteArrayName();
  EXPECT_EQ(n.occName, "addrToByteArray");
  const auto& g = std::get<base::syntax::NameG>(n.flavour);
  EXPECT_EQ(g.space, base::syntax::NameSpace::VarName);
  EXPECT_EQ(g.module, "Language.Lambda.MQ.Syntax");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the rest of the unit id open.
  EXPECT_EQ(g.package.rfind("metaquote-", 0), 0u);
}

}  // namespace
}  // namespace metaquote
