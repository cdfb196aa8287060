// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "configlookup.h"
#include "holiday.h"
#include "schoolfilewriter.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Schule einrichten": the school's state, regular bell plan, early ends,
// own free days and links, written to the user's school.json in the form an
// admin writes it. Each change runs the school file's decoder over the file
// that would be saved: its error shows under the part it concerns and keeps
// "Speichern" off; check-school's warnings show and do not block. Members the
// dialog does not edit (plans, weekdays, special days, coverage, footer, …)
// are shown as a count and kept as they stand.
class SetupDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        std::filesystem::path dataDir;   // the shipped calendars
        std::filesystem::path userFile;  // empty: userSchoolFile(), if any
        qreal scale = 1;                 // the window's factor
        // Asks before the user's file goes; empty: a question box.
        std::function<bool(QWidget* parent, const QString& question)> confirm;
    };

    // Starts from the school file in force (`inForce.schoolBytes`: for a
    // broken file replaced by its kept copy, the copy).
    SetupDialog(const Configuration& inForce, Options options, QWidget* parent = nullptr);
    ~SetupDialog() override;

    // The user's own school file (userConfigFolder()); empty when there is none.
    static std::filesystem::path userSchoolFile();

    const std::string& fileText() const { return text_; }  // what "Speichern" writes
    const QString& error() const { return error_; }        // the decoder's; empty when valid
    const QStringList& warnings() const { return warnings_; }
    SchoolEdits edits() const;

    // Writes fileText() atomically; false, with a German message shown in the
    // dialog, when the file cannot be written (the old one then stays whole).
    bool save();
    // Removes the user's file, so that the admin's or the shipped one holds.
    bool resetToDefault();

protected:
    void changeEvent(QEvent* event) override;

Q_SIGNALS:
    // The user's file was written or removed: the configuration in force changed.
    void configurationWritten();

private:
    void buildStateBox();
    void buildPlanBox();
    void buildEveEndBox();
    void buildFreeDayBox();
    void buildLinkBox();
    void addPeriod();
    void removePeriod();
    void movePeriod(int by);
    void addFreeDay();
    void removeFreeDay();
    void setPeriodRow(int row, const Slot& slot);
    void setFreeDayRow(int row, const Holiday& day);
    void stateChanged();
    void rebuildEveEnds();
    void check();
    void showError(const QString& message);
    void showErrorColour();
    std::vector<Slot> periods() const;

    Options options_;
    std::string original_;  // the bytes the edits apply to
    std::filesystem::path calendarFile_;
    bool calendarShipped_ = true;
    std::vector<Holiday> holidays_;  // of the calendar in force
    std::vector<EveEnd> originalEveEnds_;
    std::vector<EveEnd> shownEveEnds_;  // what the early-end pickers were made for
    std::string text_;
    QString error_;
    QStringList warnings_;
    bool building_ = true;

    QLabel* origin_ = nullptr;
    QComboBox* state_ = nullptr;
    QLabel* calendarNote_ = nullptr;
    QLabel* stateError_ = nullptr;
    QTableWidget* periods_ = nullptr;
    QLabel* periodsError_ = nullptr;
    QFormLayout* eveEndForm_ = nullptr;
    std::vector<std::pair<std::string, QComboBox*>> eveEndPickers_;
    QLabel* eveEndsError_ = nullptr;
    QTableWidget* freeDays_ = nullptr;
    QLabel* freeDaysError_ = nullptr;
    QLineEdit* webUrl_ = nullptr;
    QLineEdit* mail_ = nullptr;
    QLabel* linksError_ = nullptr;
    QLabel* kept_ = nullptr;
    QLabel* warningLines_ = nullptr;
    QLabel* saveError_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* reset_ = nullptr;
};
