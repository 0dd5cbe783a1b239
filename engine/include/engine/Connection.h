// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Connections to a database named by a connection string.
//
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\db2.mdb;..." selects our provider (the
// provider name is compared without regard to letter case); the data source is resolved
// against the working directory when the connection opens. "Mode=Read" opens read-only; the
// other keys (Persist Security Info, ...) are accepted and ignored.
// The file's first bytes decide how it is read: a SQLite database file is read and written; a
// legacy Microsoft Access file (Jet 3 or Jet 4) is read only, its result sets report not
// updatable and Notice() tells the user how to convert it (docs/LEGACY_FILES.md).
// Only an existing database file opens: a missing file, a directory, an empty, damaged or
// foreign file, or one that cannot be read fails with engine::Error naming the file. A file
// that may only be read opens read-only and its result sets report not updatable. Other
// processes may read and write the same file; a lock another process holds is waited for a
// few seconds, then reported as an error.
// "Provider=PostgreSQL;Data Source='postgresql://till1@backoffice/shop'" opens a database on a
// PostgreSQL server instead (the data source is a libpq connection URI or key=value string;
// docs/SEVERAL_TILLS.md). Path() then names the database and server, never a password.
// A connection, its result sets and their clones are used by one thread at a time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Recordset.h"

namespace engine {

// What a call that waits for a database server tells the program, so that the window keeps
// painting, says that it waits, and lets the user give the call up. Used by the thread that
// makes the calls.
class ServerWait {
 public:
  virtual ~ServerWait() = default;
  // Called about every 10 ms while a call waits for the server: `what` says what it waits for
  // ("Connecting to the database 'shop' on server 'backoffice:5432'"), `waited` how long it
  // has. Returning false gives the call up; it then fails with "... was cancelled". It may
  // throw, which ends the call at once with that exception (the program is closing); the
  // connection is dropped either way and the next call connects again.
  virtual bool Waiting(const std::string& what, std::chrono::milliseconds waited) = 0;
  // The wait is over, however it ended.
  virtual void Over() = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;

  // Parses `connectionString` and opens the database it names. `workingDirectory` empty
  // means the process's current directory. Throws engine::Error: an unknown provider, a
  // missing data source, and every open failure above.
  // `wait`, when given, is told about the waits of connecting to a server (and of every later
  // call: SetServerWait).
  static std::unique_ptr<Connection> Open(std::string_view connectionString,
                                          std::string_view workingDirectory = {},
                                          std::shared_ptr<ServerWait> wait = {});
  // Begins opening the server connection `connectionString` names, on a thread of its own, and
  // returns at once, so that the server gets the connection ready while the program does other
  // work; the next Open of the same server that may write takes that connection up, waits for
  // it as for its own (told to its `wait`, within the same deadline) and fails as it would. Nothing
  // for a file; one connection at a time (a call while one waits to be taken does nothing).
  static void ConnectAhead(std::string_view connectionString);

  // The resolved path of the database file.
  virtual const std::string& Path() const = 0;
  virtual bool IsReadOnly() const = 0;

  // How long a call waits for a lock another program holds before it fails with the
  // "locked by another program" error; five seconds until set. Applies to the result sets
  // this connection has opened too.
  virtual void SetBusyTimeout(int milliseconds) = 0;
  // Called between the short sleeps of that wait (empty: nothing), so that the program can
  // keep its windows painted meanwhile. The waiting call is still under way: the hook must
  // not use this connection or anything opened from it.
  virtual void SetBusyWaitHook(std::function<void()> hook) = 0;
  // Told about every wait for a database server (nothing: a file, which has no server). Every
  // server call has a deadline whatever the hook answers: 15 seconds to connect (unless the
  // location sets connect_timeout) and 30 for a statement; then the call fails with "... did
  // not answer within N seconds".
  virtual void SetServerWait(std::shared_ptr<ServerWait> wait) { (void)wait; }

  // What the user should be told once the connection is open, in plain words; empty when
  // nothing (a SQLite file that may be written). A legacy Access file says that it was opened
  // read-only and how to convert it; a SQLite file opened read-only says why: the file or its
  // folder may not be written, its file system is mounted read-only, or Mode=Read asked. A
  // server that the role may only read says so; one whose tables lack the key of new rows
  // (sales_row_key) says that a new row saved again after a lost connection may be saved twice,
  // and names salesdb upgrade.
  virtual std::string Notice() const { return {}; }

  // Runs a command text. Supported: "Select * from <table>" (letter case ignored, blanks and
  // line ends around it allowed), which opens a cursor over that table. Anything else, or a
  // table that does not exist, throws engine::Error.
  virtual std::unique_ptr<Recordset> Execute(std::string_view commandText) = 0;

  // Asks the call under way on this connection in another thread to stop soon, failing with
  // engine::Error, and every later call on it; the only call that may come from another
  // thread.
  virtual void Interrupt() {}
};

}  // namespace engine
