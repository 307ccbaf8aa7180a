/*
 * Lets plain test code wait for a coroutine. Each runSync starts a driver coroutine that awaits
 * the task, leaves its outcome in the caller's local variables, sets done and quits the loop. The
 * caller's frame stays in place until then, so the driver's pointers remain valid.
 */
#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>

// Runs a task to its end in a nested event loop and rethrows its failure here. (QCoro's own waitFor
// never returns when the task throws.)
namespace detail {

template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, QEventLoop *loop, bool *done, std::exception_ptr *error,
                    std::optional<T> *result)
{
    try {
        *result = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<> driveVoid(QCoro::Task<> task, QEventLoop *loop, bool *done, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

} // namespace detail

template <typename T>
T runSync(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<T> result;
    auto driver = detail::drive(std::move(task), &loop, &done, &error, &result);
    // A task that never suspends has already finished here. Its quit() came before exec(), where
    // it has no effect, so entering the loop now would wait for ever.
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    // Without an error the driver has stored a value, so the optional is filled.
    return std::move(*result);
}

inline void runSync(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    auto driver = detail::driveVoid(std::move(task), &loop, &done, &error);
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}
