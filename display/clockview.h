// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "clocksettings.h"
#include "linkopener.h"
#include "renderframe.h"

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class ClockCard;
class ClockModel;
class CountdownPanel;
class DayView;
class LessonSignal;
class SoundPlayer;
class DesktopPreferences;
class LinkLabel;
class NoticeBand;
struct SchoolPlan;
class ProjectorView;
class ScaledStyle;
class StripView;

// The window's layouts: compact (clock card and countdown), full (the school
// day beside them) and the strip, one line on top of the slides.
enum class ViewLayout { Compact, Full, Strip };

// The logo of the light or the dark scheme, drawn for a box of `box` device
// pixels (kept within it, in its own proportions); a null pixmap for none.
using LogoSource = std::function<QPixmap(bool dark, QSize box)>;

// The whole content of the main window: header with the pin toggle, the
// layout button and the appearance picker; in the full layout also the logo
// row with the date, the tagline, the day view and the footer; in the strip
// only the strip. Content is laid out in points for 648 × 330 (compact) or
// 1048 × 848 (full) inside margins of 16, or 420 × 56 (strip), and shown at
// scale() logical pixels per point; the window's size, level and palette are
// the window bridge's business, which follows windowSettings().
//
// Each tick of the model is rendered and painted on the turn of the event loop
// that made it: one render evaluates the school day once and hands the same
// frame to every visible panel. Every other change (a setting, the desktop's
// scheme) renders once on the next turn.
class ClockView : public QWidget {
    Q_OBJECT
public:
    // Where the view keeps its settings and what it is handed to show.
    struct Options {
        QString settingsFile;  // INI file; empty: the user's settings "Klingelwerk/Klingelwerk"
        // The settings the window keeps as well, shared so that both read and
        // write one object; empty: the view opens its own on settingsFile.
        std::shared_ptr<ClockSettings> settings;
        // Asked only when the full layout shows the logo; empty, or a null
        // pixmap: the program's name in its place.
        LogoSource logo;
        // The end-of-lesson sound where the desktop's sound theme has no
        // bell; empty: the theme's bell or nothing.
        QString signalSound;
        std::optional<QString> mail;            // footer credit address; absent: the plan's
        DesktopPreferences* desktop = nullptr;  // not owned; nullptr: one of the view's own
    };

    explicit ClockView(ClockModel* model, QWidget* parent = nullptr);
    ClockView(ClockModel* model, Options options, QWidget* parent = nullptr);
    ~ClockView() override;

    ViewLayout viewLayout() const { return layout_; }
    bool full() const { return layout_ == ViewLayout::Full; }
    bool strip() const { return layout_ == ViewLayout::Strip; }
    // Not stored: every start opens the compact layout.
    void setViewLayout(ViewLayout layout);
    // The pin of the layout shown: the strip has its own ("stripPinned", on
    // by default), the compact and the full layout share "pinned" (off by
    // default). Stored at once.
    bool pinned() const { return strip() ? stripPinned_ : pinned_; }
    void setPinned(bool on);
    const QString& appearance() const { return appearance_; }
    bool dark() const { return dark_; }
    bool reduceMotion() const { return reduceMotion_; }
    // "Doppelpunkt blinkt": on by default, kept in the settings ("colonBlinks");
    // off keeps the colon still, as the desktop's reduce motion does.
    bool colonBlinks() const { return colonBlinks_; }
    void setColonBlinks(bool on);
    DesktopPreferences* desktopPreferences() const { return desktop_; }
    // "Signal zum Stundenende", off by default.
    LessonSignal* lessonSignal() const { return lessonSignal_; }

    // Opens the card's, the day view's and the footer's addresses; the
    // default is defaultUrlOpener().
    void setUrlOpener(UrlOpener opener);

    // A line for the admin that the class sees in the compact and the full
    // layout (a broken school file or calendar replaced by its kept copy),
    // with the file's error as its tooltip; the strip, which has no room for
    // it, has the line as its tooltip. An empty line removes it. It shares the notice
    // band below the countdown with the line that the calendar's coverage
    // ends within 30 days, and comes first there. The band takes free room:
    // the content size stays that of the layout.
    void setConfigurationNotice(const QString& line, const QString& detail);

    // The seconds by which the building's bell is ahead of the official time,
    // in force for the school day: the user's aligned value (settings key
    // "bellOffset", -600 … 600) before the school file's. The clock's digits,
    // the date line and the source stay on the official time.
    int bellOffset() const { return alignedOffset_.value_or(schoolOffset_); }
    // Whether the offset in force is the user's aligned one.
    bool bellAligned() const { return alignedOffset_.has_value(); }
    // Takes now as the moment the bell rang: the start or end of a period of
    // today's plan nearest to now, within 10 minutes, and stores the offset
    // to it. Without one, nothing changes and the German reason is returned;
    // otherwise an empty text.
    QString alignBell();
    // Forgets the aligned offset: the school file's applies again.
    void resetBellAlignment();
    // "Klingel geht 37 s vor", "… 20 s nach", or that it agrees.
    static QString bellOffsetText(int seconds);

