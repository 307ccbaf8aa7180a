#pragma once

#include <QString>

#include <exception>
#include <optional>

// The SQL engine's failures in Spanish: the engine's own texts are English and mean nothing to the user.
// Gives nothing for an exception that is not the engine's.
std::optional<QString> describeEngineFailure(const std::exception &error);

// True when the engine failed because the file is damaged (or is not a database at all, when asked).
bool isEngineCorruption(const std::exception &error);
bool isEngineNotADatabase(const std::exception &error);
