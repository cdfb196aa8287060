// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QUrl>
#include <QWidget>

#include "renderframe.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSettings;
class ClockCard;
class ClockModel;
class CountdownPanel;
class DayView;
class DesktopPreferences;
class LinkLabel;

// The whole content of the main window: header with the pin toggle, the
// layout button and the appearance picker; in the full layout also the logo
// row with the date, the tagline, the day view and the footer. Content is laid
// out for 648 × 330 (compact) or 1048 × 848 (full) inside margins of 16; the
// window's size, level and palette are the window bridge's business, which
// follows windowSettings().
//
// Each tick of the model (two changed() signals) leads to one render on the
// next turn of the event loop, which evaluates the school day once and hands
// the same frame to every visible panel.
class ClockView : public QWidget {
    Q_OBJECT
public:
    // Where the view keeps and finds its things; the defaults are the program's.
    struct Options {
        QString settingsFile;  // INI file; empty: the user's settings "Klingelwerk/Klingelwerk"
        QString dataDir;       // folder of the logos; empty: the program's data folder
        std::optional<QString> mail;            // footer credit address; absent: the build's
        DesktopPreferences* desktop = nullptr;  // not owned; nullptr: one of the view's own
    };

    explicit ClockView(ClockModel* model, QWidget* parent = nullptr);
    ClockView(ClockModel* model, Options options, QWidget* parent = nullptr);
    ~ClockView() override;

    bool full() const { return full_; }
    bool pinned() const { return pinned_; }
    const QString& appearance() const { return appearance_; }
    bool dark() const { return dark_; }
    bool reduceMotion() const { return reduceMotion_; }
    DesktopPreferences* desktopPreferences() const { return desktop_; }

    // Opens the card's, the day view's and the footer's addresses; the
    // default is QDesktopServices::openUrl.
    void setUrlOpener(std::function<void(const QUrl&)> opener);

    // The factor the whole view is shown at; 1 is the layout's own size.
    void setScale(qreal factor);
    qreal scale() const { return scale_; }
    // The window content of a layout at factor 1.
    static QSize contentSize(bool full);

    QSize sizeHint() const override;         // the window content of the current layout
    QSize minimumSizeHint() const override;  // never more than sizeHint()

Q_SIGNALS:
    // On every render; the first render runs on the first turn of the event
    // loop after construction, so a bridge connected right away sees it.
    void windowSettings(bool full, bool pin, const QString& appearance);
    void rendered(const RenderFrame& frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildHeader(QBoxLayout* root);
    void buildLogoRow(QBoxLayout* root);
    void buildFooter(QBoxLayout* root, const QString& mail);

    void setPinned(bool on);
    void setFull(bool on);
    void setAppearance(const QString& tag);
    void store(const QString& key, const QVariant& value);

    bool effectiveDark() const;
    void scheduleRender();
    void render();
    void showScheme();
    void showLayout();
    void showPinIcon();
    void showLogo();
    void showDate(Instant now);

    ClockModel* model_;
    QString appearance_;
    bool pinned_ = false;
    bool full_ = false;
    bool dark_ = false;  // the effective colour scheme
    bool reduceMotion_ = false;
    qreal scale_ = 1.0;

    std::unique_ptr<QSettings> settings_;
    DesktopPreferences* desktop_ = nullptr;
    QString dataDir_;
    std::function<void(const QUrl&)> opener_;
    bool renderPending_ = false;
    std::optional<bool> shownFull_;  // the layout the widgets were last set up for
    // The minute the date line was last made for: Berlin's offsets are whole
    // hours, so the date can only change at the turn of a minute.
    std::optional<std::chrono::sys_time<std::chrono::minutes>> dateMinute_;

    QCheckBox* pinToggle_ = nullptr;
    QPushButton* layoutButton_ = nullptr;
    QComboBox* appearancePicker_ = nullptr;
    QWidget* logoRow_ = nullptr;
    QLabel* logo_ = nullptr;
    QLabel* dateLine_ = nullptr;
    QLabel* tagline_ = nullptr;
    ClockCard* card_ = nullptr;
    CountdownPanel* countdown_ = nullptr;
    DayView* dayView_ = nullptr;
    QWidget* footer_ = nullptr;
    LinkLabel* credit_ = nullptr;
};
