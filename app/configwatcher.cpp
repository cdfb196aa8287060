// SPDX-License-Identifier: GPL-3.0-or-later
#include "configwatcher.h"

#include <QStringList>

namespace {

// Turns a burst of file system notices into one signal: a notice restarts a single-shot timer, and
// its timeout renews the watches and then emits changed(). The lists last given to watch() are
// kept, because each renewal resolves them afresh against the disk.
QString text(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

}  // namespace

ConfigWatcher::ConfigWatcher(QObject* parent) : QObject(parent)
{
    settleTimer_.setSingleShot(true);
    settleTimer_.setInterval(settle);
    // Starting a running timer begins its interval again, so the timeout comes only after 1000 ms
    // without a notice.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &settleTimer_,
            qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settleTimer_,
            qOverload<>(&QTimer::start));
    connect(&settleTimer_, &QTimer::timeout, this, [this] {
        // A file replaced by a rename is no longer the one watched.
        rewatch();
        Q_EMIT changed();
    });
}

void ConfigWatcher::watch(const std::vector<std::filesystem::path>& files,
                          const std::vector<std::filesystem::path>& folders)
{
    files_ = files;
    folders_ = folders;
    rewatch();
}

void ConfigWatcher::rewatch()
{
    QStringList wanted;
    std::error_code ec;
    for (const std::filesystem::path& f : files_)
        if (!f.empty() && std::filesystem::exists(f, ec)) wanted << text(f);
    for (std::filesystem::path d : folders_) {
        // With only /a present, /a/b/c climbs to /a. The root is its own parent, which ends the
        // loop.
        while (!d.empty() && !std::filesystem::is_directory(d, ec) && d != d.parent_path())
            d = d.parent_path();
        if (!d.empty() && std::filesystem::is_directory(d, ec)) wanted << text(d);
    }
    wanted.removeDuplicates();
    QStringList old = watcher_.files() + watcher_.directories();
    if (!old.isEmpty()) watcher_.removePaths(old);
    if (!wanted.isEmpty()) watcher_.addPaths(wanted);
}
