// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class QSettings;

// The store of the user's choices: the INI file given, or the user's settings
// "Klingelwerk/Klingelwerk" when `iniFile` is empty. Null when a file the
// store would open exists but is not a regular file (after following
// symlinks): QSettings opens a FIFO for reading and waits there for a writer
// that never comes, and a directory or device holds no settings. The run then
// has the defaults and stores nothing, as with a damaged file.
std::unique_ptr<QSettings> openSettings(const QString& iniFile);

// The files QSettings reads or locks for that store.
QStringList settingsFiles(const QString& iniFile);
