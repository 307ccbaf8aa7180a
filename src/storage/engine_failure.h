#pragma once

#include <QString>

#include <exception>
#include <optional>

// The engine's primary result code of a failure (SQLITE_BUSY...), or nothing for a failure that is not the engine's.
std::optional<int> enginePrimaryCode(const std::exception &error);

// The SQL engine's failures in Spanish: the engine's own texts are English and mean nothing to the user.
// Gives nothing for an exception that is not the engine's.
std::optional<QString> describeEngineFailure(const std::exception &error);

// True when the engine failed because the file is damaged (or is not a database at all, when asked).
bool isEngineCorruption(const std::exception &error);
bool isEngineNotADatabase(const std::exception &error);

// Why a change could not be stored, as far as the engine tells: another program holds the file, the file (or its
// folder) cannot be written, or the disk has no room left. Looks through failures wrapped with
// std::throw_with_nested.
enum class StorageBlock { None, InUse, ReadOnly, DiskFull };
StorageBlock storageBlockOf(const std::exception &error);
