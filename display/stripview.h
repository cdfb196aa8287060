// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include <vector>

#include "countdownnumbers.h"
#include "panel.h"
#include "renderframe.h"

class PanelPart;
class PanelText;
class SegmentBar;

// The strip ("Leiste"), a window that sits on top of the slides: one line on
// the yellow with the running period's name, the countdown m:ss, a slim
// 20-segment bar and the time (hh:mm). Without a countdown (a free day, the
// evening) the name is the day's headline and what comes next takes the
// countdown's place. 420 × 56 points at factor 1.
class StripView : public Panel {
    Q_OBJECT
public:
    explicit StripView(QWidget* parent = nullptr);

    static QSize contentSize() { return {420, 56}; }

    void render(const RenderFrame& frame);

    // The content size at the scale, rounded to the nearest pixel rather than
    // up like the base's, as the strip always was.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // At the content size, whatever the width.
    void layOut() override;
    int heightAt(int width) const override;
    std::vector<PanelPart*> parts() const override;

private:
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
};
