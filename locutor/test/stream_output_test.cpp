// Values of the parser and URI libraries print their text form with <<.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/show.hpp"
#include "locutor/uri.hpp"
#include "tessel/error.hpp"
#include "tessel/pos.hpp"

namespace {

TEST(StreamOutput, WritesTheTextFormOfEachLibrarysValues) {
  const tessel::SourcePos pos = tessel::newPos(U"in.txt", 3, 7);
  const tessel::ParseError err = tessel::newErrorMessage(tessel::Expect(U"digit"), pos);
  const auto uri = locutor::parseURI(U"http://user:secret@example.org/a?q#f");
  ASSERT_TRUE(uri);
  std::ostringstream os;
  os << pos << '|' << err << '|' << *uri << '|' << uri->uriAuthority;
  EXPECT_EQ(os.str(),
            base::show(pos) + "|" + base::show(err) + "|" + base::show(*uri) + "|" + base::show(uri->uriAuthority));
  EXPECT_EQ(base::show(pos), "\"in.txt\" (line 3, column 7)");
  EXPECT_NE(os.str().find("http://user:...@example.org/a?q#f"), std::string::npos) << os.str();
}

}  // namespace
