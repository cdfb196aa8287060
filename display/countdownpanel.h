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

// The yellow panel: minutes and seconds left, the 20-segment bar, what comes next.
class CountdownPanel : public Panel {
    Q_OBJECT
public:
    explicit CountdownPanel(QWidget* parent = nullptr);

    void render(const RenderFrame& frame);
    // How many lines the "Danach: …" text may take, the last one elided; 2 by
    // default. The compact window has room for one only.
    void setNextLines(int lines);
    // With the end-of-lesson signal on, a frame marks the last 5 minutes of
    // a lesson; off by default, and then the panel is as without it.
    void setLastMinutesMark(bool allowed);
    bool lastMinutesMarked() const { return marked_; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void layOut() override;
    int heightAt(int width) const override;
    std::vector<PanelPart*> parts() const override;

private:
    // Where each part goes at a width, all in points; parts not shown keep empty boxes.
    struct Layout {
        QRect label, minutes, minutesUnit, seconds, secondsUnit, bar, greeting, next, version;
        int height = 0;
    };
    Layout measure(int width) const;  // moves nothing

    PanelText* label_;
    PanelText* minutes_;
    PanelText* minutesUnit_;
    PanelText* seconds_;
    PanelText* secondsUnit_;
    SegmentBar* bar_;
    PanelText* greeting_;
    PanelText* next_;
    PanelText* version_;
    CountdownNumbers numbers_;
    bool counting_ = true;
    bool markAllowed_ = false;
    bool marked_ = false;
    // What the texts were last made from.
    std::string shownLabel_;
    std::string shownGreeting_;
    std::string shownNext_;
    int nextLines_ = 2;
};
