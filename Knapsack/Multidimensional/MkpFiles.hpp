// SPDX-License-Identifier: MIT
// The OR-Library layout of multidimensional knapsack files (Chu and Beasley's set): the number
// of problems K, then for each "n m z" (z the best known value, 0 when unknown), the n profits,
// m rows of n weights and the m capacities; or the same without K, one problem a file (as the
// per-instance packs have it). Numbers are separated by any white space and may wrap lines.
#pragma once

#include <string>
#include <vector>

#include "Knapsack/Multidimensional/MkpInstance.hpp"

namespace knapsack::mkp {

enum class OrLibraryLayout { Auto, WithCount, Single };

// Every problem of `text`, named `name` (and "name #k" when the file holds several). Auto takes
// the layout whose numbers the text holds exactly; a text that holds neither, or a number that
// is no integer, throws FormatError saying what was expected and found; an instance the model
// refuses (a negative weight, a sum past 64 bits) throws InvalidInstance.
std::vector<LoadedMkp> readOrLibrary(const std::string& text, const std::string& name,
                                     OrLibraryLayout layout = OrLibraryLayout::Auto);

// Whether the first lines of a file look like the OR-Library layout ("n m z" first, or K alone
// and then "n m z" with n > 1 and m > 1), so that the whole text is worth trying as one: the
// indexed 0/1 layout (n, then "i p w" from 0 or 1) and the plain ones do not.
bool looksLikeOrLibrary(const std::string& prefix);

}  // namespace knapsack::mkp
