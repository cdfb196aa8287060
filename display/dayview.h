// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QUrl>
#include <QWidget>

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
    void setUrlOpener(std::function<void(const QUrl&)> opener);

    // The education ministry's page of school-holiday dates.
    QUrl address() const { return address_; }

    // Height follows the content at the given width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    const RepaintLog& repaints() const { return repaints_; }
    void clearRepaints() { repaints_.clear(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int arrange(int width, bool apply) const;
    void relayout();

    RepaintLog repaints_;
    PanelText* heading_;
    std::vector<DayRow*> rows_;
    PanelText* calendar_;
    DayLink* link_;
    std::optional<int> marked_;
    std::string shownCalendar_;  // what the notice was last made from
    bool dark_ = false;
    int height_ = 0;  // of the last layout
    QUrl address_;
    std::function<void(const QUrl&)> opener_;
};
