#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Work that would hold the window longer than a frame runs here: on the program's thread pool, awaited by the
// coroutine that started it, which gets the work's value or its failure rethrown (any exception, not only Qt's
// own). The work touches no widget; it owns what it captures. Callers keep the task in a named local before
// awaiting it: GCC 12 frees the captures of a lambda built inside an awaited expression twice.
namespace Worker {

// The threads of the program's own long work. Not the toolkit's global pool: the window's painting hands large
// fills to that one and waits for them, so an import holding its threads (the only one on a machine with one
// processor) would freeze the window until it ended.
QThreadPool &pool();

template <typename T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr failure;
};

template <>
struct Outcome<void>
{
    std::exception_ptr failure;
};

template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> run(Work work)
{
    using T = std::invoke_result_t<Work>;
    // A named future: with the lambda built inside the awaited expression, GCC 12 freed its captures twice.
    // Shared, not copied: the future's result store would copy a large value on the window's thread.
    QFuture<std::shared_ptr<Outcome<T>>> running = QtConcurrent::run(&pool(), [work = std::move(work)]() mutable {
        auto outcome = std::make_shared<Outcome<T>>();
        try {
            if constexpr (std::is_void_v<T>) {
                work();
            } else {
                outcome->value.emplace(work());
            }
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        return outcome;
    });
    const std::shared_ptr<Outcome<T>> outcome = co_await running;
    if (outcome->failure) {
        std::rethrow_exception(outcome->failure);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*outcome->value);
    }
}

} // namespace Worker
