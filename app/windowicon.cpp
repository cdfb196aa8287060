// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowicon.h"

#include <QDir>

// Collects the embedded PNGs whose names match the pattern into one QIcon, which stays null if
// none match.
QIcon windowIcon()
{
    QIcon icon;
    const QDir folder(QStringLiteral(":/klingelwerk/icons"));
    for (const QString& file : folder.entryList({QStringLiteral("klingelwerk-*.png")}, QDir::Files))
        icon.addFile(folder.filePath(file));
    return icon;
}
