#pragma once

#include <QString>

#include <array>

// Universally unique, lexicographically sortable identifiers in canonical 26-character Crockford base32:
// 48 bits of Unix milliseconds, then 80 bits from the operating system's cryptographic generator.
namespace Ulid {
inline constexpr int kLength = 26;
QString generate();
// The same id as ASCII characters, for writes that bind UTF-8.
std::array<char, kLength> generateAscii();
}
