// SPDX-License-Identifier: GPL-3.0-or-later
#include "appdelegate.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QMetaObject>
#include <QStringList>

#include "calendarfile.h"
#include "clocksettings.h"
#include "clockview.h"
#include "configlookup.h"
#include "keptconfig.h"
#include "mainwindow.h"
#include "schoollogo.h"
#include "screenchoice.h"
#include "setupdialog.h"
#include "windowbridge.h"

namespace {

// The signature is Options::alert's, which the tests replace with their own.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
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
        options_.makeModel = [at = options_.previewAt](SchoolClock school) {
            if (!at) return std::make_unique<ClockModel>(std::move(school));
            ClockModel::Options options;
            options.previewAt = at;
            return std::make_unique<ClockModel>(std::move(school), options, ClockModel::systemTime,
                                                ClockModel::systemUptime);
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
    // else the shipped ones. A broken one of the admin's runs on the copy kept
    // at the last good start; only without one does it stop the start.
    Configuration config = loadConfigurationInForce(options_.dataDir);
    if (!config.ok()) {
        std::string reason = config.error;
        if (config.errorInConfigFolders) reason += " Bitte die IT-Betreuung informieren.";
        failLaunch(reason);
        return;
    }
    config_ = config;
    const std::vector<ConfigFallback> fallbacks = config.fallbacks;
    completeLaunch(SchoolClock(config.holidays, config.plan), fallbacks);
    watchConfiguration();
    // A start on a kept copy keeps nothing: that would date the old copy today.
    // The copy is dated by the device clock, which a preview does not show.
    const Instant today = model_->preview() ? ClockModel::systemTime() : model_->now();
    goodOn_ = fallbacks.empty() ? model_->school().dayKey(today) : fallbacks.front().keptOn;
    if (fallbacks.empty()) {
        std::string error;
        if (!keepConfiguration(config, model_->school().dayKey(today), &error))
            std::fprintf(stderr, "klingelwerk: %s\n", error.c_str());
    }
}

void AppDelegate::completeLaunch(SchoolClock school, const std::vector<ConfigFallback>& fallbacks)
{
    model_ = options_.makeModel(school);  // shares the clock's data; SchoolClock has no move
    const QString data = QString::fromStdString(options_.dataDir.string());
    // One object for the view's and the window's entries of the user's settings.
    auto settings = std::make_shared<ClockSettings>(QString());
    ClockView::Options viewOptions;
    viewOptions.settings = settings;
    viewOptions.logo = schoolLogos(data);
    viewOptions.signalSound = QDir(data).filePath(QStringLiteral("signal.wav"));
    auto* view = new ClockView(model_.get(), std::move(viewOptions));
    if (!options_.pinNote.isEmpty()) {
        if (auto* pin = view->findChild<QWidget*>(QStringLiteral("pinToggle")))
            pin->setToolTip(options_.pinNote);
    }
    view_ = view;
    auto* window = new MainWindow(view, {.settingsFile = {},
                                         .settings = std::move(settings),
                                         .screen = options_.screen,
                                         .fullScreen = options_.fullScreen,
                                         .about = aboutFacts(school.plan()),
                                         .setUpSchool = [this] { openSetupDialog(); }});
    window_.reset(window);
    if (!fallbacks.empty()) showFallbacks(fallbacks);
    if (!options_.followScreen.isEmpty())
        new ScreenFollower(
            options_.followScreen, [window](QScreen* screen) { window->moveToScreen(screen); },
            window);
    windowbridge::connect(view);
    // From now on closing the window ends the program; before, the start-up
    // alert closing must not.
    QApplication::setQuitOnLastWindowClosed(true);
    window->showAtStart();
}

void AppDelegate::showFallbacks(const std::vector<ConfigFallback>& fallbacks)
{
    QStringList lines;
    QStringList details;
    for (const ConfigFallback& f : fallbacks) {
        lines.append(QString::fromStdString(fallbackLine(f)));
        details.append(QString::fromStdString(f.error));
    }
    notice_ = {lines.join(QLatin1Char('\n')), details.join(QLatin1Char('\n'))};
    if (view_) view_->setConfigurationNotice(notice_.line, notice_.detail);
}

// The files in force and every folder the lookup searches: a file that
// appears in an earlier folder takes over from a later one.
void AppDelegate::watchConfiguration()
{
    if (!watcher_) {
        watcher_ = new ConfigWatcher(this);
        connect(watcher_, &ConfigWatcher::changed, this, &AppDelegate::reloadConfiguration);
    }
    std::vector<std::filesystem::path> files = {config_.schoolFile};
    if (!config_.calendarShipped) files.push_back(config_.calendarFile);
    for (const ConfigFallback& f : config_.fallbacks) files.push_back(f.file);
    watcher_->watch(files, configFolders());
}

void AppDelegate::reloadConfiguration()
{
    if (!model_) return;
    Configuration config = loadConfigurationInForce(options_.dataDir);
    if (!config.ok()) {
        // Without a kept copy the running plan is the last good one, taken
        // on the day it was loaded.
        const bool school = config.error.starts_with("Schuldatei");
        showFallbacks({{school ? ConfigFallback::Role::School : ConfigFallback::Role::Calendar,
                        school ? config.schoolFile : config.calendarFile, config.error, goodOn_}});
        watchConfiguration();
        return;
    }
    const bool same = config.plan == config_.plan && config.holidays == config_.holidays;
    config_ = std::move(config);
    watchConfiguration();
    if (!same) {
        model_->setSchool(SchoolClock(config_.holidays, config_.plan));
        if (auto* window = qobject_cast<MainWindow*>(window_.get()))
            window->setAboutFacts(aboutFacts(config_.plan));
    }
    if (config_.fallbacks.empty()) {
        if (!notice_.line.isEmpty()) {
            notice_ = {};
            if (view_) view_->setConfigurationNotice({}, {});
        }
        std::string error;
        const Instant today = model_->preview() ? ClockModel::systemTime() : model_->now();
        if (!same) goodOn_ = model_->school().dayKey(today);
        if (!same && !keepConfiguration(config_, goodOn_, &error))
            std::fprintf(stderr, "klingelwerk: %s\n", error.c_str());
    } else {
        showFallbacks(config_.fallbacks);
    }
}

SetupDialog* AppDelegate::openSetupDialog()
{
    if (!window_) return nullptr;
    if (setupDialog_) {
        bringToFront(setupDialog_);
        return setupDialog_;
    }
    const auto* window = qobject_cast<MainWindow*>(window_.get());
    auto* dialog = new SetupDialog(config_,
                                   {.dataDir = options_.dataDir,
                                    .userFile = {},
                                    .scale = window ? window->scale() : 1,
                                    .confirm = {}},
                                   window_.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &SetupDialog::configurationWritten, this, &AppDelegate::reloadConfiguration);
    setupDialog_ = dialog;
    dialog->show();
    return dialog;
}

void AppDelegate::failLaunch(const std::string& reason)
{
    options_.alert(QStringLiteral("Klingelwerk konnte nicht gestartet werden"),
                   QString::fromStdString(reason));
    QCoreApplication::exit(failedStartStatus);
}

bool AppDelegate::applicationShouldHandleReopen(const LaunchActivation& launch)
{
    showWindow(launch);
    // While the start-up alert is open, it is what the second start's user
    // came for: the reason the clock is not there.
    if (!window_) {
        if (QWidget* alert = QApplication::activeModalWidget()) bringToFront(alert, launch);
    }
    return true;
}

bool AppDelegate::applicationShouldHandleFullScreenReopen(const LaunchActivation& launch)
{
    showWindow(launch);
    if (auto* window = qobject_cast<MainWindow*>(window_.get())) window->setFullScreenMode(true);
    return true;
}

void AppDelegate::showWindow(const LaunchActivation& launch)
{
    if (window_) bringToFront(window_.get(), launch);
}
