#pragma once
// A value or the plain error text that the web UI will see.

#include <optional>
#include <string>
#include <utility>

namespace host::printing {

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  static Result failure(std::string text) { return Result(std::move(text), 0); }

  bool ok() const { return value_.has_value(); }
  const T& value() const { return *value_; }
  const std::string& error() const { return error_; }

 private:
  Result(std::string text, int) : error_(std::move(text)) {}
  std::optional<T> value_;
  std::string error_;
};

// Success without a value, or an error text.
class [[nodiscard]] Status {
 public:
  static Status success() { return Status(); }
  static Status failure(std::string text) { return Status(std::move(text)); }

  bool ok() const { return !error_.has_value(); }
  const std::string& error() const { return *error_; }

 private:
  Status() = default;
  explicit Status(std::string text) : error_(std::move(text)) {}
  std::optional<std::string> error_;
};

}  // namespace host::printing
