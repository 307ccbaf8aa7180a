/*
 * Reads and writes text preferences through one QSettings object, which either constructor opens
 * over the platform's native store or a given INI file.
 */
#include "preferences.h"

#include "core/failure.h"

using namespace Qt::StringLiterals;

Preferences::Preferences()
    : m_settings(std::make_unique<QSettings>(u"Tamsel"_s, u"Tamsel"_s))
{
}

Preferences::Preferences(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString();
}

void Preferences::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    // setValue alone may only change memory, so sync has to run before status can report a failed
    // write.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        throw Failure(u"No se pudieron guardar las preferencias"_s);
    }
}
