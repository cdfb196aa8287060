// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "clockmodel.h"
#include "clockview.h"
#include "mainwindow.h"

// The main window on the real view of `model`, both keeping their settings in
// a folder of the rig's own, as the program keeps them between starts.
struct WindowRig {
    explicit WindowRig(std::unique_ptr<ClockModel> clock) : model(std::move(clock)) { open(); }

    // A new view and window on the same settings, as at the next start.
    void open()
    {
        window.reset();
        ClockView::Options options;
        options.settingsFile = dir.filePath(QStringLiteral("Klingelwerk.conf"));
        view = new ClockView(model.get(), options);
        MainWindow::Options windowOptions;
        windowOptions.settingsFile = dir.filePath(QStringLiteral("Fenster.conf"));
        window = std::make_unique<MainWindow>(view, windowOptions);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<ClockModel> model;
    ClockView* view = nullptr;  // the window's
    std::unique_ptr<MainWindow> window;
};
