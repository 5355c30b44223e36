#pragma once
// The common instances, compiled once in the library (src/instances_*.cpp) instead of in every
// file that uses them: the encoders, decoders, list machinery and run functions of the
// fixed-width integers, truth values, characters, floating point, strings and big numbers, of
// lists of those, and of the optional values and pairs users reach for most. Each costs the
// library's build more than a test file's use of it, so the set stays small.
// binary/binary.hpp includes it at its end, after everything it names.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "binary/binary.hpp"

namespace binary::detail {
using PairIntInt = std::pair<std::int64_t, std::int64_t>;
using PairStringInt = std::pair<std::u32string, std::int64_t>;
}  // namespace binary::detail

// X(T) for each common element type. The formatter's layout of these lists is not stable from one
// run to the next, so they keep a hand layout.
// clang-format off
#define BINARY_DETAIL_COMMON_ELEMENTS(X) \
  X(std::int8_t) X(std::int16_t) X(std::int32_t) X(std::int64_t) \
  X(std::uint8_t) X(std::uint16_t) X(std::uint32_t) X(std::uint64_t) \
  X(bool) X(char32_t) X(double) X(float) \
  X(std::u32string) X(base::Integer) X(base::Natural)
// The element types whose optional values are common.
#define BINARY_DETAIL_COMMON_OPTIONALS(X) X(std::int64_t) X(std::u32string)
#define BINARY_DETAIL_FIXED_WIDTH(X) \
  X(std::int8_t) X(std::int16_t) X(std::int32_t) X(std::int64_t) \
  X(std::uint8_t) X(std::uint16_t) X(std::uint32_t) X(std::uint64_t)
#define BINARY_DETAIL_COMMON_PAIRS(X) X(binary::detail::PairIntInt) X(binary::detail::PairStringInt)
// clang-format on

// Everything a type T is put, got and run with; EXTERN is `extern` for the declarations that
// the headers make and empty for the definitions in the library. Decoder<T> itself is left out:
// declared `extern`, a class has every inline member instantiated in each file that includes
// this header (about a CPU-second a file for these types), while its members are accessors
// that a file instantiates cheaply where it uses them.
#define BINARY_DETAIL_VALUE_INSTANCES(EXTERN, T)                                                             \
  EXTERN template FAMILY_EXPORT binary::Decoder<T> binary::detail::typed<T>(binary::detail::ErasedDecoder);  \
  EXTERN template FAMILY_EXPORT binary::Decoder<T> binary::runGetIncremental<T>(const binary::Get<T>&);      \
  EXTERN template FAMILY_EXPORT binary::Decoder<T> binary::pushChunk<T>(const binary::Decoder<T>&,           \
                                                                        const base::ByteString&);            \
  EXTERN template FAMILY_EXPORT binary::Decoder<T> binary::pushEndOfInput<T>(const binary::Decoder<T>&);     \
  EXTERN template FAMILY_EXPORT binary::RunResult<T> binary::runGetOrFail<T>(const binary::Get<T>&,          \
                                                                             const base::LazyByteString&);   \
  EXTERN template FAMILY_EXPORT T binary::runGet<T>(const binary::Get<T>&, const base::LazyByteString&);     \
  EXTERN template FAMILY_EXPORT std::pair<binary::Decoder<T>, base::LazyByteString> binary::detail::feed<T>( \
      const binary::Get<T>&, base::LazyByteString);                                                          \
  EXTERN template FAMILY_EXPORT binary::Put binary::put<T>(const T&);                                        \
  EXTERN template FAMILY_EXPORT binary::Get<T> binary::get<T>();                                             \
  EXTERN template FAMILY_EXPORT base::LazyByteString binary::encode<T>(const T&);                            \
  EXTERN template FAMILY_EXPORT T binary::decode<T>(const base::LazyByteString&);                            \
  EXTERN template FAMILY_EXPORT binary::RunResult<T> binary::decodeOrFail<T>(const base::LazyByteString&);
// The list machinery of an element type S.
#define BINARY_DETAIL_LIST_MACHINERY(EXTERN, S)                                               \
  EXTERN template FAMILY_EXPORT binary::Put binary::putList<S>(const std::vector<S>&);        \
  EXTERN template FAMILY_EXPORT binary::Put binary::defaultPutList<S>(const std::vector<S>&); \
  EXTERN template FAMILY_EXPORT binary::Get<std::vector<S>> binary::getElements<S>(std::int64_t);

// The instances of the element types, of lists and optional values of them, and of the pairs.
#define BINARY_DETAIL_ELEMENT_INSTANCES(EXTERN, S) \
  BINARY_DETAIL_VALUE_INSTANCES(EXTERN, S) BINARY_DETAIL_LIST_MACHINERY(EXTERN, S)
#define BINARY_DETAIL_FIXED_INSTANCES(EXTERN, S) EXTERN template struct binary::Binary<S>;
#define BINARY_DETAIL_LIST_INSTANCES(EXTERN, S) \
  BINARY_DETAIL_VALUE_INSTANCES(EXTERN, std::vector<S>) EXTERN template struct binary::Binary<std::vector<S>>;
#define BINARY_DETAIL_OPTIONAL_INSTANCES(EXTERN, S) \
  BINARY_DETAIL_VALUE_INSTANCES(EXTERN, std::optional<S>) EXTERN template struct binary::Binary<std::optional<S>>;
#define BINARY_DETAIL_PAIR_INSTANCES(EXTERN, P) \
  BINARY_DETAIL_VALUE_INSTANCES(EXTERN, P) EXTERN template struct binary::Binary<P>;

#define BINARY_DETAIL_EXTERN_ELEMENT(S) BINARY_DETAIL_ELEMENT_INSTANCES(extern, S)
#define BINARY_DETAIL_EXTERN_FIXED(S) BINARY_DETAIL_FIXED_INSTANCES(extern, S)
#define BINARY_DETAIL_EXTERN_LIST(S) BINARY_DETAIL_LIST_INSTANCES(extern, S)
#define BINARY_DETAIL_EXTERN_OPTIONAL(S) BINARY_DETAIL_OPTIONAL_INSTANCES(extern, S)
#define BINARY_DETAIL_EXTERN_PAIR(P) BINARY_DETAIL_PAIR_INSTANCES(extern, P)
BINARY_DETAIL_COMMON_ELEMENTS(BINARY_DETAIL_EXTERN_ELEMENT)
BINARY_DETAIL_FIXED_WIDTH(BINARY_DETAIL_EXTERN_FIXED)
BINARY_DETAIL_COMMON_ELEMENTS(BINARY_DETAIL_EXTERN_LIST)
BINARY_DETAIL_COMMON_OPTIONALS(BINARY_DETAIL_EXTERN_OPTIONAL)
BINARY_DETAIL_COMMON_PAIRS(BINARY_DETAIL_EXTERN_PAIR)
