#pragma once
// Parse errors: a position and a list of messages of four kinds, merged while parsing and
// rendered only when shown.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/lazy.hpp"
#include "base/lazy_list.hpp"
#include "base/prelude.hpp"
#include "base/show.hpp"
#include "tessel/pos.hpp"

namespace tessel {

enum class MessageKind : std::uint8_t { SysUnExpect = 0, UnExpect = 1, Expect = 2, Message = 3 };

// Equality and ordering look at the kind only, never at the text.
class FAMILY_EXPORT Message {
 public:
  Message() noexcept = default;
  Message(MessageKind kind, std::u32string text)
      : kind_(kind), text_(text.empty() ? nullptr : std::make_shared<const std::u32string>(std::move(text))) {}
  // Shares an already built text: labels and shown tokens are built once, not per failure.
  Message(MessageKind kind, std::shared_ptr<const std::u32string> text) noexcept
      : kind_(kind), text_(std::move(text)) {}
  MessageKind kind() const noexcept { return kind_; }
  const std::u32string& text() const noexcept { return text_ ? *text_ : emptyText(); }

  friend bool operator==(const Message& a, const Message& b) noexcept { return a.kind_ == b.kind_; }
  friend std::strong_ordering operator<=>(const Message& a, const Message& b) noexcept { return a.kind_ <=> b.kind_; }

 private:
  static const std::u32string& emptyText() noexcept;
  MessageKind kind_ = MessageKind::SysUnExpect;
  std::shared_ptr<const std::u32string> text_;
};

// The four constructors; the last is `Msg` because `Message` names the type.
inline Message SysUnExpect(std::u32string t) { return {MessageKind::SysUnExpect, std::move(t)}; }
inline Message UnExpect(std::u32string t) { return {MessageKind::UnExpect, std::move(t)}; }
inline Message Expect(std::u32string t) { return {MessageKind::Expect, std::move(t)}; }
inline Message Msg(std::u32string t) { return {MessageKind::Message, std::move(t)}; }

inline const std::u32string& messageString(const Message& m) noexcept { return m.text(); }
inline int fromEnum(const Message& m) noexcept { return static_cast<int>(m.kind()); }
// Messages are not an enumeration of values: these always raise "toEnum is undefined for Message".
[[noreturn]] FAMILY_EXPORT Message toEnumMessage(long long n);
[[noreturn]] FAMILY_EXPORT Message succ(const Message& m);
[[noreturn]] FAMILY_EXPORT Message pred(const Message& m);
/// A list of messages none of which can be looked at: every element raises "toEnum is undefined
/// for Message" when forced.
using MessageEnumeration = base::LazyList<base::Lazy<Message>>;
/// As long as the integer enumeration over the kind numbers, up to the largest `int64_t` (so
/// endless in practice); built as it is walked.
FAMILY_EXPORT MessageEnumeration enumFrom(const Message& x);
/// Steps by kind(y) - kind(x), up to the largest `int64_t` or, stepping down, the smallest; a step
/// of 0 is endless.
FAMILY_EXPORT MessageEnumeration enumFromThen(const Message& x, const Message& y);
/// kind(y) - kind(x) + 1 elements, none when kind(y) is smaller.
FAMILY_EXPORT MessageEnumeration enumFromTo(const Message& x, const Message& y);
/// Steps by kind(y) - kind(x) and stops at kind(z), as integers do.
FAMILY_EXPORT MessageEnumeration enumFromThenTo(const Message& x, const Message& y, const Message& z);
// `max` gives the second argument when the first's kind is not greater, `min` the first.
FAMILY_EXPORT const Message& max(const Message& a, const Message& b) noexcept;
FAMILY_EXPORT const Message& min(const Message& a, const Message& b) noexcept;

class FAMILY_EXPORT ParseError {
 public:
  using Messages = std::vector<Message>;

