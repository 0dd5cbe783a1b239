// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/reliability/SalesFile.h"

#include <gtest/gtest.h>

namespace reliability {

void CreateSalesFile(const std::string& path, int sales, const std::string& journalMode) {
  testsupport::Sqlite db(path);
  // Set before BEGIN because SQLite cannot switch into or out of WAL inside a transaction.
  db.Exec("PRAGMA journal_mode=" + journalMode);
  db.Exec("BEGIN");
  testsupport::CreateSalesTables(db);
  for (int i = 0; i < 5; ++i)
    testsupport::AddProduct(db, "P-0" + std::to_string(i), "colour " + std::to_string(i),
                            std::to_string(100 * i));
  for (int i = 1; i <= sales; ++i) {
    // Products repeat every five sales: sale 7 is S-7 with product P-02 and product_num 7.
    db.Exec("INSERT INTO Sale110 VALUES (?, ?, ?, ?, ?)",
            {"S-" + std::to_string(i), "P-0" + std::to_string(i % 5), std::to_string(i), "<null>",
             "initial " + std::to_string(i)});
  }
  db.Exec("COMMIT");
}

SaleTable ReadSales(const std::string& path) {
  SaleTable table;
  testsupport::Sqlite db(path);
  for (SaleRow& row :
       db.Rows("SELECT sale_no, product_no, product_num, house_no, etc FROM Sale110")) {
    // Copied first, since the row is moved into the table and the failure message still needs the
    // number.
    const std::string sale = row[0];
    EXPECT_TRUE(table.emplace(sale, std::move(row)).second) << "sale " << sale << " twice";
  }
  return table;
}

std::string IntegrityOf(const std::string& path) {
  testsupport::Sqlite db(path);
  std::string answer;
  // Rows are joined with no separator, so a sound file gives exactly "ok".
  for (const std::string& line : db.Column("PRAGMA integrity_check")) answer += line;
  return answer;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    // After the last tab, `tab` is npos and the oversized count makes substr stop at the line's
    // end. An empty line thus yields one empty field, never an empty vector.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::optional<Save> SaveOf(const std::string& line) {
  const std::vector<std::string> fields = Fields(line);
  if (fields.size() < 3 || (fields[0] != "TRY" && fields[0] != "OK")) return std::nullopt;
  Save save;
  save.put = fields[1] == "PUT";
  if (save.put) {
    // A put has TRY or OK, PUT, five columns and the previous etc: 2 + 5 + 1 = 8.
    EXPECT_EQ(fields.size(), 8u) << line;
    if (fields.size() != 8) return std::nullopt;
    save.row.assign(fields.begin() + 2, fields.begin() + 7);
    save.previous = fields[7];
    save.sale = save.row[0];
  } else {
    save.sale = fields[2];
  }
  return save;
}

// Works on a copy, so the caller's table stays as it was. Deleting an absent sale changes nothing.
SaleTable Apply(SaleTable table, const Save& save) {
  if (save.put) {
    table[save.sale] = save.row;
  } else {
    table.erase(save.sale);
  }
  return table;
}

std::string Describe(const SaleTable& table) {
  std::string text;
  // Sale numbers sort as text: S-10 comes before S-2.
  for (const auto& [sale, row] : table) {
    text += "\n ";
    for (const std::string& value : row) text += " " + value;
  }
  return text;
}

}  // namespace reliability
