// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A new file written under a temporary name beside its target and given the target's name only
// once it is complete, so that the target's name never stands for half a file, and an existing
// file is never replaced.
//
// An unfinished file is removed with its SQLite journal: on an error, and, once
// RemoveFileInProgressOnInterrupt() has been called, when SIGINT, SIGTERM or SIGHUP ends the
// process. What no handler can catch (SIGKILL, a crash, a power cut) leaves the temporary file;
// its writer holds an exclusive flock on it for as long as it runs, so the next FileInProgress
// in that folder finds its lock free, removes it and says so.
#pragma once

#include <functional>
#include <string>

namespace tools {

class FileInProgress {
 public:
  // Creates the temporary file ".NAME.salesdb-PID.tmp" in the target's folder, empty and
  // locked, then removes there the temporary files of runs that ended without removing theirs
  // (their lock is free), telling each to the leftover report (SetLeftoverReport). Throws
  // engine::Error naming `target` when it exists (it is never overwritten) or when its folder
  // cannot take a new file. One at a time per process.
  explicit FileInProgress(std::string target);
  // Removes the temporary file and its journal unless Publish() succeeded, and lets the lock go.
  // The caller's SQLite connections to Path() are closed by then: closing the locked
  // descriptor would drop their POSIX locks.
  ~FileInProgress();
  FileInProgress(const FileInProgress&) = delete;
  FileInProgress& operator=(const FileInProgress&) = delete;

  const std::string& Target() const { return target_; }
  // Where to write: the temporary file's path (an empty file to be filled, for
  // engine::NewDatabase::Creation::kCallersEmpty), its folder and its name within that folder.
  const std::string& Path() const { return path_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Name() const { return name_; }

  // `message` with every mention of the temporary file (its path or its name) replaced by the
  // target's, so that an error met while writing names the file the user asked for.
  std::string Named(std::string message) const;

  // Gives the complete file the target's name, never replacing a file that took that name
  // meanwhile. Throws engine::Error (the temporary file is then removed).
  void Publish();

 private:
  std::string target_;
  std::string folder_;
  std::string name_;
  std::string path_;
  int lock_ = -1;
  bool published_ = false;
};

// Writes the new file `target` through a FileInProgress: `write` fills file.Path() (and closes
// every connection to it), then the file is published. An engine::Error thrown by `write` is
// thrown again naming `target` instead of the temporary file, which is removed.
void WriteNewFile(const std::string& target,
                  const std::function<void(const FileInProgress& file)>& write);

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the file in progress and its
// journal, then end the process by that signal.
void RemoveFileInProgressOnInterrupt();

// Where FileInProgress tells of each temporary file it removed because its run was killed (a
// sentence naming the file). Nothing is told until one is set.
void SetLeftoverReport(std::function<void(const std::string& sentence)> report);

}  // namespace tools
