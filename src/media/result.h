#pragma once
// What a step of the media layer gives back: its value, or what failed. A failure
// keeps FFmpeg's return code from the call where it arose up to the message the user
// reads, so that a caller can still tell "no such file" from "invalid data".

#include <string>
#include <utility>
#include <variant>

namespace movara::media {

struct Failure {
    int code = 0;        // an FFmpeg code (AVERROR(...), negative); never 0
    std::string message; // what failed and for which file, with FFmpeg's reason
};

template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    // Only when !ok().
    const Failure& failure() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

// A step without a value: success, or what failed.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    // Only when !ok().
    const Failure& failure() const { return failure_; }

private:
    Failure failure_;
    bool ok_ = true;
};

using Status = Result<void>;

} // namespace movara::media
