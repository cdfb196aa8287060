// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QUrl>
#include <QWidget>

#include "linkopener.h"
#include "renderframe.h"
#include "repaintlog.h"
#include "schoolplan.h"

class DayLink;
class DayRow;
class PanelText;

// The day's periods with the running one marked (full layout only). Up to
// 18 fit in the height of the shipped 14; rows get lower from the 15th on.
class DayView : public QWidget {
    Q_OBJECT
public:
    // The periods, the state in the link and the ministry host come from `plan`.
    explicit DayView(QWidget* parent = nullptr, const SchoolPlan& plan = SchoolPlan{});

    void render(const RenderFrame& frame);
    void setUrlOpener(UrlOpener opener);
    // Laid out in points at factor 1 and painted at `factor`; 1 by default.
    void setScale(qreal factor);
    qreal scale() const { return scale_; }

    // The education ministry's page of school-holiday dates.
    QUrl address() const { return address_; }

    // Height follows the content at the given width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    const RepaintLog& repaints() const { return repaints_; }
    RepaintLog& repaints() { return repaints_; }
    void clearRepaints() { repaints_.clear(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where each part goes at a width, all in points.
    struct Layout {
        QRect heading;
        std::vector<QRect> rows;  // one per period of the plan
        QRect calendar, link;
        int height = 0;
    };
    Layout measure(int width) const;  // moves nothing
    void layOut();                    // places the parts at the panel's width
    int toPixels(int points) const;   // rounded up

    RepaintLog repaints_;
    PanelText* heading_;
    std::vector<DayRow*> rows_;
    PanelText* calendar_;
    DayLink* link_;
    std::optional<int> marked_;
    std::string shownCalendar_;  // what the notice was last made from
    bool dark_ = false;
    int height_ = 0;  // of the last layout, in points
    qreal scale_ = 1;
    QUrl address_;
    UrlOpener opener_;
};
