#pragma once

#include <functional>

#include <QUrl>
#include <QWidget>

#include "renderframe.h"

// The day's 14 periods with the running one marked (full layout only).
class DayView : public QWidget {
    Q_OBJECT
public:
    explicit DayView(QWidget* parent = nullptr);

    void render(const RenderFrame& frame);
    void setUrlOpener(std::function<void(const QUrl&)> opener);
};
