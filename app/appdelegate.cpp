// SPDX-License-Identifier: GPL-3.0-or-later
#include "appdelegate.h"

#include <utility>

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>

#include "calendarfile.h"
#include "clockview.h"
#include "configlookup.h"
#include "mainwindow.h"
#include "windowbridge.h"

namespace {

void showAlert(const QString& text, const QString& informativeText)
{
    QMessageBox box;
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QStringLiteral("Klingelwerk"));
    box.setText(text);
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace

AppDelegate::AppDelegate(QObject* parent) : AppDelegate(Options{}, parent) {}

AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options))
{
    if (options_.dataDir.empty()) options_.dataDir = dataDir();
    if (!options_.alert) options_.alert = showAlert;
    if (!options_.makeModel) {
        options_.makeModel = [](SchoolClock school) {
            return std::make_unique<ClockModel>(std::move(school));
        };
    }
    if (!options_.zoneProblem) options_.zoneProblem = berlinZoneProblem;
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::scheduleLaunch()
{
    QMetaObject::invokeMethod(this, &AppDelegate::applicationDidFinishLaunching,
                              Qt::QueuedConnection);
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (window_ || model_) return;  // launches once

    // Without the Berlin zone no instant can be placed in a school day.
    if (const std::string problem = options_.zoneProblem(); !problem.empty()) {
        failLaunch(problem);
        return;
    }
    // The school file and calendar an admin put in the configuration folders,
    // else the shipped ones; a broken one stops the start like a broken
    // calendar always did.
    Configuration config = loadConfiguration(options_.dataDir);
    if (!config.ok()) {
        failLaunch(config.error);
        return;
    }
    completeLaunch(SchoolClock(std::move(config.holidays), std::move(config.plan)));
}

void AppDelegate::completeLaunch(SchoolClock school)
{
    model_ = options_.makeModel(school);  // shares the clock's data; SchoolClock has no move
    auto* view = new ClockView(model_.get(), nullptr);
    auto* window = new MainWindow(view, {.settingsFile = {},
                                         .screen = options_.screen,
                                         .fullScreen = options_.fullScreen,
                                         .about = aboutFacts(school.plan())});
    window_.reset(window);
    windowbridge::connect(view);
    // From now on closing the window ends the program; before, the start-up
    // alert closing must not.
    QApplication::setQuitOnLastWindowClosed(true);
    window->showAtStart();
}

void AppDelegate::failLaunch(const std::string& reason)
{
    options_.alert(QStringLiteral("Klingelwerk konnte nicht gestartet werden"),
                   QString::fromStdString(reason));
    QCoreApplication::exit(failedStartStatus);
}

bool AppDelegate::applicationShouldHandleReopen()
{
    showWindow();
    return true;
}

bool AppDelegate::applicationShouldHandleFullScreenReopen()
{
    showWindow();
    if (auto* window = qobject_cast<MainWindow*>(window_.get())) window->setFullScreenMode(true);
    return true;
}

void AppDelegate::showWindow()
{
    if (window_) bringToFront(window_.get());
}
