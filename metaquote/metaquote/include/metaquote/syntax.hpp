#pragma once
// Raw bytes as byte arrays, with a tree name for generated code that calls the copy, and file
// paths resolved against the root of the package being compiled.
#include <cstddef>
#include <string>

#include "base/bytestring.hpp"
#include "base/export.hpp"
#include "base/syntax.hpp"

namespace metaquote {

/// A new immutable byte array holding a copy of the `n` bytes at `addr`. The caller guarantees
/// that `n` bytes are readable there; with n == 0 nothing is read.
FAMILY_EXPORT base::ByteString addrToByteArray(std::size_t n, const void* addr);

/// The global variable name that denotes addrToByteArray, in this package's module
/// "Language.Lambda.MQ.Syntax".
FAMILY_EXPORT const base::syntax::Name& addrToByteArrayName();

/// `path` unchanged when it begins with "/" (the root is then not asked for); otherwise the
/// package root joined with `path` by the POSIX rule (the root alone for an empty path).
FAMILY_EXPORT base::syntax::Q<std::string> makeRelativeToProject(const std::string& path);

/// The POSIX join: `root` alone when `path` is empty, `path` alone when `root` is; one "/"
/// between them unless `root` already ends in one.
FAMILY_EXPORT std::string joinPosix(const std::string& root, const std::string& path);

}  // namespace metaquote
