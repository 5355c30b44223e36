#pragma once
// The names every part of the parser shares, declared before the engine that uses them: the
// stream interface, the state and the parser type are defined in tessel/prim.hpp.
#include <string>
#include <type_traits>
#include <vector>

#include "base/hkt.hpp"
#include "base/prelude.hpp"

namespace tessel {

using base::Either;
using base::Unit;
using base::unit;
/// The identity computation: a parser over it has no effects besides parsing.
using Identity = base::IdentityF;

/// ListOf<A, Codes>::type: the list type of `A`, `Codes` for code points. The code-point string
/// is a parameter so that it is spelt in every signature returning a list: g++ and clang then
/// mangle those signatures alike (an expression such as `std::is_same_v<A, char32_t>` is mangled
/// differently, and a string type hidden behind a member gets clang's implicit ABI tag only).
template <class A, class Codes>
struct ListOf {
  using type = std::vector<A>;
};
template <class Codes>
struct ListOf<char32_t, Codes> {
  using type = Codes;
};

/// A list of values: a list of characters is a code-point string, any other list a vector.
template <class A>
using List = typename ListOf<A, std::u32string>::type;

/// Stream<S>: `Token`, `peek` (the first token, if any) and `advance` (drop the first token in
/// place). Instances: tessel/detail/stream.hpp and tessel/detail/byte_streams.hpp.
template <class S, class = void>
struct Stream;

/// The token type of stream type `S`.
template <class S>
using TokenOf = typename Stream<S>::Token;

template <class S, class U>
struct State;

template <class S, class U, class M, class A>
class TesselT;

}  // namespace tessel
