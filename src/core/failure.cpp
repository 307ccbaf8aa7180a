#include "failure.h"

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

std::atomic<LibraryFailureWording> g_libraryWording {nullptr};

} // namespace

void setLibraryFailureWording(LibraryFailureWording wording)
{
    g_libraryWording = wording;
}

Failure::Failure(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

QString Failure::textForm() const
{
    return u"Exception: "_s + m_message;
}

QString describeFailure(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Failure *>(&error)) {
        return own->textForm();
    }
    if (const LibraryFailureWording wording = g_libraryWording) {
        if (std::optional<QString> text = wording(error)) {
            return *text;
        }
    }
    return QString::fromUtf8(error.what());
}

QString describeCurrentFailure()
{
    try {
        throw;
    } catch (const std::exception &error) {
        return describeFailure(error);
    } catch (...) {
        return u"Error desconocido"_s;
    }
}

QString quotedInMessage(const QString &text)
{
    constexpr qsizetype kLimit = 200;
    if (text.size() <= kLimit) {
        return text;
    }
    // Never split a surrogate pair.
    const qsizetype cut = text.at(kLimit - 1).isHighSurrogate() ? kLimit - 1 : kLimit;
    return text.left(cut) + u'…';
}
