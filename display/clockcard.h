// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include <QUrl>

#include "linkopener.h"
#include "panel.h"
#include "renderframe.h"

class ClockTiles;
class MensaNotice;
class PanelPart;
class PanelText;

// The dark card with the split-flap time, the source label and what is on now.
// The whole card is one button that opens the web version page; it takes the
// keyboard focus with Tab and opens the page with Return, Enter or Space.
class ClockCard : public Panel {
    Q_OBJECT
public:
    // The periods, canteen mark and web address come from `plan`.
    explicit ClockCard(QWidget* parent = nullptr, SchoolPlan plan = SchoolPlan{});

    // A new plan: the next render shows its periods and the card opens its address.
    void setPlan(SchoolPlan plan);
    // Takes the frame of this tick; repaints only what visibly changed.
    void render(const RenderFrame& frame);
    // Replaces the desktop's address handler (tests).
    void setUrlOpener(UrlOpener opener);

    // The https address of the build's web page, else the installed info page.
    QUrl address() const { return address_; }
    // What a click does: opens the address.
    Q_INVOKABLE void activate();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Card coordinates (logical pixels) of the digit tile at `position`, of the
    // colon's cell and of the colon's ink in it, all that its blinking repaints (tests).
    QRect tileRect(int position) const;
    QRect colonRect() const;
    QRect colonInkRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void layOut() override;
    int heightAt(int width) const override;
    std::vector<PanelPart*> parts() const override;
    void scaleChanged() override;

private:
    bool onCard(QPointF pos) const;

    ClockTiles* tiles_;
    PanelText* source_;
    PanelText* current_;
    PanelText* status_;
    PanelText* range_;
    MensaNotice* mensa_;
    QString timeLabel_;
    // What the last render was made from: the texts are rebuilt only when these change.
    std::string shownTime_;
    std::string shownStatus_;
    SchoolPlan plan_;
    const Slot* shownSlot_ = nullptr;
    QUrl address_;
    UrlOpener opener_;
    bool pressed_ = false;
};
