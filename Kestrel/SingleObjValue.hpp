// SPDX-License-Identifier: MIT
// The scalar evaluation type and the framework's zero tolerance.
#pragma once

#include <cmath>
#include <type_traits>

namespace kestrel {

// The framework's scalar evaluation type.
using evtype = double;

// Absolute tolerance of every zero test, equality and strict "better than" of the framework.
constexpr double numeric_tolerance = 0.0001;

// Sets `t` to zero.
template <class T, class = std::enable_if_t<std::is_same_v<T, double>>>
inline void numeric_zero(T& t) {
   t = 0.0;
}

// Whether `t` is zero within the tolerance, bound included; a NaN is not zero.
template <class T, class = std::enable_if_t<std::is_same_v<T, double>>>
inline bool numeric_is_zero(T t) {
   return std::abs(t) <= numeric_tolerance;
}

}  // namespace kestrel
