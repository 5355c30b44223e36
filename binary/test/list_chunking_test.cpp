// Lists decoded alike however the input is cut, and integers in every form.
#include <gtest/gtest.h>

#include "instance_support.hpp"

namespace {
using namespace binary;

TEST(Lists, EveryChunkingDecodesAlike) {
  std::vector<std::int64_t> ints;
  for (int i = 0; i < 40; ++i) ints.push_back(static_cast<std::int64_t>(i) * 0x0102030405LL - 77);
  const std::vector<std::u32string> strings = {U"", U"a", U"\xE9t\xE9", U"\x20AC\x10FFFF", std::u32string(70, U'z')};
  std::vector<Entry> entries;
  for (int i = 0; i < 30; ++i)
    entries.push_back({i - 5, i % 3 == 0, std::u32string(static_cast<std::size_t>(i % 7), U'\x3B1')});
  const Bytes intBytes = bytesOf(encode(ints));
  const Bytes stringBytes = bytesOf(encode(strings));
  const Bytes entryBytes = bytesOf(encode(entries));

  expectEveryCutAlike<std::vector<std::int64_t>>(intBytes, "Ints");
  expectEveryCutAlike<std::vector<std::uint16_t>>(cat({count(5), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}),
                                                  "Word16s, a byte over");
  expectEveryCutAlike<std::vector<std::u32string>>(stringBytes, "strings");
  expectEveryCutAlike<std::vector<Entry>>(entryBytes, "records");
  expectEveryCutAlike<std::vector<std::optional<std::u32string>>>(
      bytesOf(encode(std::vector<std::optional<std::u32string>>{std::nullopt, U"ab", U"\x20AC"})), "optional strings");
  // Ends inside an element.
  expectEveryCutAlike<std::vector<std::int64_t>>(Bytes(intBytes.begin(), intBytes.end() - 3), "Ints cut short");
  expectEveryCutAlike<std::vector<std::u32string>>(Bytes(stringBytes.begin(), stringBytes.end() - 5),
                                                   "strings cut short");
  expectEveryCutAlike<std::vector<Entry>>(Bytes(entryBytes.begin(), entryBytes.end() - 2), "records cut short");
  // Faults in the middle: the failure is the one of the element's own decoder.
  Bytes bools = cat({count(12), Bytes(6, 1), {7}, Bytes(5, 0)});
  expectEveryCutAlike<std::vector<bool>>(bools, "Bool 7");
  Bytes badChar = cat({count(2), count(1), {0x61}, count(2), {0x62, 0xF5, 0x80, 0x80, 0x80}});
  expectEveryCutAlike<std::vector<std::u32string>>(badChar, "code point above the range");
  Bytes badEntry = entryBytes;
  badEntry[8 + 4] = 2;  // the first record's flag
  expectEveryCutAlike<std::vector<Entry>>(badEntry, "record with Bool 2");
}

// Integers in lists go through their fast reader; it must read every form as the decoder does.
TEST(Lists, IntegersInEveryForm) {
  struct Case {
    Bytes form;
    base::Integer value;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0, 0}, 0},
      {{0, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {{0, 0x7F, 0xFF, 0xFF, 0xFF}, 2147483647},
      {cat({{1, 1}, count(4), {0, 0, 0, 0x80}}), base::Integer(2147483648LL)},
      {cat({{1, 0xFF}, count(9), {0, 0, 0, 0, 0, 0, 0, 0, 1}}), -(base::Integer(1) << 64)},
      {cat({{1, 1}, count(0)}), 0},                      // long form of zero
      {cat({{7, 1}, count(1), {5}}), 5},                 // any tag but 00 is the long form
      {cat({{1, 0}, count(2), {0x34, 0x12}}), -0x1234},  // any sign but 01 is negative
  };
  Bytes all = count(cases.size());
  std::vector<base::Integer> expected;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    all.insert(all.end(), cases[k].form.begin(), cases[k].form.end());
    expected.push_back(cases[k].value);
    EXPECT_TRUE(decode<base::Integer>(lazyOf({cases[k].form})) == cases[k].value) << "case " << k;
  }
  EXPECT_TRUE(decode<std::vector<base::Integer>>(lazyOf({all})) == expected);
  expectEveryCutAlike<std::vector<base::Integer>>(all, "Integers");
  expectEveryCutAlike<std::vector<base::Integer>>(Bytes(all.begin(), all.end() - 1), "Integers cut short");

  // The writer puts out exactly each value's own form, in order.
  std::vector<base::Integer> values = {0,          -1,           base::Integer(1) << 31, -(base::Integer(1) << 200),
                                       2147483647, -2147483648LL};
  Bytes each = count(values.size());
  for (const auto& v : values) {
    const Bytes one = bytesOf(encode(v));
    each.insert(each.end(), one.begin(), one.end());
  }
  EXPECT_EQ(bytesOf(encode(values)), each);

  // A negative magnitude count can never be met: the end of input, after the count.
  const Bytes negative = cat({count(2), {0, 0, 0, 0, 1}, {1, 1}, Bytes(8, 0xFF), {1, 2, 3}});
  auto r = decodeOrFail<std::vector<base::Integer>>(lazyOf({negative}));
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(std::get<2>(r.left()), "not enough bytes");
  expectEveryCutAlike<std::vector<base::Integer>>(negative, "negative magnitude count");
  // A count larger than the bytes left.
  expectEveryCutAlike<std::vector<base::Integer>>(cat({count(1), {1, 1}, {0, 0, 0, 0, 0, 0, 0x03, 0xE8}, {1, 2}}),
                                                  "count past the end");
}

}  // namespace
