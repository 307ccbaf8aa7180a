#pragma once

#include "platform_services.h"

#include <memory>

class DesktopPlatform final : public PlatformServices
{
public:
    DesktopPlatform();
    ~DesktopPlatform() override;

    QString documentsFolder() override;
    QString dataFolder() override;
    Preferences &preferences() override;
    bool canLaunchUrl(const QUrl &url) override;
    // Whether this system has a program for the address's scheme (a browser for web links).
    static bool canOpen(const QUrl &url);
    bool launchUrl(const QUrl &url) override;
    QCoro::Task<std::optional<QString>> pickFileToOpen(QWidget *parent, QString title, QString filter) override;
    QCoro::Task<std::optional<QString>> saveFile(QWidget *parent, QString title, QString suggestedName,
                                                 QString filter, QByteArray bytes) override;
    QCoro::Task<bool> share(QWidget *parent, QStringList files, QString text, QString subject) override;
    QCoro::Task<std::shared_ptr<QPrinter>> choosePrinter(QWidget *parent, QString jobName) override;

private:
    std::unique_ptr<Preferences> m_preferences;
};

// Writes bytes to a path through a temporary file, so a failed write leaves no half file behind.
void writeFileAtomically(const QString &path, const QByteArray &bytes);
