// SPDX-License-Identifier: MIT
// Tests of the vector print.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kestrel/Util/printable.hpp"

namespace {

using kestrel::operator<<;

template <class T>
std::string printed(const std::vector<T>& v) {
   std::ostringstream out;
   out << v;
   return out.str();
}

TEST(Printable, VectorsOfBits) {
   EXPECT_EQ(printed(std::vector<bool>{true, true, false}), "vector(3) [1 , 1 , 0]");
   EXPECT_EQ(printed(std::vector<bool>{}), "vector(0) []");
   EXPECT_EQ(printed(std::vector<bool>{true}), "vector(1) [1]");
}

TEST(Printable, ElementsUseTheStreamsOwnFormat) {
   EXPECT_EQ(printed(std::vector<int>{-3, 10}), "vector(2) [-3 , 10]");
   std::ostringstream out;
   out << std::boolalpha << std::vector<bool>{false, true};
   EXPECT_EQ(out.str(), "vector(2) [false , true]");
}

}  // namespace
