#pragma once

#include "core/failure.h"

#include <optional>

// The program's own failure that the action raised, or nothing when it completed. Any other exception
// passes through, so the test reports it.
template <typename Action>
std::optional<Failure> failureOf(Action &&action)
{
    try {
        action();
    } catch (const Failure &failure) {
        return failure;
    }
    return std::nullopt;
}
