// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tools/SalesData.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "engine/NewDatabase.h"
#include "tools/FileInProgress.h"

namespace tools {
namespace {

using engine::Value;

// Fills new database files with made-up products and sales, either a fixed demo set or as many
// rows as the caller asks for. Both public functions hand their writer to WriteNewFile, so rows go
// into a temporary file and the target's name appears only after the writer has returned. One
// Sequence is passed by reference through the row builders, so adding, dropping or moving a draw
// changes the random values after it. Products go in before sales, whose product numbers mostly
// repeat theirs. The schema sets no foreign key, which lets sales name products that do not exist.
constexpr const char* kSchema =
    "CREATE TABLE product100 ("
    "product_no VARCHAR(12) PRIMARY KEY, product_kind VARCHAR(1), product_item VARCHAR(1), "
    "product_color VARCHAR(20), product_size VARCHAR(10), product_picture VARCHAR(100), "
    "product_unit VARCHAR(10), suggest_price INTEGER, modify_date VARCHAR(10), "
    "etc VARCHAR(100));"
    "CREATE TABLE Sale110 ("
    "sale_no VARCHAR(14), product_no VARCHAR(15), product_num INTEGER, house_no VARCHAR(10), "
    "etc VARCHAR(100));";

// The order must match the values Product returns; WriteDemo also relies on it, changing the
// colour as row[3] and the price as row[7].
const std::vector<std::string> kProductColumns = {
    "product_no",      "product_kind", "product_item",  "product_color", "product_size",
    "product_picture", "product_unit", "suggest_price", "modify_date",   "etc"};
const std::vector<std::string> kSaleColumns = {"sale_no", "product_no", "product_num", "house_no",
                                               "etc"};

constexpr std::array<std::string_view, 16> kColours = {
    "Red",   "Navy blue", "Grün",    "Bleu ciel", "Crème", "Schwarz", "Rosé",  "Красный",
    "Синий", "Μπλε",      "Κόκκινο", "Gelb",      "Weiß",  "Ivory",   "Olive", "Ocre doré"};
constexpr std::array<std::string_view, 7> kSizes = {"S", "M", "L", "XL", "38", "40", "Free"};
constexpr std::array<std::string_view, 4> kUnits = {"pcs", "pair", "set", "box"};
constexpr std::array<std::string_view, 5> kNotes = {"gift wrap", "paid in cash", "returned once",
                                                    "special order", "señor García"};

// Copies the characters, so callers may pass views of locals, as Product does with single chars.
Value Text(std::string_view text) {
  return std::string(text);
}
Value Number(std::int64_t number) {
  return number;
}
const Value kNull{};

// A small deterministic generator (64-bit LCG), so that the same counts give the same file.
class Sequence {
 public:
  explicit Sequence(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    // Unsigned arithmetic wraps modulo 2^64, which is the generator's modulus. The low bits of
    // such a generator repeat after short periods, so the shift drops 33 of them and leaves values
    // below 2^31.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ >> 33;
  }
  // `bound` must not be 0, since it is the divisor.
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }

 private:
  std::uint64_t state_;
};

// `format` must take exactly one size_t: "P%07zu" with 42 gives "P0000042". Text beyond 31
// characters would be cut off.
std::string Numbered(const char* format, std::size_t number) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, number);
  return buffer;
}

// Years run from 2020 to 2024, and days stop at 28 so that the date exists in every month.
std::string Date(Sequence& random) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "20%02zu-%02zu-%02zu", 20 + random.Below(5),
                1 + random.Below(12), 1 + random.Below(28));
  return buffer;
}

// Kind, item, colour and note follow from `index`, the rest from `random`: index 10 gives kind
// 'C', item '1' and, as 10 % 7 is 3, the note kNotes[0]. Prices run from 500 to 6400 in steps of
// 100. The braced list is evaluated left to right, which fixes the order of the draws.
std::vector<Value> Product(std::string number, std::size_t index, Sequence& random) {
  const char kind = static_cast<char>('A' + index % 4);
  const char item = static_cast<char>('1' + index % 5);
  const std::int64_t price = 500 + 100 * static_cast<std::int64_t>(random.Below(60));
  std::string picture = "img/" + number + ".jpg";
  return {Text(number),
          Text(std::string_view(&kind, 1)),
          Text(std::string_view(&item, 1)),
          Text(kColours[index % kColours.size()]),
          Text(kSizes[random.Below(kSizes.size())]),
          Text(picture),
          Text(kUnits[random.Below(kUnits.size())]),
          Number(price),
          Text(Date(random)),
          index % 7 == 3 ? Text(kNotes[index % kNotes.size()]) : kNull};
}

