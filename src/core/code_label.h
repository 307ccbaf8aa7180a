#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>

// The label of a code numbered from 1 in its list of labels; the fallback for a code outside the list.
template <std::size_t N>
QString codeLabel(const std::array<QStringView, N> &labels, int code, QStringView fallback)
{
    return (code >= 1 && code <= int(N) ? labels[std::size_t(code - 1)] : fallback).toString();
}
