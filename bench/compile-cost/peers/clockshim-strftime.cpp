// The task of examples/clockshim.cpp with strftime(3) and strptime(3): a time of day shown in a
// format, read back with the same format, and a text with more than the format refused. The C
// functions name no hours, so this shows "at 12:00" where clockshim's cases show "at noon".
#include <time.h>

#include <iostream>
#include <string>

namespace {
constexpr const char* kFormat = "at %H:%M";

// The hour of text, or -1 when text is not exactly the format.
int readHour(const std::string& text) {
  tm t{};
  const char* end = strptime(text.c_str(), kFormat, &t);
  return end != nullptr && *end == '\0' ? t.tm_hour : -1;
}
}  // namespace

int main() {
  tm noon{};
  noon.tm_hour = 12;
  char buf[32];
  strftime(buf, sizeof buf, kFormat, &noon);
  std::cout << buf << '\n';
  std::cout << readHour("at 00:00") << '\n';
  const std::string bad = "at 12:00!";
  if (readHour(bad) < 0) std::cout << "no parse of \"" << bad << "\"\n";
}
// Output:
// at 12:00
// 0
// no parse of "at 12:00!"
