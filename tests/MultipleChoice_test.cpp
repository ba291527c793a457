// SPDX-License-Identifier: MIT
// Tests of the MultipleChoice model.
#include <gtest/gtest.h>
