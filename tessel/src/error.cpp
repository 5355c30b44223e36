/*
 * Builds, combines, compares and prints parse errors, each a position plus an array of messages.
 * Constructors and setters keep messages in the order given, repeats included; sorting by kind
 * waits until errorMessages, which both printing and equality go through. Printing then splits the
 * sorted list into runs by kind and drops empty or repeated texts. The enumeration functions
 * compute only a length from message kinds, because every element they yield fails when demanded.
 */
#include "tessel/error.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/utf8.hpp"

namespace tessel {

namespace {
constexpr const char* kToEnum = "toEnum is undefined for Message";

// The length of the integer enumeration from a stepping through b towards c; none when endless.
std::optional<std::uint64_t> enumerationLength(std::int64_t a, std::int64_t b, std::int64_t c) {
  // Differences are taken modulo 2^64: each true difference below lies in [0, 2^64).
  const auto ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b), uc = static_cast<std::uint64_t>(c);
  if (b >= a) {
    // The second element already passes the limit, so at most the first remains: a=1, b=3, c=2
    // gives 1, and c=0 gives 0.
    if (c < b) return c < a ? 0 : 1;
    // A zero step never reaches the limit; returning here also keeps the division below from
    // dividing by zero.
    if (b == a) return std::nullopt;
    // For a=1, b=3, c=8 this is 7/2+1 = 4, the elements 1, 3, 5, 7.
    return (uc - ua) / (ub - ua) + 1;
  }
  if (c > b) return c > a ? 0 : 1;
  // The descending mirror image: a=5, b=3, c=0 gives 5/2+1 = 3, the elements 5, 3, 1.
  return (ua - uc) / (ua - ub) + 1;
}

MessageEnumeration failingMessages(std::optional<std::uint64_t> length) {
  // One failing cell shared by every element: it keeps its failure and raises it on each demand.
  auto endless = MessageEnumeration::repeat(base::Lazy<Message>([]() -> Message { base::error(kToEnum); }));
  return length ? endless.take(*length) : endless;
}

std::int64_t kindOf(const Message& m) { return static_cast<std::int64_t>(m.kind()); }
constexpr std::int64_t kMaxInt = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinInt = std::numeric_limits<std::int64_t>::min();
}  // namespace

MessageEnumeration enumFrom(const Message& x) {
  return failingMessages(enumerationLength(kindOf(x), kindOf(x) + 1, kMaxInt));
}
MessageEnumeration enumFromThen(const Message& x, const Message& y) {
  // The limit lies in the direction of the step; equal kinds take kMaxInt and so give an endless
  // enumeration.
  return failingMessages(enumerationLength(kindOf(x), kindOf(y), kindOf(y) >= kindOf(x) ? kMaxInt : kMinInt));
}
MessageEnumeration enumFromTo(const Message& x, const Message& y) {
  return failingMessages(enumerationLength(kindOf(x), kindOf(x) + 1, kindOf(y)));
}
MessageEnumeration enumFromThenTo(const Message& x, const Message& y, const Message& z) {
  return failingMessages(enumerationLength(kindOf(x), kindOf(y), kindOf(z)));
}

Message toEnumMessage(long long) { base::error(kToEnum); }
Message succ(const Message&) { base::error(kToEnum); }
Message pred(const Message&) { base::error(kToEnum); }
// On equal kinds max returns b and min returns a, so the two together still yield both arguments.
// The result refers to an argument and must not outlive it.
const Message& max(const Message& a, const Message& b) noexcept { return a.kind() <= b.kind() ? b : a; }
const Message& min(const Message& a, const Message& b) noexcept { return a.kind() <= b.kind() ? a : b; }

const std::u32string& Message::emptyText() noexcept {
  static const std::u32string empty;
  return empty;
}

ParseError::ParseError(SourcePos pos, std::span<const Message> msgs) : ParseError(std::move(pos), msgs, {}) {}

