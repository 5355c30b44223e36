#pragma once
// The declaration of the Binary table (binary/class.hpp), for the machinery its defaults rest on.

namespace binary {
/// A type's encoder, decoder and list encoder; see binary/class.hpp.
template <class T, class Enable = void>
struct Binary;
}  // namespace binary
