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
  auto back = base::read<hopseq::Hopseq<int>>("fromList [4,9,2]");
  std::cout << "read back: max " << hopseq::maximum(back) << ", sum " << base::sum(back) << '\n';
}
// Output:
// fromList [1,2,3,0,0]
// 1 then 4 more
// read back: max 9, sum 15
