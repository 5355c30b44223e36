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

/// A list of values: a list of characters is a code-point string, any other list a vector.
template <class A>
using List = std::conditional_t<std::is_same_v<A, char32_t>, std::u32string, std::vector<A>>;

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
