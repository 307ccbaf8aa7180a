/*
 * Splits text on spaces, gathers the words into lines measured with the font's metrics, and elides
 * each line as it is stored.
 */
#include "services/text_wrap.h"

#include <QFontMetricsF>

#include <algorithm>

QStringList wrapWords(const QString &text, const QFontMetricsF &metrics, qreal width, int maxLines)
{
    const qsizetype lines = std::max(1, maxLines);
    QStringList out;
    QString current;
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    qsizetype i = 0;
    // Stops one line short of the limit: with maxLines 1 the body never runs, i stays 0 and every
    // word falls to the last line.
    for (; i < words.size() && out.size() < lines - 1; ++i) {
        const QString candidate = current.isEmpty() ? words[i] : current + u' ' + words[i];
        if (current.isEmpty() || metrics.horizontalAdvance(candidate) <= width) {
            current = candidate;
        } else {
            out << metrics.elidedText(current, Qt::ElideRight, width);
            current = words[i];
        }
    }
    // The last line allowed takes the rest.
    const QString rest = words.mid(i).join(u' ');
    current = current.isEmpty() ? rest : rest.isEmpty() ? current : current + u' ' + rest;
    out << metrics.elidedText(current, Qt::ElideRight, width);
    return out;
}
