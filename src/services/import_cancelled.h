#pragma once

#include <exception>

// Thrown when the user stopped a sheet import: nothing was stored, and it is no failure to report as one.
struct ImportCancelled final : std::exception
{
    const char *what() const noexcept override { return "cancelled"; }
};
