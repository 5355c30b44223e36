// Byte arrays from raw addresses, the name of that copy, and project-relative paths.
#include "metaquote/syntax.hpp"

#include <cstring>

namespace metaquote {

base::ByteString addrToByteArray(std::size_t n, const void* addr) {
  // An early return keeps a null address away from memcpy, which requires valid pointers even for
  // zero bytes.
  if (n == 0) return base::ByteString();
  return base::ByteString::create(n, [&](base::Word8* out) { std::memcpy(out, addr, n); });
}

const base::syntax::Name& addrToByteArrayName() {
  static const base::syntax::Name name =
      base::syntax::mkNameG_v(METAQUOTE_UNIT_ID, "Language.Lambda.MQ.Syntax", "addrToByteArray");
  return name;
}

std::string joinPosix(const std::string& root, const std::string& path) {
  if (path.empty()) return root;
  if (root.empty()) return path;
  // A root of "/" with "x" gives "/x", not "//x".
  if (root.back() == '/') return root + path;
  return root + "/" + path;
}

base::syntax::Q<std::string> makeRelativeToProject(const std::string& path) {
  using namespace base::syntax;
  // An absolute path is answered without a root lookup, so it works even where that lookup would
  // fail.
  if (!path.empty() && path.front() == '/') return pureQ(path);
  // The path is captured by value because the computation runs after this call returns.
  return fmapQ([path](const std::string& root) { return joinPosix(root, path); }, getPackageRoot());
}

}  // namespace metaquote
