// SPDX-License-Identifier: MIT
// The multiple knapsack's layout: n and m on the first line, the m capacities, then n lines
// "profit weight"; its reader, its writer, and how a text is told from the 0/1 layouts.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "Knapsack/InstanceIo.hpp"  // FormatError
#include "Knapsack/Multiple/MultipleInstance.hpp"

namespace knapsack::multiple {

// The instance in `text`, named `name`. Integers are decimal, with an optional sign, in the
// 64-bit range, separated by spaces, tabs, line feeds, carriage returns, vertical tabs and form
// feeds. Throws FormatError naming the line and the integer at fault ("line 3: weight 1"), for
// a file that ends short (saying how many integers are needed), for counts larger than the
// text can hold (before anything is allocated) and for words after the 2 + m + 2n integers;
// InvalidInstance for an instance the model refuses (no knapsack, a negative number, sums past
// 64 bits).
MultipleInstance readMultipleInstance(std::string_view text, const std::string& name = {});
// The same from a stream, read to its end.
MultipleInstance readMultipleInstance(std::istream& in, const std::string& name = {});

// Writes the instance in the layout: "n m", the capacities on one line, a line per item.
// readMultipleInstance() gives it back as it was.
void writeMultipleInstance(std::ostream& out, const MultipleInstance& instance);

// What a text's first lines and its integers say of its layout.
enum class MultipleFit {
   Not,        // not this layout (the 0/1 layouts or another model's may read it)
   Multiple,   // the layout: "n m", then m capacities, then n lines of two integers
   Both,       // the layout, and a 0/1 layout as well
   LooksLike,  // its first lines show the layout, but the text is not one (`why` says where)
};
// Of `prefix` (the first bytes, `text` null): Multiple where the first lines show the layout
// ("n m", m capacities, a line of two) with m other than 2, Both where m = 2 (a 0/1 pairs
// file's first lines, "n c" and items, look alike), else Not. Of the whole `text`: Multiple
// when it holds the layout; Both when it holds it but a 0/1 pairs file with its 0/1 vector fits
// too (n = m = 2, the last two integers 0 or 1); LooksLike when its first lines show it with m
// other than 2 but the rest does not follow (`why` names the line); else Not.
MultipleFit multipleFit(std::string_view prefix, const std::string* text, std::string& why);

}  // namespace knapsack::multiple