std::vector<Value> Sale(std::string number, Value product, Sequence& random) {
  // Values 0 to 4 pick a note and 5 to 9 leave it null, so about half the sales carry one.
  const std::size_t note = random.Below(10);
  return {Text(number), std::move(product),
          random.Below(25) == 0 ? kNull : Number(1 + static_cast<std::int64_t>(random.Below(20))),
          Text(Numbered("H%02zu", 1 + random.Below(12))),
          note < kNotes.size() ? Text(kNotes[note]) : kNull};
}

SalesCounts WriteDemo(const std::string& path) {
  engine::NewDatabase database(path, engine::NewDatabase::Creation::kCallersEmpty);
  database.Execute(kSchema);
  Sequence random(20240315);
  std::vector<std::string> numbers;
  {
    auto products = database.PrepareInsert("product100", kProductColumns);
    constexpr std::size_t kPlain = 36;
    for (std::size_t i = 0; i < kPlain; ++i) {
      std::string number(1, static_cast<char>('A' + i % 4));
      number += Numbered("-%03zu", 101 + i);
      std::vector<Value> row = Product(number, i, random);
      // Rows 4 to 8 get special values: a negative, a null and a fixed price, then a null colour
      // and one longer than its column's declared 20. They are set after Product has made its
      // draws, so later rows are unaffected.
      if (i == 4) row[7] = Number(-5);
      if (i == 5) row[7] = kNull;
      if (i == 6) row[7] = Number(1500);
      if (i == 7) row[3] = kNull;
      if (i == 8) row[3] = Text("Dunkelgrün mit weißen Streifen und Punkten");
      products.Add(row);
      numbers.push_back(number);
    }
    // A number holding an apostrophe, and one longer than the 12 characters the program
    // writes, which is still read whole.
    for (const char* number : {"O'BRIEN-1", "LONGNUMBER-015"}) {
      products.Add(Product(number, numbers.size(), random));
      numbers.push_back(number);
    }
  }
  constexpr std::size_t kSales = 320;
  {
    auto sales = database.PrepareInsert("Sale110", kSaleColumns);
    for (std::size_t i = 0; i < kSales; ++i) {
      // Drawn even when a line below replaces it, which keeps the sequence in step. No index under
      // 320 meets two of the three conditions, so their order does not matter.
      Value product = Text(numbers[random.Below(numbers.size())]);
      if (i % 29 == 11) product = Text("Z-999");  // no such product
      if (i % 53 == 17) product = kNull;
      if (i % 41 == 7) product = Text("o'brien-1");  // another letter case
      sales.Add(Sale(Numbered("S2024-%05zu", 1 + i), std::move(product), random));
    }
  }
  database.Commit();
  return {numbers.size(), kSales};
}

void WriteGenerated(const std::string& path, std::size_t products, std::size_t sales,
                    const RowProgress& progress) {
  const std::size_t total = products + sales;
  std::size_t written = 0;
  // Counts each row even without a callback, because the increment comes first in the condition.
  // With 20000 rows it reports at 8192 and 16384; the call after Commit reports 20000.
  auto wrote = [&] {
    constexpr std::size_t kEvery = 8192;
    if (++written % kEvery == 0 && progress) progress(written, total);
  };
  engine::NewDatabase database(path, engine::NewDatabase::Creation::kCallersEmpty);
  database.Execute(kSchema);
  Sequence random(products * 1000003 + sales);
  {
    auto inserter = database.PrepareInsert("product100", kProductColumns);
    for (std::size_t i = 0; i < products; ++i) {
      inserter.Add(Product(Numbered("P%07zu", i + 1), i, random));
      wrote();
    }
  }
  {
    auto inserter = database.PrepareInsert("Sale110", kSaleColumns);
    for (std::size_t i = 0; i < sales; ++i) {
      // About one sale in fifty names a product that does not exist.
      const bool unknown = products == 0 || random.Below(50) == 0;
      // With no products the test above short-circuits, so Below(0) is never reached. Otherwise
      // the number lies in 1 to `products` and has the format used for the product rows, so it
      // names an existing one.
      Value product = unknown ? Text(Numbered("X%07zu", random.Below(1000000)))
                              : Text(Numbered("P%07zu", 1 + random.Below(products)));
      inserter.Add(Sale(Numbered("S%012zu", i + 1), std::move(product), random));
      wrote();
    }
  }
  database.Commit();
  if (progress) progress(total, total);
}

}  // namespace

SalesCounts CreateDemoDatabase(const std::string& path) {
  SalesCounts counts;
  WriteNewFile(path, [&](const FileInProgress& file) { counts = WriteDemo(file.Path()); });
  return counts;
}

SalesCounts GenerateDatabase(const std::string& path, std::size_t products, std::size_t sales,
                             const RowProgress& progress) {
  WriteNewFile(path, [&](const FileInProgress& file) {
    WriteGenerated(file.Path(), products, sales, progress);
  });
  // The loops add exactly the requested number of rows or an exception leaves first, so the
  // request itself is the count.
  return {products, sales};
}

}  // namespace tools
