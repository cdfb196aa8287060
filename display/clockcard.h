#pragma once

#include <functional>

#include <QUrl>
#include <QWidget>

#include "renderframe.h"

// The dark card with the split-flap time, the source label and what is on now.
// The whole card is one button that opens the web version page.
class ClockCard : public QWidget {
    Q_OBJECT
public:
    explicit ClockCard(QWidget* parent = nullptr);

    // Takes the frame of this tick; repaints only what visibly changed.
    void render(const RenderFrame& frame);
    // Replaces the desktop's address handler (tests).
    void setUrlOpener(std::function<void(const QUrl&)> opener);
};
