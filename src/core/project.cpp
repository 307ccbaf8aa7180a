/*
 * Converts a project to a flat map of nine strings and back. toMap writes the creation time as ISO
 * text, and fromMap parses that text again after checking that the entries are strings. Bad input
 * ends in a Failure whose message names the key or quotes the date. A new field has to go into
 * keys(), toMap and fromMap alike, since each spells the fields out separately.
 */
#include "project.h"

#include "failure.h"

using namespace Qt::StringLiterals;

const QStringList &Project::keys()
{
    static const QStringList k {u"id"_s,
                                u"createdAt"_s,
                                u"name"_s,
                                u"csvUrl"_s,
                                u"factibilityQuestion"_s,
                                u"viabilityQuestion"_s,
                                u"qualityQuestion"_s,
                                u"openQuestion1"_s,
                                u"openQuestion2"_s};
    return k;
}

QVariantMap Project::toMap() const
{
    return {
        {u"id"_s, id},
        {u"createdAt"_s, createdAt.toIsoString()},
        {u"name"_s, name},
        {u"csvUrl"_s, csvUrl},
        {u"factibilityQuestion"_s, factibilityQuestion},
        {u"viabilityQuestion"_s, viabilityQuestion},
        {u"qualityQuestion"_s, qualityQuestion},
        {u"openQuestion1"_s, openQuestion1},
        {u"openQuestion2"_s, openQuestion2},
    };
}

Project Project::fromMap(const QVariantMap &map)
{
    // Going in keys() order decides which problem is reported: a map lacking both name and csvUrl
    // fails on name. The reads below rely on this pass, because value() on an absent key would
    // quietly give an empty string.
    for (const QString &key : keys()) {
        const auto it = map.constFind(key);
        if (it == map.cend()) {
            throw Failure(u"Campo faltante: "_s + key);
        }
        // The type must be QString itself: a number is refused although QVariant could convert it.
        // An empty string passes.
        if (it->typeId() != QMetaType::QString) {
            throw Failure(u"Tipo incorrecto para "_s + key + u". Se esperaba String"_s);
        }
    }
    const QString createdText = map.value(u"createdAt"_s).toString();
    const std::optional<DateTime> created = DateTime::parseIso(createdText);
    if (!created) {
        throw Failure(u"Fecha no válida: "_s + quotedInMessage(createdText));
    }
    Project p;
    p.id = map.value(u"id"_s).toString();
    p.createdAt = *created;
    p.name = map.value(u"name"_s).toString();
    p.csvUrl = map.value(u"csvUrl"_s).toString();
    p.factibilityQuestion = map.value(u"factibilityQuestion"_s).toString();
    p.viabilityQuestion = map.value(u"viabilityQuestion"_s).toString();
    p.qualityQuestion = map.value(u"qualityQuestion"_s).toString();
    p.openQuestion1 = map.value(u"openQuestion1"_s).toString();
    p.openQuestion2 = map.value(u"openQuestion2"_s).toString();
    return p;
}

Project Project::copyWith(const QString &newCsvUrl) const
{
    Project copy = *this;
    copy.csvUrl = newCsvUrl;
    return copy;
}
