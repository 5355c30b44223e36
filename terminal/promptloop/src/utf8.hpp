#pragma once
// Code-point steps over UTF-8 text; a byte that starts no valid sequence counts as one character.
#include <cstddef>
#include <string>

namespace promptloop::detail {

/// The length in bytes of the character starting at s[i].
std::size_t charLength(const std::string& s, std::size_t i);
/// The number of characters in s.
std::size_t countChars(const std::string& s);
/// s without its first n characters (empty when it has fewer).
std::string dropChars(const std::string& s, std::size_t n);
/// s with its characters in reverse order, each character's bytes kept in order.
std::string reverseChars(const std::string& s);
/// The first character of s as a code point (U+FFFD for a byte that starts no valid sequence).
char32_t firstCodePoint(const std::string& s);

}  // namespace promptloop::detail
