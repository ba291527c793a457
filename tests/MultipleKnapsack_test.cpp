// SPDX-License-Identifier: MIT
// Tests of the MultipleKnapsack model.
#include <gtest/gtest.h>
