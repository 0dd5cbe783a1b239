// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A new file written under a temporary name beside its target and given the target's name only
// once it is complete, so that the target's name never stands for half a file. An unfinished
// file is removed with its SQLite journal: on an error, and, once
// RemoveFileInProgressOnInterrupt() has been called, when SIGINT, SIGTERM or SIGHUP ends the
// process.
#pragma once

#include <string>

namespace tools {

class FileInProgress {
 public:
  // Chooses the temporary name (".NAME.salesdb-PID.tmp" in the target's folder). Throws
  // engine::Error naming `target` when it exists (it is never overwritten) or when its folder
  // cannot take a new file. One at a time per process.
  explicit FileInProgress(std::string target);
  // Removes the temporary file and its journal unless Publish() succeeded.
  ~FileInProgress();
  FileInProgress(const FileInProgress&) = delete;
  FileInProgress& operator=(const FileInProgress&) = delete;

  const std::string& Target() const { return target_; }
  // Where to write: the temporary file's path, its folder and its name within that folder.
  const std::string& Path() const { return path_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Name() const { return name_; }

  // Gives the complete file the target's name, never replacing a file that took that name
  // meanwhile. Throws engine::Error (the temporary file is then removed).
  void Publish();

 private:
  std::string target_;
  std::string folder_;
  std::string name_;
  std::string path_;
  bool published_ = false;
};

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the file in progress and its
// journal, then end the process by that signal.
void RemoveFileInProgressOnInterrupt();

}  // namespace tools
