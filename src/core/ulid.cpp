#include "ulid.h"

#include <QRandomGenerator>

#include <array>
#include <chrono>
#include <mutex>

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// Within one millisecond the random part is incremented instead of redrawn, so ids made in a row keep
// their order (the monotonic form). Imports make ids on a worker thread while the window may make its own.
struct State
{
    qint64 lastMillis = -1;
    std::array<quint8, 10> random {};
};

// The next id's 128 bits: 48 of time, 80 of randomness.
std::array<quint8, 16> nextBits()
{
    static std::mutex guard;
    static State state;
    const std::lock_guard lock(guard);
    const qint64 millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    if (millis <= state.lastMillis) {
        int i = int(state.random.size()) - 1;
        while (i >= 0 && ++state.random[size_t(i)] == 0) {
            --i;
        }
        if (i < 0) {
            // 2^80 ids in one millisecond: move on to the next millisecond.
            ++state.lastMillis;
        }
    } else {
        state.lastMillis = millis;
        std::array<quint32, 3> words {};
        QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
        for (size_t i = 0; i < state.random.size(); ++i) {
            state.random[i] = quint8(words[i / 4] >> (8 * (i % 4)));
        }
    }
    std::array<quint8, 16> bytes {};
    const quint64 time = quint64(state.lastMillis);
    for (int i = 0; i < 6; ++i) {
        bytes[size_t(i)] = quint8(time >> (8 * (5 - i)));
    }
    std::copy(state.random.begin(), state.random.end(), bytes.begin() + 6);
    return bytes;
}

} // namespace

std::array<char, Ulid::kLength> Ulid::generateAscii()
{
    // Written as 26 characters of 5 bits (the first has 3), from the most significant end of a 130-bit number
    // whose two leading bits are zero.
    const std::array<quint8, 16> bytes = nextBits();
    quint64 high = 0;
    quint64 low = 0;
    for (int i = 0; i < 8; ++i) {
        high = high << 8 | bytes[size_t(i)];
        low = low << 8 | bytes[size_t(i + 8)];
    }
    std::array<char, kLength> text {};
    for (int c = kLength - 1; c >= 0; --c) {
        text[size_t(c)] = kAlphabet[low & 31];
        low = low >> 5 | high << 59;
        high >>= 5;
    }
    return text;
}

QString Ulid::generate()
{
    const std::array<char, kLength> text = generateAscii();
    return QString::fromLatin1(text.data(), kLength);
}
