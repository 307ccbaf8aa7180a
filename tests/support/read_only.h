#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace detail {

inline bool stillWritable(const QString &path)
{
    if (QFileInfo(path).isDir()) {
        QFile probe(QDir(path).filePath(QStringLiteral(".probe")));
        const bool made = probe.open(QIODevice::WriteOnly);
        probe.remove();
        return made;
    }
    QFile file(path);
    return file.open(QIODevice::ReadWrite);
}

inline void setWriteBits(const QString &path, bool writable)
{
    QFileDevice::Permissions permissions = QFile::permissions(path);
    for (const auto flag : {QFileDevice::WriteOwner, QFileDevice::WriteUser, QFileDevice::WriteGroup}) {
        permissions.setFlag(flag, writable);
    }
    QFile::setPermissions(path, permissions);
}

} // namespace detail

// Makes a file or folder unwritable for this process, or writable again. The superuser writes through
// permissions, so there the file system's immutable flag serves instead. False when it stays writable.
inline bool setWriteProtected(const QString &path, bool on)
{
    if (!on) {
#ifndef Q_OS_WIN
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
#endif
        detail::setWriteBits(path, true);
        return true;
    }
    detail::setWriteBits(path, false);
#ifndef Q_OS_WIN
    if (detail::stillWritable(path)) {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path});
    }
#endif
    return !detail::stillWritable(path);
}
