// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// sales_writer: edits, inserts and deletes sales through the data layer, the way the grid does,
// and reports every step on stdout at once (one line each, flushed), so that a test that kills
// it at any moment knows which saves it had been told succeeded.
//
// Usage: sales_writer DATABASE SEED OPERATIONS BUSY_MS WRITER
//   DATABASE   absolute path of the database file
//   SEED       seeds the choice of operations, rows and values
//   OPERATIONS how many operations to run; 0 runs until the process is killed
//   BUSY_MS    how long a save waits for another program's lock
//   WRITER     a digit naming this writer; it starts the sale numbers it inserts
//
// Lines (fields separated by tabs, a null value written "<null>"):
//   READY                         the datasets are open
//   TRY PUT <row> <previous etc>  a post of this row (sale_no product_no product_num house_no
//                                 etc) is about to be made; <previous etc> is "-" for a new row
//   OK PUT <row> <previous etc>   that post succeeded
//   TRY DEL <sale_no>, OK DEL <sale_no>
//   LOCKED <message>              a save failed on a lock held past the wait; it is retried
//   CONFLICT <message>            a save failed because another program changed or deleted
//                                 the row; a refused post was cancelled, a refused delete
//                                 shows the row (or its neighbour) as the file holds it now
//   READFAIL <message>            reading rows failed on a lock; the operation was skipped
//   BAD <what>                    a promise was broken; the program ends with exit code 2
//   DONE                          all operations ran; exit code 0
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Connection.h"
#include "platform/ComRuntime.h"
#include "platform/Exceptions.h"
#include "tests/reliability/SalesData.h"

namespace {

using data::TDataSetState;
using reliability::ValueText;

// A broken promise: reported as BAD, and the program ends.
struct Broken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Say(const std::string& line) {
  std::string out = line + "\n";
  // Written straight to the pipe so that nothing waits in a buffer when the process is killed.
  const char* data = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, data, left);
    if (written <= 0) std::exit(3);
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

bool IsLockFailure(const std::string& message) {
  return message.find("is locked by another program") != std::string::npos;
}

class Writer {
 public:
  Writer(const std::string& path, unsigned seed, int busyMs, std::string writer)
      : data_(path), random_(seed), seed_(seed), writer_(std::move(writer)) {
    data_.connection->Engine()->SetBusyTimeout(busyMs);
  }

  void RunOne() {
    const unsigned pick = random_() % 20;
    try {
      Navigate();
      if (pick < 7 || data_.sales->IsEmpty()) {
        Put(true);
      } else if (pick < 14) {
        Put(false);
      } else {
        Remove();
      }
    } catch (const platform::EOleException& error) {
      // Saves handle their own failures; what arrives here is a read (moving, appending,
      // reading the rows again after a cancel) that waited for a lock in vain. The operation
      // is skipped, as a person would try again later.
      if (!IsLockFailure(error.Message())) throw;
      Say("READFAIL\t" + error.Message());
      if (data_.sales->State() != TDataSetState::dsBrowse)
        throw Broken("a failed read left the row editing");
    }
  }

  // Saves by leaving the row (the grid's way) as well as by an explicit post; only a writer
  // with no competitor does, because a failing move after a successful post would be
  // ambiguous to report.
  bool saveByMove = false;

 private:
  void Navigate() {
    data_.sales->First();
    data_.sales->MoveBy(static_cast<int>(random_() % 12));
  }

  std::vector<std::string> Values() const {
    std::vector<std::string> values;
    for (data::TField* field : data_.dataFields) values.push_back(ValueText(*field));
    return values;
  }

  static std::string Join(const std::vector<std::string>& values) {
    std::string line;
    for (const std::string& value : values) line += "\t" + value;
    return line;
  }

  std::string Token() { return writer_ + "-" + std::to_string(seed_) + "-" + std::to_string(++n_); }

  void Put(bool insert) {
    data::TADOQuery& sales = *data_.sales;
    if (insert) {
      random_() % 2 ? sales.Append() : sales.Insert();
    } else {
      sales.Edit();
    }
    const bool inserting = sales.State() == TDataSetState::dsInsert;
    const std::string previous = inserting ? "-" : ValueText(*data_.etc);
    const std::string token = Token();
    if (inserting) data_.saleNo->SetAsString(token);
    data_.etc->SetAsString("etc " + token);
    if (inserting || random_() % 2) data_.productNum->SetAsString(std::to_string(random_() % 100));
    if (inserting || random_() % 3 == 0)
      data_.productNo->SetAsString("P-0" + std::to_string(random_() % 5));
    if (random_() % 3 == 0) data_.houseNo->SetAsString("H-" + std::to_string(random_() % 10));
    if (!saveByMove) {
      // A person takes a moment between typing and leaving the row; others may save meanwhile.
      std::this_thread::sleep_for(std::chrono::microseconds(random_() % 3000));
    }
    const std::vector<std::string> values = Values();
    const std::string row = Join(values) + "\t" + previous;
    Say("TRY\tPUT" + row);
    const bool byMove = saveByMove && random_() % 2;
    for (int attempt = 0;; ++attempt) {
      try {
        byMove ? sales.Next() : sales.Post();
        Say("OK\tPUT" + row);
        return;
      } catch (const platform::EOleException& error) {
        const bool held =
            sales.State() == (inserting ? TDataSetState::dsInsert : TDataSetState::dsEdit);
        if (!held || !sales.Modified()) throw Broken("a refused post left the editing state");
        if (Values() != values) throw Broken("a refused post changed the row's values");
        if (IsLockFailure(error.Message()) && attempt < 400) {
          Say("LOCKED\t" + error.Message());
          std::this_thread::sleep_for(std::chrono::milliseconds(25));
          continue;
        }
        Say("CONFLICT\t" + error.Message());
        sales.Cancel();
        if (sales.State() != TDataSetState::dsBrowse) throw Broken("cancel did not browse");
        return;
      }
    }
  }

  void Remove() {
    data::TADOQuery& sales = *data_.sales;
    const std::string sale = ValueText(*data_.saleNo);
    Say("TRY\tDEL\t" + sale);
    for (int attempt = 0;; ++attempt) {
      try {
        sales.Delete();
        Say("OK\tDEL\t" + sale);
        return;
      } catch (const platform::EOleException& error) {
        if (sales.State() != TDataSetState::dsBrowse) throw Broken("a refused delete edits");
        if (IsLockFailure(error.Message()) && ValueText(*data_.saleNo) != sale)
          throw Broken("a delete refused on a lock moved off its row");
        if (IsLockFailure(error.Message()) && attempt < 400) {
          Say("LOCKED\t" + error.Message());
          std::this_thread::sleep_for(std::chrono::milliseconds(25));
          continue;
        }
        Say("CONFLICT\t" + error.Message());
        return;
      }
    }
  }

  reliability::SalesData data_;
  std::mt19937 random_;
  unsigned seed_;
  std::string writer_;
  int n_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: sales_writer DATABASE SEED OPERATIONS BUSY_MS WRITER\n");
    return 64;
  }
  platform::CoInitialize();
  try {
    Writer writer(argv[1], static_cast<unsigned>(std::stoul(argv[2])), std::stoi(argv[4]), argv[5]);
    const int operations = std::stoi(argv[3]);
    writer.saveByMove = operations == 0;
    Say("READY");
    for (int i = 0; operations == 0 || i < operations; ++i) writer.RunOne();
    Say("DONE");
  } catch (const std::exception& error) {
    Say(std::string("BAD\t") + error.what());
    return 2;
  }
  platform::CoUninitialize();
  return 0;
}
