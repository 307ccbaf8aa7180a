#pragma once

#include <QStringList>

#include <limits>

class QFontMetricsF;

// Greedy word wrap at the given width: words go on a line while they fit, and a word wider than the line is cut
// with an ellipsis. With maxLines, the last line takes the rest of the text, cut the same way.
QStringList wrapWords(const QString &text, const QFontMetricsF &metrics, qreal width,
                      int maxLines = std::numeric_limits<int>::max());
