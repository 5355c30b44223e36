/*
 * Lays a matrix out as text, its elements lined up on their decimal points behind a shape header.
 * A first pass renders the elements, splits them at the point and records the widest half on
 * either side; a second pass pads to those widths. The widths must therefore be complete before a
 * line is written.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gridmath/matrix/types.hpp"

namespace gridmath {

namespace {
// Fixed notation with four decimals, then trailing zeros and a trailing point removed.
std::string renderElement(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  // The longest finite double takes 309 integer digits, a sign, a point and four decimals.
  char buffer[400];
  const int size = std::snprintf(buffer, sizeof buffer, "%.4f", x);
  std::string s(buffer, static_cast<std::size_t>(size));
  while (!s.empty() && s.back() == '0') s.pop_back();
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}
}  // namespace

std::string debug(const Matrix& m) {
  const Vector& v = m._vector();
  if (v.length() == 0) return "";
  struct Parts {
    std::string integral, fraction;
  };
  std::vector<Parts> parts;
  parts.reserve(static_cast<std::size_t>(v.length()));
  std::size_t widthL = 0, widthT = 0;
  for (double x : v) {
    const std::string s = renderElement(x);
    // A whole number, NaN or an infinity has no point, so find gives npos and the text goes
    // entirely into the integral half; otherwise the point stays with the fraction.
    const std::size_t dot = s.find('.');
    Parts p{s.substr(0, dot), dot == std::string::npos ? std::string() : s.substr(dot)};
    widthL = std::max(widthL, p.integral.size());
    widthT = std::max(widthT, p.fraction.size());
    parts.push_back(std::move(p));
  }
  std::string header(1, '(');
  header.append(std::to_string(m.rows())).append(1, ',').append(std::to_string(m.cols())).append(") ");
  const std::string continuation(header.size(), ' ');
  // Falls back to one line when a non-empty vector is wrapped with no columns; a step of zero
  // would never end the loop below.
  const std::size_t perLine = m.cols() > 0 ? static_cast<std::size_t>(m.cols()) : parts.size();

  std::string out;
  std::string line;
  for (std::size_t start = 0; start < parts.size(); start += perLine) {
    line.clear();
    const std::size_t stop = std::min(parts.size(), start + perLine);
    for (std::size_t k = start; k < stop; ++k) {
      if (k != start) line.push_back(' ');
      const Parts& p = parts[k];
      // With 1, 2.5, -3 and 10 both widths are 2, so 1 becomes a space, the digit and two spaces.
      line.append(widthL - p.integral.size(), ' ');
      line += p.integral;
      line += p.fraction;
      line.append(widthT - p.fraction.size(), ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += start == 0 ? header : continuation;
    out += line;
    out.push_back('\n');
  }
  return out;
}

}  // namespace gridmath
