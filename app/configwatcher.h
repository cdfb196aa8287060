// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

// Watches the configuration files in force and the folders they are looked
// up in, and says once a burst of changes has come to rest: a rollout
// replaces several files, an editor writes a file in steps, and a reload in
// the middle would read half of it.
class ConfigWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds settle{1000};

    explicit ConfigWatcher(QObject* parent = nullptr);

    // The files to watch (missing ones are skipped) and the folders: each
    // existing one, or for a missing one its nearest existing parent, so that
    // a folder made later is seen too.
    void watch(const std::vector<std::filesystem::path>& files,
               const std::vector<std::filesystem::path>& folders);

Q_SIGNALS:
    void changed();  // `settle` after the last change seen

private:
    void rewatch();

    QFileSystemWatcher watcher_;
    QTimer settleTimer_;
    std::vector<std::filesystem::path> files_;
    std::vector<std::filesystem::path> folders_;
};
