// SPDX-License-Identifier: MIT
#include "Knapsack/Multidimensional/MkpSearches.hpp"
