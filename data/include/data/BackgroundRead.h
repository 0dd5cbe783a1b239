// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What tests may ask of the datasets' background reads.
#pragma once

#include <cstddef>
#include <functional>

namespace data {

// Called on the worker of every background read once a page of rows was read and its entries
// were handed on, with the rows read so far; it may hold the worker there, so that a test sees
// what the program shows while the read goes on. Process-wide; none: nothing.
void SetBackgroundPageHook(std::function<void(std::size_t rows)> hook);

}  // namespace data
