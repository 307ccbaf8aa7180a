#include "failure.h"

using namespace Qt::StringLiterals;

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
