#pragma once
// The declaration of the Binary table (binary/class.hpp), for the machinery its defaults rest on.

#include "base/export.hpp"

namespace binary {
/// A type's encoder, decoder and list encoder; see binary/class.hpp. Exported as a template, so
/// that the library's common instances are, though the headers complete them before they are
/// declared extern.
template <class T, class Enable = void>
struct FAMILY_EXPORT Binary;
}  // namespace binary
