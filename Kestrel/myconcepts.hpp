// SPDX-License-Identifier: MIT
// Short names the framework uses throughout: optional values, owning pointers, identifiers.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

namespace kestrel {

// An optional value; empty means "no result".
template <class T>
using op = std::optional<T>;

// An owning pointer; whoever holds it owns the object.
template <class T>
using uptr = std::unique_ptr<T>;

// Identifiers of moves and neighbourhoods.
using id_type = std::size_t;

}  // namespace kestrel
