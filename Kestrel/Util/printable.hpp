// SPDX-License-Identifier: MIT
// Console form of a vector: "vector(3) [1 , 1 , 0]".
#pragma once

#include <ostream>
#include <vector>

namespace kestrel {

// Writes the element count and the elements separated by " , "; no line end.
template <class T>
std::ostream& operator<<(std::ostream& os, const std::vector<T>& obj) {
   os << "vector(" << obj.size() << ") [";
   if (!obj.empty()) {
      for (std::size_t i = 0; i + 1 < obj.size(); ++i) os << obj[i] << " , ";
      os << obj.back();
   }
   os << "]";
   return os;
}

}  // namespace kestrel
