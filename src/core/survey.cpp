/*
 * Converts a survey to a variant map and back, checking types on the way in. fromMap and fromJson
 * differ only in how they obtain the creation time; both then go through readSurvey, which takes
 * the other fields by helpers that throw a Failure naming the key. The index is read as stored,
 * not worked out from the three answers.
 */
#include "survey.h"

#include "failure.h"

using namespace Qt::StringLiterals;

namespace {

// Being noreturn lets requireInt end in this call without returning a value.
[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    throw Failure(u"Tipo incorrecto para "_s + key + u". Se esperaba "_s + QLatin1StringView(expected));
}

// An absent key yields an invalid variant, so it is reported as a wrong type rather than as a
// missing field.
QString requireText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::QString) {
        wrongType(key, "String");
    }
    return v.toString();
}

// Takes the 32 and 64-bit integer types, signed or not. A double is refused even when whole, such
// as 3.0, and so is the text "3". The range of the number is not checked here.
int requireInt(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toInt();
    default:
        wrongType(key, "int");
    }
}

// An absent key and a stored null both give nullopt, while an empty string stays an empty string.
// Any other type is a Failure.
std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (v.isNull()) {
        return std::nullopt;
    }
    if (v.typeId() != QMetaType::QString) {
        wrongType(key, "String");
    }
    return v.toString();
}

// No answer becomes an invalid variant, so the key stays in the map and optionalText reads it back
// as nullopt.
QVariant optionalVariant(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

DateTime parseCreated(const QString &text)
{
    const std::optional<DateTime> created = DateTime::parseIso(text);
    if (!created) {
        throw Failure(u"Fecha no válida: "_s + quotedInMessage(text));
    }
    return *created;
}

Survey readSurvey(const QVariantMap &map, DateTime createdAt)
{
    Survey s;
    s.id = requireText(map, u"id"_s);
    s.createdAt = createdAt;
    s.projectId = requireText(map, u"projectId"_s);
    s.question1 = requireInt(map, u"question1"_s);
    s.question2 = requireInt(map, u"question2"_s);
    s.question3 = requireInt(map, u"question3"_s);
    s.isi = requireInt(map, u"isi"_s);
    s.openAnswer1 = optionalText(map, u"openAnswer1"_s);
    s.openAnswer2 = optionalText(map, u"openAnswer2"_s);
    // Only an absent or null origin falls back to "local"; an empty text is kept.
    s.origin = optionalText(map, u"origin"_s).value_or(u"local"_s);
    return s;
}

} // namespace

const QStringList &Survey::keys()
{
    static const QStringList k {u"id"_s,        u"createdAt"_s,   u"projectId"_s,   u"question1"_s,
                                u"question2"_s, u"question3"_s,   u"isi"_s,         u"openAnswer1"_s,
                                u"openAnswer2"_s, u"origin"_s};
    return k;
}

QVariantMap Survey::toMap() const
{
    return {
        {u"id"_s, id},
        {u"createdAt"_s, createdAt.toIsoString()},
        {u"projectId"_s, projectId},
        {u"question1"_s, question1},
        {u"question2"_s, question2},
        {u"question3"_s, question3},
        {u"isi"_s, isi},
        {u"openAnswer1"_s, optionalVariant(openAnswer1)},
        {u"openAnswer2"_s, optionalVariant(openAnswer2)},
        {u"origin"_s, origin},
    };
}

Survey Survey::fromMap(const QVariantMap &map)
{
    // The date is read before readSurvey starts, so a bad createdAt is reported ahead of a bad id.
    return readSurvey(map, parseCreated(requireText(map, u"createdAt"_s)));
}

Survey Survey::fromJson(const QVariantMap &map)
{
    const QVariant created = map.value(u"createdAt"_s);
    // A ready DateTime skips the text parsing; everything else goes to fromMap, which insists on
    // text.
    if (created.typeId() == qMetaTypeId<DateTime>()) {
        return readSurvey(map, created.value<DateTime>());
    }
    return fromMap(map);
}

// All six values are replaced, not merged: passing nullopt erases an open answer. The index is not
// recalculated, so the caller must pass the one that fits the new answers.
Survey Survey::copyWith(int newIsi, std::optional<QString> newOpenAnswer1, std::optional<QString> newOpenAnswer2,
                        int newQuestion1, int newQuestion2, int newQuestion3) const
{
    Survey copy = *this;
    copy.isi = newIsi;
    copy.openAnswer1 = std::move(newOpenAnswer1);
    copy.openAnswer2 = std::move(newOpenAnswer2);
    copy.question1 = newQuestion1;
    copy.question2 = newQuestion2;
    copy.question3 = newQuestion3;
    return copy;
}
