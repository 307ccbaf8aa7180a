// The ISO reader (stored times, and times in sheets) on any text: no crash, and every time it gives reads
// back from its stored form to the same value.
#include "core/date_time.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<DateTime> parsed = DateTime::parseIso(text);
    if (!parsed) {
        return 0;
    }
    const QString stored = parsed->toIsoString();
    if (DateTime::parseIso(stored) != parsed) {
        std::fprintf(stderr, "\"%s\" stored as \"%s\" does not read back\n", qPrintable(text), qPrintable(stored));
        std::abort();
    }
    return 0;
}
