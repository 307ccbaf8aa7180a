/*
 * Prepares text for display in two independent passes, one for control characters and one for
 * skin-tone modifiers. Each gives back its input when there is nothing to change.
 */
#include "core/visible_text.h"

#include <algorithm>

QString visibleText(const QString &text)
{
    const auto isControl = [](char16_t c) {
        return (c < 0x20 && c != u'\t' && c != u'\n') || (c >= 0x7F && c <= 0x9F);
    };
    // Most texts hold none: they are given back as they are, without a copy.
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return isControl(c.unicode()); })) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Tested before isControl, which matches CR too and would turn it into a blank. In CR LF
        // the LF is skipped, so the pair gives one line feed.
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') {
                ++i;
            }
            out += u'\n';
        } else if (isControl(c)) {
            out += u' ';
        } else {
            out += QChar(c);
        }
    }
    return out;
}

QString withoutSkinTones(const QString &text)
{
    // The modifier is a surrogate pair, 0xD83C and then 0xDFFB to 0xDFFF, hence the check that a
    // next unit exists.
    const auto skinToneAt = [&text](qsizetype i) {
        return i > 0 && !text.at(i - 1).isSpace() && i + 1 < text.size() && text.at(i).unicode() == 0xD83C
               && text.at(i + 1).unicode() >= 0xDFFB && text.at(i + 1).unicode() <= 0xDFFF;
    };
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (skinToneAt(i)) {
            // A null out means nothing has been removed yet; the first modifier found copies the
            // text before it.
            if (out.isNull()) {
                out = text.left(i);
            }
            ++i;
        } else if (!out.isNull()) {
            out += text.at(i);
        }
    }
    return out.isNull() ? text : out;
}
