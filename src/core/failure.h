#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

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

// Text form of any caught failure: "Exception: " + message for our own, the library's wording otherwise.
QString describeFailure(const std::exception &error);
QString describeCurrentFailure();
