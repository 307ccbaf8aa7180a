// The response time-stamp reader on any text, with the sheet's rules and with the files' (both read every
// input): no crash, and every time it gives has a year in 1..9999 and reads back from its stored form.
#include "services/response_timestamp.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(const QString &text, const ResponseTimestampRules &rules)
{
    const std::optional<DateTime> read = readResponseTimestamp(text, rules);
    if (!read) {
        return;
    }
    const int year = read->date().year();
    const QString stored = read->toIsoString();
    if (year < 1 || year > 9999) {
        std::fprintf(stderr, "year %d read from \"%s\"\n", year, qPrintable(text));
        std::abort();
    }
    if (DateTime::parseIso(stored) != read) {
        std::fprintf(stderr, "\"%s\" stored as \"%s\" does not read back\n", qPrintable(text), qPrintable(stored));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    check(text, {});
    check(text, ResponseTimestampRules::forFiles());
    return 0;
}
