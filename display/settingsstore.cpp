// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString organization = QStringLiteral("Klingelwerk");
const QString application = QStringLiteral("Klingelwerk");

// The application's file and the organisation's file in one folder, as
// QSettings looks for them on Unix.
QStringList inFolder(const QString& folder)
{
    const QDir dir(folder);
    return {dir.filePath(organization + QLatin1Char('/') + application + QStringLiteral(".conf")),
            dir.filePath(organization + QStringLiteral(".conf"))};
}

}  // namespace

QStringList settingsFiles(const QString& iniFile)
{
    if (!iniFile.isEmpty()) return {iniFile, iniFile + QStringLiteral(".lock")};
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QStringList files = inFolder(user);
    // QSettings takes a lock beside the file it writes.
    files.insert(1, files.first() + QStringLiteral(".lock"));
    // The system-wide fallbacks: Qt's settings folder, and the XDG folders
    // that later Qt versions read as well.
    QStringList systemFolders{QLibraryInfo::path(QLibraryInfo::SettingsPath)};
    systemFolders +=
        qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : systemFolders) files += inFolder(folder);
    return files;
}

std::unique_ptr<QSettings> openSettings(const QString& iniFile)
{
    for (const QString& file : settingsFiles(iniFile)) {
        const QFileInfo info(file);
        if (info.exists() && !info.isFile()) return nullptr;
    }
    if (iniFile.isEmpty()) return std::make_unique<QSettings>(organization, application);
    return std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
}
