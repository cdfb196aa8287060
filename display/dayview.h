// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include <QUrl>
#include <QWidget>

#include "renderframe.h"
#include "repaintlog.h"

class DayLink;
class DayRow;
class PanelText;

// The day's 14 periods with the running one marked (full layout only).
class DayView : public QWidget {
    Q_OBJECT
public:
    explicit DayView(QWidget* parent = nullptr);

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
    std::array<DayRow*, 14> rows_;
    PanelText* calendar_;
    DayLink* link_;
    std::optional<int> marked_;
    std::string shownCalendar_;  // what the notice was last made from
    bool dark_ = false;
    int height_ = 0;  // of the last layout
    QUrl address_;
    std::function<void(const QUrl&)> opener_;
};
