// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The benchmarks' database: 100,000 products and 1,000,000 sales, generated once into a
// folder that is kept between runs (BENCH_DB_DIR, default /tmp/sales-bench).
#pragma once

#include <string>

namespace bench {

constexpr std::size_t kProducts = 100000;
constexpr std::size_t kSales = 1000000;

// The folder holding db2.mdb with kProducts products and kSales sales, generated when
// missing.
std::string LargeDatabaseFolder();

}  // namespace bench
