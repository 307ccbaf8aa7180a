#pragma once

#include <QString>

// Universally unique, lexicographically sortable identifiers in canonical 26-character Crockford base32:
// 48 bits of Unix milliseconds, then 80 bits from the operating system's cryptographic generator.
namespace Ulid {
QString generate();
}
