// SPDX-License-Identifier: MIT
// Tests of the knapsack models' searches beyond the annealing.
#include <gtest/gtest.h>
