#pragma once

#include "date_time.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One respondent's answers to a project's questions, with the satisfaction index they give.
class Survey
{
public:
    QString id;
    DateTime createdAt;
    QString projectId;
    int question1 = 0;
    int question2 = 0;
    int question3 = 0;
    int isi = 0;
    std::optional<QString> openAnswer1;
    std::optional<QString> openAnswer2;
    QString origin = QStringLiteral("local");

    static const QStringList &keys();

    QVariantMap toMap() const;
    static Survey fromMap(const QVariantMap &map);
    // As fromMap, but "createdAt" may already be a date-time value.
    static Survey fromJson(const QVariantMap &map);
    // Replaces the answers and the index; id, creation time, project and origin stay.
    Survey copyWith(int newIsi, std::optional<QString> newOpenAnswer1, std::optional<QString> newOpenAnswer2,
                    int newQuestion1, int newQuestion2, int newQuestion3) const;

    friend bool operator==(const Survey &, const Survey &) = default;
};

Q_DECLARE_METATYPE(Survey)
Q_DECLARE_METATYPE(DateTime)
