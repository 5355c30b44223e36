#pragma once
// What a library built with hidden visibility (family_library's HIDDEN) exports: the functions
// it compiles, the classes whose members it defines, its explicit instantiations, and the
// variables its inline code shares with the program. Everything else it builds stays its own.

/// Exports the declaration it precedes from the library that defines it.
#define FAMILY_EXPORT __attribute__((visibility("default")))
