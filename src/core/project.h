#pragma once

#include "date_time.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One evaluation: its name, the link of its response sheet and the wording of its five questions.
class Project
{
public:
    QString id;
    DateTime createdAt;
    QString name;
    QString csvUrl;
    QString factibilityQuestion;
    QString viabilityQuestion;
    QString qualityQuestion;
    QString openQuestion1;
    QString openQuestion2;

    // Map keys, which are also the column names, in their fixed order.
    static const QStringList &keys();

    QVariantMap toMap() const;
    QVariantMap toJson() const { return toMap(); }
    // Checks every key in order first ("Campo faltante: ", "Tipo incorrecto para ...").
    static Project fromMap(const QVariantMap &map);
    Project copyWith(const QString &newCsvUrl) const;

    friend bool operator==(const Project &, const Project &) = default;
};

Q_DECLARE_METATYPE(Project)
