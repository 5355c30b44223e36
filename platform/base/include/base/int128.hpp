#pragma once
// The 128-bit integers, an extension of GCC and Clang: named once here, under __extension__, so
// that the headers using them compile with -Wpedantic.

namespace base {

/// The signed 128-bit integer.
__extension__ typedef __int128 Int128;
/// The unsigned 128-bit integer.
__extension__ typedef unsigned __int128 UInt128;

}  // namespace base
