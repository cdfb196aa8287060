// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "activation.h"
#include "clockmodel.h"
#include "configlookup.h"
#include "configwatcher.h"
#include "schoolclock.h"

class ClockView;
class SetupDialog;

// The application's one delegate: runs the launch once the event loop has
// started, and owns the clock model and the main window for the life of the
// process. Both stay absent when the launch fails.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // Shows the start-up failure; returns once the user has dismissed it.
    using Alert = std::function<void(const QString& text, const QString& informativeText)>;
    using ModelFactory = std::function<std::unique_ptr<ClockModel>(SchoolClock school)>;

    struct Options {
        std::filesystem::path dataDir;  // empty: the program's own data directory
        Alert alert;                    // empty: a modal message box
        ModelFactory makeModel;  // empty: the model on the real clocks (a preview with previewAt)
        std::function<std::string()> zoneProblem;  // empty: berlinZoneProblem()
        QString screen;  // the screen to show the window on; empty: stored or primary
        // A --screen value to follow: a screen it names that is added later
        // takes the window. Empty: none.
        QString followScreen;
        // The pin's tooltip, where it says more than the view's own.
        QString pinNote;
        bool fullScreen = false;  // show the window in full screen
        // A preview from this instant on (see ClockModel::Options::previewAt);
        // the kept copy of the files is still made, dated by the device clock.
        std::optional<Instant> previewAt;
    };

    explicit AppDelegate(QObject* parent = nullptr);
    explicit AppDelegate(Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    QWidget* window() const { return window_.get(); }
    ClockModel* model() const { return model_.get(); }
    // What the view was handed about files replaced by their kept copies;
    // empty when the configuration loaded as it is.
    struct Notice {
        QString line;
        QString detail;
    };
    const Notice& configurationNotice() const { return notice_; }

    // Queues the launch handler, to run once the event loop is running.
    void scheduleLaunch();
    // The launch handler: loads the calendar and completes the launch, or
    // shows why it cannot and ends the event loop with status 1.
    void applicationDidFinishLaunching();
    // A reopen request: brings the window back on screen and to the front;
    // before there is one, the start-up alert, while it is open. `launch`:
    // what the second start's launcher handed it.
    bool applicationShouldHandleReopen(const LaunchActivation& launch = {});
    // A reopen request of a start with --fullscreen: the same, in full screen.
    bool applicationShouldHandleFullScreenReopen(const LaunchActivation& launch = {});
    // Does nothing while there is no window.
    void showWindow(const LaunchActivation& launch = {});

    // "Schule einrichten …": opens the dialog over the window (once; a second
    // call raises it); a save or reset reloads at once.
    SetupDialog* openSetupDialog();
    // Reads the configuration in force again and hands it to the model, as
    // after a save or when a file in force changed on disk. A broken file
    // keeps the last good configuration, with its line, as at the start.
    void reloadConfiguration();
    const Configuration& configuration() const { return config_; }

    static constexpr int failedStartStatus = 1;

private:
    void completeLaunch(SchoolClock school, const std::vector<ConfigFallback>& fallbacks);
    void showFallbacks(const std::vector<ConfigFallback>& fallbacks);
    void watchConfiguration();
    void failLaunch(const std::string& reason);

    Options options_;
    // Declared before the window, which shows the model and so must go first.
    std::unique_ptr<ClockModel> model_;
    std::unique_ptr<QWidget> window_;
    Notice notice_;
    Configuration config_;  // in force
    std::string goodOn_;    // yyyy-MM-dd: the day the plan in force was read
    ConfigWatcher* watcher_ = nullptr;
    QPointer<ClockView> view_;  // the window's content
    QPointer<SetupDialog> setupDialog_;
};
