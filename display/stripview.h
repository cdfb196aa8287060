// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include <QWidget>

#include "countdownnumbers.h"
#include "renderframe.h"
#include "repaintlog.h"

class PanelPart;
class PanelText;
class SegmentBar;

// The strip ("Leiste"), a window that sits on top of the slides: one line on
// the yellow with the running period's name, the countdown m:ss, a slim
// 20-segment bar and the time (hh:mm). Without a countdown (a free day, the
// evening) the name is the day's headline and what comes next takes the
// countdown's place. 420 × 56 points at factor 1.
class StripView : public QWidget {
    Q_OBJECT
public:
    explicit StripView(QWidget* parent = nullptr);

    static QSize contentSize() { return {420, 56}; }

    void render(const RenderFrame& frame);
    // Laid out in points at factor 1 and painted at `factor`; 1 by default.
    void setScale(qreal factor);
    qreal scale() const { return scale_; }

    QSize sizeHint() const override;

    const RepaintLog& repaints() const { return repaints_; }
    RepaintLog& repaints() { return repaints_; }
    void clearRepaints() { repaints_.clear(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    RepaintLog repaints_;
    PanelText* name_;
    PanelText* minutes_;
    PanelText* colon_;
    PanelText* seconds_;
    SegmentBar* bar_;
    PanelText* next_;
    PanelText* time_;
    CountdownNumbers numbers_;
    bool counting_ = true;
    // What the texts were last made from.
    std::string shownName_;
    std::string shownNext_;
    std::string shownTime_;
    qreal scale_ = 1;
};
