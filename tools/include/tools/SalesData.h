// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The sales database's schema and the data sets the tools write: a small hand-made demo and a
// generated one of any size for benchmarks. Both write a new file and never overwrite one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tools {

struct SalesCounts {
  std::size_t products = 0;
  std::size_t sales = 0;
};

// Writes product100 and Sale110 with the demo data to the new file `path`: a few dozen
// products (colours in several scripts, a number with an apostrophe, a negative and a null
// price, a colour longer than 30 bytes) and a few hundred sales (some of unknown products,
// some nulls). Throws engine::Error; a failed creation leaves no file.
SalesCounts CreateDemoDatabase(const std::string& path);

// Told how many of the rows to write are written, now and then while the work goes on.
using RowProgress = std::function<void(std::size_t written, std::size_t total)>;

// Writes `products` products and `sales` sales, the same for the same counts, in one
// transaction. Throws engine::Error; a failed creation leaves no file.
SalesCounts GenerateDatabase(const std::string& path, std::size_t products, std::size_t sales,
                             const RowProgress& progress = {});

}  // namespace tools
