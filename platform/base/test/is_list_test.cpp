#include "base/is_list.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Items kept in order; the table takes the count from the default.
struct IsListToyBag {
  std::vector<int> items;
  friend bool operator==(const IsListToyBag&, const IsListToyBag&) = default;
};
// Uses the count to size its buffer, as an instance may; the items must still all arrive.
struct IsListToySized {
  std::string chars;
  std::int64_t hint = -1;
};
// A table without toList.
struct IsListToyHalf {};
// A table whose toList gives another list type.
struct IsListToyWrongList {};

}  // namespace

template <>
struct base::IsList<IsListToyBag> : base::IsListDefaults<IsListToyBag> {
  using Item = int;
  using List = std::vector<int>;
  static IsListToyBag fromList(const List& xs) { return {xs}; }
  static List toList(const IsListToyBag& b) { return b.items; }
};

template <>
struct base::IsList<IsListToySized> : base::IsListDefaults<IsListToySized> {
  using Item = char;
  using List = std::string;
  static IsListToySized fromList(const List& xs) { return {xs, -1}; }
  static IsListToySized fromListN(std::int64_t n, const List& xs) {
    IsListToySized s;
    s.chars.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
    s.chars.append(xs);
    s.hint = n;
    return s;
  }
  static List toList(const IsListToySized& s) { return s.chars; }
};

template <>
struct base::IsList<IsListToyHalf> : base::IsListDefaults<IsListToyHalf> {
  using Item = int;
  using List = std::vector<int>;
  static IsListToyHalf fromList(const List&) { return {}; }
};

template <>
struct base::IsList<IsListToyWrongList> : base::IsListDefaults<IsListToyWrongList> {
  using Item = int;
  using List = std::vector<int>;
  static IsListToyWrongList fromList(const List&) { return {}; }
  static std::vector<long> toList(const IsListToyWrongList&) { return {}; }
};

namespace {

template <class T>
concept IsListToyFromListCallable = requires(const std::vector<int>& xs) {
  base::fromList<T>(xs);
};

TEST(IsList, TheConceptChecksTheWholeTable) {
  static_assert(base::IsListInstance<IsListToyBag>);
  static_assert(base::IsListInstance<IsListToySized>);
  static_assert(!base::IsListInstance<int>, "no table at all");
  static_assert(!base::IsListInstance<IsListToyHalf>, "toList missing");
  static_assert(!base::IsListInstance<IsListToyWrongList>, "toList gives another type");
  // Without a table the free functions drop out of overload resolution instead of failing inside.
  static_assert(IsListToyFromListCallable<IsListToyBag>);
  static_assert(!IsListToyFromListCallable<int>);
}

TEST(IsList, TheCountIsAHintOnly) {
  const std::vector<int> xs{3, 1, 2};
  const std::int64_t counts[] = {0, -1, 2, 3, 4, INT64_MAX};
  EXPECT_EQ(base::fromList<IsListToyBag>(xs).items, xs);
  for (std::int64_t n : counts) {
    EXPECT_EQ(base::fromListN<IsListToyBag>(n, xs), base::fromList<IsListToyBag>(xs)) << n;
    EXPECT_EQ(base::IsList<IsListToyBag>::toList(base::fromListN<IsListToyBag>(n, xs)), xs) << n;
  }
  // An instance's own slot replaces the default.
  const IsListToySized s = base::fromListN<IsListToySized>(3, "abc");
  EXPECT_EQ(s.hint, 3);
  EXPECT_EQ(base::IsList<IsListToySized>::toList(s), "abc");
  EXPECT_EQ(base::fromList<IsListToySized>("abc").hint, -1);
}

}  // namespace
