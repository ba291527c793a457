// SPDX-License-Identifier: MIT
// The multiple-choice layout: the number of classes K and the capacity, then for each class its
// number of items followed by one line "profit weight" per item. Its reader, its writer, and
// what a text's first lines and its count of integers say of its layout beside the 0/1 ones.
#pragma once

#include <ostream>
#include <string_view>

#include "Knapsack/InstanceIo.hpp"  // FormatError
#include "Knapsack/MultipleChoice/MultipleChoiceInstance.hpp"

namespace knapsack::multiplechoice {

// The instance in `text`, named `name`. Integers are separated by spaces, tabs, line feeds,
// carriage returns, vertical tabs and form feeds; each is decimal, with an optional sign, in the
// 64-bit range. Throws FormatError naming the line and the integer at fault ("line 4: class 1's
// item count ..."): for a word that is not such an integer, a file that ends short, a count of
// classes or of a class's items that is negative, 0 for a class, or larger than the text can
// hold, and words after the last class; InvalidInstance for values the model refuses.
MultipleChoiceInstance readMultipleChoiceInstance(std::string_view text,
                                                  const std::string& name = "");

// Writes the instance in the layout: "K capacity", then each class's count and items, one a
// line. readMultipleChoiceInstance() gives it back as it was (each class's items in their order).
void writeMultipleChoiceInstance(std::ostream& out, const MultipleChoiceInstance& instance);

// Whether the first lines of `prefix` show the layout: the two integers K and the capacity (on
// one line or two), then a line of one integer (the first class's count), then a line of two.
bool looksMultipleChoice(std::string_view prefix);

// Whether a 0/1 layout's count of integers fits `text` as well: 2 + 2n integers, or 2 + 3n of
// which the last n are each 0 or 1 (a 0/1 vector follows), n being the first.
bool fitsZeroOneCount(std::string_view text);

}  // namespace knapsack::multiplechoice