ParseError::ParseError(SourcePos pos, std::span<const Message> a, std::span<const Message> b)
    : pos_(std::move(pos)), count_(a.size() + b.size()) {
  // With no messages nothing is allocated, and msgs_ keeps its default value.
  if (count_ == 0) return;
  auto arr = std::make_shared<Message[]>(count_);
  std::size_t i = 0;
  // Messages of a come before those of b, an order that the stable sort in errorMessages preserves
  // within each kind.
  for (const auto& m : a) arr[i++] = m;
  for (const auto& m : b) arr[i++] = m;
  msgs_ = std::move(arr);
}

// Replaces every Expect message with the given ones, placed first; an empty span just removes
// them. The first pass counts the survivors so that one reservation is enough.
ParseError setExpectMessages(const ParseError& e, std::span<const Message> expects) {
  std::size_t others = 0;
  for (const Message& x : e.rawMessages())
    if (x.kind() != MessageKind::Expect) ++others;
  std::vector<Message> ms;
  ms.reserve(expects.size() + others);
  ms.insert(ms.end(), expects.begin(), expects.end());
  for (const Message& x : e.rawMessages())
    if (x.kind() != MessageKind::Expect) ms.push_back(x);
  return ParseError(e.pos(), ms);
}

std::vector<Message> errorMessages(const ParseError& e) {
  std::vector<Message> ms(e.rawMessages().begin(), e.rawMessages().end());
  // Stability matters: messages of one kind stay in insertion order, which decides the order of
  // the printed alternatives and the outcome of operator==.
  std::stable_sort(ms.begin(), ms.end(), [](const Message& a, const Message& b) { return a.kind() < b.kind(); });
  return ms;
}

ParseError newErrorUnknown(SourcePos pos) { return ParseError(std::move(pos)); }
ParseError newErrorMessage(Message m, SourcePos pos) { return ParseError(std::move(pos), {std::move(m)}); }

ParseError addErrorMessage(Message m, const ParseError& e) {
  // The span points at the local m, which is fine because the constructor copies the messages
  // before returning.
  return ParseError(e.pos(), std::span<const Message>(&m, 1), e.rawMessages());
}

ParseError setErrorPos(SourcePos pos, const ParseError& e) {
  ParseError r = e;
  r.setPos(std::move(pos));
  return r;
}

ParseError setErrorMessage(Message m, const ParseError& e) {
  ParseError::Messages ms;
  ms.reserve(e.rawMessages().size() + 1);
  // The kind is read before m is moved from, since the loop below needs it to drop the messages
  // being replaced.
  const MessageKind k = m.kind();
  ms.push_back(std::move(m));
  for (const Message& x : e.rawMessages())
    if (x.kind() != k) ms.push_back(x);
  return ParseError(e.pos(), ms);
}

ParseError mergeError(const ParseError& e1, const ParseError& e2) {
  switch (detail::mergeKeep(e1, e2)) {
    case detail::MergeKeep::First:
      return e1;
    case detail::MergeKeep::Second:
      return e2;
    case detail::MergeKeep::Both:
      break;
  }
  // When both are kept, the result takes e1's position and e1's messages come first. Duplicates
  // stay in and are removed only when printing.
  return ParseError(e1.pos(), e1.rawMessages(), e2.rawMessages());
}

namespace {

using Texts = std::vector<std::u32string>;

// Drops empty strings and later repeats, keeping first occurrences in order. The search is linear
// for each element, so it suits short lists.
Texts clean(const Texts& xs) {
  Texts out;
  for (const auto& x : xs) {
    if (x.empty()) continue;
    if (std::find(out.begin(), out.end(), x) != out.end()) continue;
    out.push_back(x);
  }
  return out;
}

// Needs at least one element, because xs.back() is read unconditionally. With the word "or", {a,
// b, c} becomes "a, b or c", with no comma before the last word.
std::u32string joinOr(std::u32string_view orWord, const Texts& xs) {
  if (xs.size() == 1) return xs[0];
  std::u32string out;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    if (i) out += U", ";
    out += xs[i];
  }
  out += U" ";
  out += orWord;
  out += U" ";
  out += xs.back();
  return out;
}

