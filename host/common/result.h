#pragma once
// The answer of a call that can fail: its value, or the error that took its place (by default the
// plain text the page or the log shows). Every fallible call of the host answers with one, so a
// call site reads alike everywhere:
//   return value;                          return fail("printer not found");
//   if (!r.ok()) return fail(r.error());   use(r.value());
// A call with nothing to give back answers a Status: `return success();`.

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace host {

// The error side on its way into a Result of any value type.
template <class E>
struct [[nodiscard]] Failure {
  E error;
};

inline Failure<std::string> fail(std::string text) { return {std::move(text)}; }

template <class E>
  requires(!std::is_convertible_v<E, std::string>)
Failure<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
    requires std::constructible_from<E, F>
  Result(Failure<F> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return state_.index() == 0; }
  // The value of a success (asking a failure for it throws std::bad_variant_access).
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  // The error of a failure (asking a success for it throws std::bad_variant_access).
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F>
    requires std::constructible_from<E, F>
  Result(Failure<F> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return state_.index() == 0; }
  // The error of a failure; asking a success for it throws std::bad_variant_access, as it does
  // for a result with a value.
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<std::monostate, E> state_;
};

// Success or the error text.
using Status = Result<void>;

inline Status success() { return {}; }

}  // namespace host
