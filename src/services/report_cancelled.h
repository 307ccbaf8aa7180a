#pragma once

#include <exception>

// Thrown from inside long report work when the user asked to stop; not a failure, nothing is shown.
struct ReportCancelled final : std::exception
{
    const char *what() const noexcept override { return "cancelled"; }
};
