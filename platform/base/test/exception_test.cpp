/*
 * Checks the exception types' message texts, their place under a common base, and the extra data
 * they carry. I/O errors are built directly, from errno numbers, and from a real failed open, so
 * the path from system call to readable message is covered. Other cases confirm that copies keep
 * their data and that an error's location stays apart from its message.
 */
#include "base/exception.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace {

TEST(Exception, ErrorCallCarriesTheExactMessage) {
  try {
    base::error("Prelude.head: empty list");
    FAIL();
  } catch (const base::Exception& e) {
    EXPECT_STREQ(e.what(), "Prelude.head: empty list");
    // Caught through the base reference, the object must still be an ErrorCall, not a sliced copy.
    EXPECT_NE(dynamic_cast<const base::ErrorCall*>(&e), nullptr);
  }
  base::ErrorCall a("x");
  base::ErrorCall b = a;  // copies share the text
  // EXPECT_EQ on two const char* values compares the pointers, so this fails if the copy holds its
  // own equal text.
  EXPECT_EQ(a.what(), b.what());
}

TEST(Exception, IOErrorText) {
  struct Case {
    base::IOError e;
    const char* text;
  };
  using T = base::IOErrorType;
  // The cases cover which parts appear: a handle stands in front when there is no path, a path
  // wins when both are given, and an empty description drops the parentheses. With operation and
  // description both empty, OtherError leaves just "failed".
  const Case cases[] = {
      {base::IOError(T::NoSuchThing, "openBinaryFile", "No such file or directory", "missing.bin", ENOENT),
       "missing.bin: openBinaryFile: does not exist (No such file or directory)"},
      {base::IOError(T::EndOfFile, "hGetLine", "", std::nullopt, 0, "{handle: <stdin>}"),
       "{handle: <stdin>}: hGetLine: end of file"},
      {base::IOError(T::ResourceBusy, "withFile", "file is locked", "a.txt"),
       "a.txt: withFile: resource busy (file is locked)"},
      {base::userError("bad input"), "user error (bad input)"},
      {base::IOError(T::OtherError, "", ""), "failed"},
      {base::IOError(T::IllegalOperation, "hPutStr", "handle is closed", "f", 0, "{handle: f}"),
       "f: hPutStr: illegal operation (handle is closed)"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.e.what(), c.text);
}

TEST(Exception, ErrnoMapping) {
  using T = base::IOErrorType;
  EXPECT_EQ(base::ioErrorTypeFromErrno(ENOENT), T::NoSuchThing);
  EXPECT_EQ(base::ioErrorTypeFromErrno(EACCES), T::PermissionDenied);
  EXPECT_EQ(base::ioErrorTypeFromErrno(EEXIST), T::AlreadyExists);
  EXPECT_EQ(base::ioErrorTypeFromErrno(EBUSY), T::ResourceBusy);
  EXPECT_EQ(base::ioErrorTypeFromErrno(EMFILE), T::ResourceExhausted);
  EXPECT_EQ(base::ioErrorTypeFromErrno(EPIPE), T::ResourceVanished);
  EXPECT_EQ(base::ioErrorTypeFromErrno(ENOTTY), T::IllegalOperation);
  EXPECT_EQ(base::ioErrorTypeFromErrno(EINTR), T::Interrupted);
  // An errno value with no mapping falls back to OtherError instead of failing.
  EXPECT_EQ(base::ioErrorTypeFromErrno(99999), T::OtherError);

  // The failed open sets errno to ENOENT, which throwErrno turns into the error. A call placed
  // between them could overwrite errno and change the result.
  int fd = ::open("/nonexistent-dir/missing.bin", O_RDONLY);
  ASSERT_EQ(fd, -1);
  try {
    base::throwErrno("openBinaryFile", "missing.bin");
    FAIL();
  } catch (const base::IOError& e) {
    EXPECT_STREQ(e.what(), "missing.bin: openBinaryFile: does not exist (No such file or directory)");
    EXPECT_EQ(e.errnoValue(), ENOENT);
    EXPECT_EQ(e.operation(), "openBinaryFile");
    EXPECT_EQ(e.path(), "missing.bin");
    EXPECT_TRUE(base::isDoesNotExistError(e));
    EXPECT_FALSE(base::isPermissionError(e));
    // Only the path and operation change; the error type and the reason text carry over.
    auto moved = e.withPath("other.bin").withOperation("openFile");
    EXPECT_STREQ(moved.what(), "other.bin: openFile: does not exist (No such file or directory)");
  }
}

TEST(Exception, ArithmeticTexts) {
  using A = base::ArithException;
  const std::pair<A::Kind, const char*> cases[] = {
      {A::Overflow, "arithmetic overflow"},
      {A::Underflow, "arithmetic underflow"},
      {A::LossOfPrecision, "loss of precision"},
      {A::DivideByZero, "divide by zero"},
      {A::Denormal, "denormal"},
      {A::RatioZeroDenominator, "Ratio has zero denominator"},
  };
  for (auto [k, text] : cases) {
    A e(k);
    EXPECT_STREQ(e.what(), text);
    // The kind stays readable after construction, so a handler can branch on it without parsing
    // the text.
    EXPECT_EQ(e.kind(), k);
  }
}

TEST(Exception, OthersAndHierarchy) {
  EXPECT_STREQ(base::NonTermination().what(), "<<loop>>");
  EXPECT_STREQ(base::PatternMatchFail("f.hs:3:1-9: Non-exhaustive patterns in function f").what(),
               "f.hs:3:1-9: Non-exhaustive patterns in function f");
  EXPECT_THROW(throw base::AssertionFailed("x"), base::Exception);
  // Catching std::exception also catches these errors, so handlers that know nothing of base still
  // see them.
  EXPECT_THROW(throw base::ArithException(base::ArithException::Overflow), std::exception);
}

TEST(Exception, ErrorCallLocationStaysOutOfTheMessage) {
  try {
    base::errorAt("M.f: bad", "M.Internal");
    FAIL() << "no throw";
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "M.f: bad");
    // The location is a pointer that may be null, so it is asserted before being dereferenced.
    ASSERT_NE(e.location(), nullptr);
    EXPECT_EQ(*e.location(), "M.Internal");
    base::ErrorCall copy = e;
    // Copying an ErrorCall keeps its location as well as its text.
    EXPECT_EQ(*copy.location(), "M.Internal");
  }
  // An error built from a message alone has no location, and reports that as null.
  EXPECT_EQ(base::ErrorCall("plain").location(), nullptr);
}

}  // namespace
