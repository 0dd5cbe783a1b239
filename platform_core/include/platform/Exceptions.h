// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's error classes. Every failure is an exception that carries the exact text the
// user reads; ClassName() is the name shown by the fatal start-up box.
#pragma once

#include <exception>
#include <string>

namespace platform {

// Base of every error the program raises or reports. Message() is UTF-8.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  virtual const char* ClassName() const { return "Exception"; }

 private:
  std::string message_;
};

// The silent error: the error report shows nothing for it.
class EAbort : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EAbort"; }
};

// A text that cannot be converted to a field's value ("'x' is not a valid integer value ...").
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EConvertError"; }
};

// Errors of datasets and fields ("ADOQuery2: Cannot modify a read-only dataset").
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EDatabaseError"; }
};

// Errors of the database engine, carrying the engine's own description.
class EOleException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EOleException"; }
};

// Raised when a component cannot be created (the engine or a class is unavailable).
class EOleSysError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EOleSysError"; }
};

// A design that cannot be read (unknown class, unknown setting, bad value).
class EReadError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EReadError"; }
};

}  // namespace platform
