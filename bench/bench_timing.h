#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

// Wall time of one call, in milliseconds.
template <typename F>
double timeMs(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The middle value (the upper one of the two middles for an even count).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
