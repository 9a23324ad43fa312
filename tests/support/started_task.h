#pragma once
// Starts an awaited step from a test without waiting for it; the result
// shows up in the returned optional once the step ends, for QTRY_* to poll.
// The task is awaited in a coroutine of its own that owns it, so nothing it
// resumes into lives in a temporary gone at the end of the test's statement.

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

template <typename T> std::shared_ptr<std::optional<T>> startTask(QCoro::Task<T> task)
{
    auto result = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result) -> QCoro::Task<void> {
        *result = co_await task;
    }(std::move(task), result);
    return result;
}

// For a step without a result: true once it has ended.
inline std::shared_ptr<bool> startTask(QCoro::Task<void> task)
{
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<void> task, std::shared_ptr<bool> done) -> QCoro::Task<void> {
        co_await task;
        *done = true;
    }(std::move(task), done);
    return done;
}
