// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "countdownnumbers.h"
#include "renderframe.h"
#include "repaintlog.h"
#include "schoolclock.h"
#include "schoolplan.h"
#include "shownday.h"

class QMenu;
class QPushButton;
class QTimer;
class PanelPart;
class PanelText;
class SegmentBar;
class ProjectorDay;

// Full screen on a projector, read from the back of the room: the time left
// in the period first, in the brand's yellow across the width, with the
// running period, the clock and what comes next around it; in the variant
// "Countdown + Schultag" the day's periods beside it. No controls on the
// image: a mouse move shows a small bar for a few seconds, and a right click
// the menu. Every length follows the screen's height (and, for the numbers,
// its width), in logical pixels; nothing is drawn scaled.
class ProjectorView : public QWidget {
    Q_OBJECT
public:
    enum class Variant { Countdown, CountdownDay };

    // The day's periods come from school.dayPlan().
    explicit ProjectorView(const SchoolClock& school, QWidget* parent = nullptr);

    void render(const RenderFrame& frame);

    Variant variant() const { return variant_; }
    void setVariant(Variant variant);
    void toggleVariant();
    // "Countdown", "Countdown + Schultag".
    static QString variantName(Variant variant);

    // The menu behind the bar's "Menü" and the right click; not owned.
    void setMenu(QMenu* menu);
    // How long the bar stays after the last mouse move.
    static constexpr int barMs = 3000;
    bool barShown() const;

    // What the parts hold and where they lie (tests): the laid-out boxes in
    // logical pixels.
    QRect countdownPanel() const { return panel_; }

    const RepaintLog& repaints() const { return repaints_; }
    RepaintLog& repaints() { return repaints_; }
    void clearRepaints() { repaints_.clear(); }

Q_SIGNALS:
    void leaveRequested();
    void variantChanged(ProjectorView::Variant variant);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBar();
    void showBar();
    void hideBar();
    void layOut();
    void layOutCountdown(const QRect& inner);
    void layOutFreeDay(const QRect& inner);
    void applyScheme();
    void showDay(Instant now);
    std::vector<PanelPart*> parts() const;

    SchoolClock school_;
    Variant variant_ = Variant::Countdown;
    RepaintLog repaints_;
    // Above the countdown: the running period, its range, the clock's source;
    // the clock at the right.
    PanelText* status_;
    PanelText* range_;
    PanelText* source_;
    PanelText* clockHours_;
    PanelText* clockColon_;
    PanelText* clockMinutes_;
    // On the yellow: the countdown, or on a free stretch the greeting.
    PanelText* label_;
    PanelText* countMinutes_;
    PanelText* countColon_;
    PanelText* countSeconds_;
    SegmentBar* bar_;
    PanelText* greeting_;
    PanelText* freeStatus_;
    PanelText* freeNext_;
    // Below it: "Danach: …".
    PanelText* next_;
    ProjectorDay* day_;
    CountdownNumbers numbers_;

    QWidget* controls_ = nullptr;
    QPushButton* leaveButton_ = nullptr;
    QPushButton* variantButton_ = nullptr;
    QPushButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QTimer* barTimer_ = nullptr;

    QRect panel_;  // the yellow, in logical pixels
    bool counting_ = true;
    bool dark_ = false;
    bool colon_ = true;
    // What the texts were last made from.
    std::string shownTime_;
    std::string shownStatus_;
    std::string shownLabel_;
    std::string shownGreeting_;
    std::string shownNext_;
    std::optional<int> shownIndex_;
    std::vector<Slot> periods_;  // of the day shown
    ShownDay shownDay_;
};