    // The content of a layout at factor 1, in logical pixels: 680 × 362
    // compact, 1080 × 880 full, 420 × 56 strip.
    static QSize contentSize(ViewLayout layout);
    static QSize contentSize(bool full);
    // One factor for everything the view draws: the layout stays that of
    // factor 1 and is painted larger. Clamped to [0.5, 8]; 1 by default.
    void setScale(qreal factor);
    qreal scale() const { return scale_; }

    // While projecting, each render goes to `projector` (full screen on a
    // projector, shown in the view's place) instead of the panels. Not owned.
    void setProjector(ProjectorView* projector);
    void setProjecting(bool on);
    bool projecting() const { return projecting_ && projector_; }
    ClockModel* model() const { return model_; }

    QSize sizeHint() const override;         // contentSize(viewLayout()) × scale()
    QSize minimumSizeHint() const override;  // never more than sizeHint()

Q_SIGNALS:
    // On every render; the first render runs on the first turn of the event
    // loop after construction, so a bridge connected right away sees it.
    void windowSettings(bool full, bool pin, const QString& appearance, bool strip);
    void rendered(const RenderFrame& frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeader(QBoxLayout* root);
    void buildLogoRow(QBoxLayout* root);
    void buildFooter(QBoxLayout* root, const SchoolPlan& plan);

    void setFull(bool on);
    void setAppearance(const QString& tag);

    bool effectiveDark() const;
    std::vector<QWidget*> scaledWidgets() const;
    std::array<QWidget*, 3> headerControls() const;
    void applyScale();
    void applySpacing();
    void scheduleRender();
    void render();
    void renderTick();
    void showScheme();
    void showLayout();
    void showPinIcon();
    void showLogo();
    void showDate(Instant now);
    void showCoverage(Instant now);
    void showNotice();
    void showBellOffset();
    void showSchool();
    void showCredit(const QString& mail);

    ClockModel* model_;
    QString appearance_;
    bool pinned_ = false;
    bool stripPinned_ = true;
    ViewLayout layout_ = ViewLayout::Compact;
    bool dark_ = false;  // the effective colour scheme
    bool reduceMotion_ = false;
    bool colonBlinks_ = true;
    bool projecting_ = false;
    qreal scale_ = 1;
    ProjectorView* projector_ = nullptr;

    std::shared_ptr<ClockSettings> settings_;
    std::unique_ptr<SoundPlayer> sound_;
    LessonSignal* lessonSignal_ = nullptr;
    DesktopPreferences* desktop_ = nullptr;
    LogoSource logoSource_;
    QString signalSound_;
    UrlOpener opener_;
    QTimer* renderTimer_ = nullptr;  // zero, single shot: the next turn's render
    bool logoPending_ = false;       // the logo waits for the full layout
    // The layout the widgets were last set up for.
    std::optional<ViewLayout> shownLayout_;
    // The minute the date line was last made for: Berlin's offsets are whole
    // hours, so the date can only change at the turn of a minute.
    std::optional<std::chrono::sys_time<std::chrono::minutes>> dateMinute_;
    // The same for the coverage line, which is judged once per day.
    std::optional<std::chrono::sys_time<std::chrono::minutes>> coverageMinute_;
    std::string coverageDay_;
    QString coverageLine_;
    QString configurationLine_;
    QString configurationDetail_;
    std::optional<QString> mail_;       // the footer's address given in the options
    int schoolOffset_ = 0;              // the school file's
    std::optional<int> alignedOffset_;  // the user's, when stored and in range
    QString bellLine_;                  // the new offset, shown for a moment
    QTimer* bellLineTimer_ = nullptr;

    QVBoxLayout* root_ = nullptr;
    QHBoxLayout* header_ = nullptr;
    QHBoxLayout* pickerRow_ = nullptr;
    QHBoxLayout* panels_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QVBoxLayout* footerLines_ = nullptr;
    int headerSpacing_ = 0;  // the style's, at factor 1
    int pickerSpacing_ = 0;
    QList<QFont> baseFonts_;  // of scaledWidgets(), at factor 1
    QList<QSize> baseHints_;  // of headerControls(), at factor 1
    ScaledStyle* style_ = nullptr;
    QCheckBox* pinToggle_ = nullptr;
    QPushButton* layoutButton_ = nullptr;
    QComboBox* appearancePicker_ = nullptr;
    QWidget* picker_ = nullptr;
    QLabel* pickerTitle_ = nullptr;
    QWidget* logoRow_ = nullptr;
    QLabel* logo_ = nullptr;
    QLabel* dateLine_ = nullptr;
    QLabel* tagline_ = nullptr;
    ClockCard* card_ = nullptr;
    CountdownPanel* countdown_ = nullptr;
    NoticeBand* notice_ = nullptr;
    DayView* dayView_ = nullptr;
    StripView* strip_ = nullptr;
    QWidget* footer_ = nullptr;
    LinkLabel* credit_ = nullptr;
    QLabel* lineage_ = nullptr;
};
