#pragma once

#include <QString>
#include <cassert>
#include <optional>
#include <utility>

namespace platform {

// Why something a caller decides on did not come about: the text the user may be
// shown. Returned as `return platform::Failure{text};`.
struct Failure {
    QString text;
};

// The program's one shape for a result a caller decides on: a value, or a Failure
// with its text. What the user is simply told travels as platform::Error instead.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}                 // NOLINT: a value is a result
    Result(Failure failure) : error_(std::move(failure.text)) {}  // NOLINT: so is a failure

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    const T& value() const& {
        assert(ok());
        return *value_;
    }
    T& value() & {
        assert(ok());
        return *value_;
    }
    T&& value() && {
        assert(ok());
        return std::move(*value_);
    }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    // Empty when there is a value.
    const QString& error() const { return error_; }
    // The failure again, to pass up as the caller's own.
    Failure failure() const { return {error_}; }

private:
    std::optional<T> value_;
    QString error_;
};

// A step that gives nothing but may fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failed_(true), error_(std::move(failure.text)) {}  // NOLINT

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return error_; }
    Failure failure() const { return {error_}; }

private:
    bool failed_ = false;
    QString error_;
};

using Done = Result<void>;

}  // namespace platform
