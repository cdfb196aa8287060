// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QUrl>

#include "linkopener.h"
#include "panel.h"
#include "renderframe.h"
#include "schoolclock.h"
#include "schoolplan.h"
#include "shownday.h"

class DayLink;
class DayRow;
class PanelText;

// The periods of the day shown, with the running one marked (full layout
// only): the plan of that Berlin day (a weekday's own, a special day's), and
// the periods that teaching ends before struck through from the morning on. A
// free day lists the regular plan. Up to 18 fit in the height of the shipped
// 14; rows get lower from the 15th on.
class DayView : public Panel {
    Q_OBJECT
public:
    // The state in the link and the ministry host come from `plan`; its
    // regular periods make the rows of every day.
    explicit DayView(QWidget* parent = nullptr, const SchoolPlan& plan = SchoolPlan{});
    // The rows of each day come from school.dayPlan(), the rest from its plan.
    DayView(QWidget* parent, const SchoolClock& school);

    // A new configuration in force: the next render shows its day.
    void setSchool(const SchoolClock& school);
    void render(const RenderFrame& frame);
    void setUrlOpener(UrlOpener opener);

    // The education ministry's page of school-holiday dates.
    QUrl address() const { return address_; }

    // Where the plan of a day comes from: the school's dayPlan() unless a
    // test hands in its own; the next render takes it.
    using DayPlanSource = std::function<DayPlan(Instant)>;
    void setDayPlanSource(DayPlanSource source);

    // Whether row `row` is shown as not taking place today.
    bool cut(int row) const;
    // Whether row `row` is greyed out as over today.
    bool over(int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void layOut() override;
    int heightAt(int width) const override;
    std::vector<PanelPart*> parts() const override;

private:
    // Where each part goes at a width, all in points.
    struct Layout {
        QRect heading;
        std::vector<QRect> rows;  // one per period of the plan
        QRect calendar, link;
        int height = 0;
    };
    Layout measure(int width) const;  // moves nothing
    void makeRows(const std::vector<Slot>& periods);
    void showDay(Instant now);
    void showOver(const ClockState& state);

    SchoolClock school_;
    DayPlanSource dayPlan_;
    PanelText* heading_;
    std::vector<DayRow*> rows_;
    PanelText* calendar_;
    DayLink* link_;
    std::optional<int> marked_;
    std::vector<Slot> shownPeriods_;  // what the rows were made from
    ShownDay shownDay_;               // the day the rows were last checked for
    bool dayOff_ = false;             // the day shown is free
    std::string shownCalendar_;       // what the notice was last made from
    bool dark_ = false;
    QUrl address_;
    UrlOpener opener_;
};