  ParseError() = default;
  explicit ParseError(SourcePos pos) : pos_(std::move(pos)) {}
  ParseError(SourcePos pos, std::span<const Message> msgs);
  ParseError(SourcePos pos, std::initializer_list<Message> msgs)
      : ParseError(std::move(pos), std::span<const Message>(msgs.begin(), msgs.size())) {}
  ParseError(SourcePos pos, const Messages& msgs) : ParseError(std::move(pos), std::span<const Message>(msgs)) {}
  // An error built from the messages of a and then those of b, in one allocation.
  ParseError(SourcePos pos, std::span<const Message> a, std::span<const Message> b);

  const SourcePos& pos() const noexcept { return pos_; }
  // The messages in stored (added and merged) order.
  std::span<const Message> rawMessages() const noexcept { return {msgs_.get(), count_}; }
  bool hasMessages() const noexcept { return count_ != 0; }
  void setPos(SourcePos p) { pos_ = std::move(p); }

 private:
  SourcePos pos_;
  std::shared_ptr<const Message[]> msgs_;  // one allocation per error
  std::size_t count_ = 0;
};

inline const SourcePos& errorPos(const ParseError& e) noexcept { return e.pos(); }
// Sorted by kind with a stable sort.
FAMILY_EXPORT std::vector<Message> errorMessages(const ParseError& e);
inline bool errorIsUnknown(const ParseError& e) noexcept { return !e.hasMessages(); }
FAMILY_EXPORT ParseError newErrorUnknown(SourcePos pos);
FAMILY_EXPORT ParseError newErrorMessage(Message m, SourcePos pos);
FAMILY_EXPORT ParseError addErrorMessage(Message m, const ParseError& e);
FAMILY_EXPORT ParseError setErrorPos(SourcePos pos, const ParseError& e);
FAMILY_EXPORT ParseError setErrorMessage(Message m, const ParseError& e);
FAMILY_EXPORT ParseError mergeError(const ParseError& e1, const ParseError& e2);

namespace detail {
// What mergeError keeps, for every form an error takes: the error with messages, else the one
// further on, else both listed when both have messages, else the first.
enum class MergeKeep : std::uint8_t { First, Second, Both };
template <class E>
MergeKeep mergeKeep(const E& e1, const E& e2) noexcept {
  const bool m1 = e1.hasMessages();
  if (m1 != e2.hasMessages()) return m1 ? MergeKeep::First : MergeKeep::Second;
  const SourcePos& p1 = e1.pos();
  const SourcePos& p2 = e2.pos();
  if (p1.line() != p2.line()) return p1.line() > p2.line() ? MergeKeep::First : MergeKeep::Second;
  if (p1.column() != p2.column()) return p1.column() > p2.column() ? MergeKeep::First : MergeKeep::Second;
  return m1 ? MergeKeep::Both : MergeKeep::First;
}
}  // namespace detail
// The error whose Expect messages are exactly `expects`, in front of e's other messages.
FAMILY_EXPORT ParseError setExpectMessages(const ParseError& e, std::span<const Message> expects);

FAMILY_EXPORT std::u32string showErrorMessages(std::u32string_view orWord, std::u32string_view unknownText,
                                               std::u32string_view expectingWord, std::u32string_view unexpectedWord,
                                               std::u32string_view endOfInputText, const std::vector<Message>& msgs);

// The position, ":" and the message lines. UTF-8.
FAMILY_EXPORT std::string show(const ParseError& e);
FAMILY_EXPORT void showsPrec(int d, const ParseError& e, std::string& out);
FAMILY_EXPORT std::string showList(const std::vector<ParseError>& es);

// Same position and the same message texts in kind order; the kinds themselves are not compared.
FAMILY_EXPORT bool operator==(const ParseError& a, const ParseError& b);

// A ParseError raised as an exception; what() is its text form.
class FAMILY_EXPORT ParseErrorException : public base::Exception {
 public:
  explicit ParseErrorException(ParseError e);
  const ParseError& error() const noexcept { return error_; }

 private:
  ParseError error_;
};

// Older names.
inline base::Ordering messageCompare(const Message& a, const Message& b) noexcept { return base::compare(a, b); }
inline bool messageEq(const Message& a, const Message& b) noexcept { return a == b; }

}  // namespace tessel

template <>
struct base::Show<tessel::ParseError> {
  static void showsPrec(int d, const tessel::ParseError& e, std::string& out) { tessel::showsPrec(d, e, out); }
};