std::u32string group(std::u32string_view orWord, std::u32string_view prefix, const std::vector<Message>& ms) {
  Texts ts;
  for (const auto& m : ms) ts.push_back(m.text());
  ts = clean(ts);
  // Returning before the prefix is added leaves the section wholly empty, so the caller's clean
  // drops it instead of printing a lone "expecting".
  if (ts.empty()) return {};
  std::u32string out;
  if (!prefix.empty()) {
    out += prefix;
    out += U" ";
  }
  out += joinOr(orWord, ts);
  return out;
}

}  // namespace

std::u32string showErrorMessages(std::u32string_view orWord, std::u32string_view unknownText,
                                 std::u32string_view expectingWord, std::u32string_view unexpectedWord,
                                 std::u32string_view endOfInputText, const std::vector<Message>& msgs) {
  if (msgs.empty()) return std::u32string(unknownText);
  std::size_t i = 0;
  // Each call consumes the run of kind k at the current index, so msgs must already be sorted by
  // kind and the three calls must follow that order. Anything left over lands in rest and prints
  // without a prefix.
  auto run = [&](MessageKind k) {
    std::vector<Message> r;
    while (i < msgs.size() && msgs[i].kind() == k) r.push_back(msgs[i++]);
    return r;
  };
  const auto sys = run(MessageKind::SysUnExpect);
  const auto un = run(MessageKind::UnExpect);
  const auto ex = run(MessageKind::Expect);
  const std::vector<Message> rest(msgs.begin() + static_cast<std::ptrdiff_t>(i), msgs.end());

  Texts sections;
  std::u32string sysSection;
  // System messages count only when there is no UnExpect message at all, even an empty one. Only
  // the first is used, and its empty text stands for the end of input.
  if (un.empty() && !sys.empty()) {
    sysSection = std::u32string(unexpectedWord) + U" ";
    sysSection += sys.front().text().empty() ? std::u32string(endOfInputText) : sys.front().text();
  }
  sections.push_back(std::move(sysSection));
  sections.push_back(group(orWord, unexpectedWord, un));
  sections.push_back(group(orWord, expectingWord, ex));
  sections.push_back(group(orWord, U"", rest));
  std::u32string out;
  // Every surviving section starts on its own line, so non-empty output begins with a newline. If
  // all texts were empty the result is empty, not unknownText.
  for (const auto& s : clean(sections)) {
    out.push_back(U'\n');
    out += s;
  }
  return out;
}

void showsPrec(int, const ParseError& e, std::string& out) {
  showsPrec(0, e.pos(), out);
  out.push_back(':');
  out += base::toUtf8(
      showErrorMessages(U"or", U"unknown parse error", U"expecting", U"unexpected", U"end of input", errorMessages(e)));
}

std::string show(const ParseError& e) {
  std::string out;
  showsPrec(0, e, out);
  return out;
}

std::string showList(const std::vector<ParseError>& es) {
  std::string out = "[";
  for (std::size_t i = 0; i < es.size(); ++i) {
    if (i) out.push_back(',');
    showsPrec(0, es[i], out);
  }
  out.push_back(']');
  return out;
}

// Texts are compared pairwise after sorting by kind, but kinds themselves are not compared. The
// order of messages within one kind therefore matters, while interleaving between kinds does not.
bool operator==(const ParseError& a, const ParseError& b) {
  if (!(a.pos() == b.pos())) return false;
  const auto ma = errorMessages(a), mb = errorMessages(b);
  if (ma.size() != mb.size()) return false;
  for (std::size_t i = 0; i < ma.size(); ++i)
    if (ma[i].text() != mb[i].text()) return false;
  return true;
}

// The base is initialised before error_, so show(e) reads e before it is moved from.
ParseErrorException::ParseErrorException(ParseError e) : base::Exception(show(e)), error_(std::move(e)) {}

}  // namespace tessel
