#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// The program's own error value: a Spanish message. Screens print its text form.
class Failure : public std::exception
{
public:
    explicit Failure(QString message);

    const QString &message() const noexcept { return m_message; }
    QString textForm() const;
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Text form of any caught failure: "Exception: " + message for our own, the library's wording otherwise
// (in Spanish where a lower layer has said how to word its library's failures).
QString describeFailure(const std::exception &error);

// How a lower layer words the failures of its library (the SQL engine's); gives nothing for others.
using LibraryFailureWording = std::optional<QString> (*)(const std::exception &);
void setLibraryFailureWording(LibraryFailureWording wording);
QString describeCurrentFailure();

// Outside text quoted in a message, cut at 200 characters with "…" (a sheet row can be megabytes long).
QString quotedInMessage(const QString &text);
