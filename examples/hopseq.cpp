// Difference lists: append at both ends in constant time, read the elements out at the end.
#include <iostream>

#include "hopseq/hopseq.hpp"

int main() {
  hopseq::Hopseq<int> d = hopseq::singleton(2);
  d = hopseq::snoc(d, 3);  // 2, 3
  d = hopseq::cons(1, d);  // 1, 2, 3
  d = hopseq::append(d, hopseq::replicate(2, 0));
  std::cout << base::show(d) << '\n';
  std::cout << hopseq::head(d) << " then " << hopseq::tail(d).length() << " more\n";
}
// Output:
// fromList [1,2,3,0,0]
// 1 then 4 more
