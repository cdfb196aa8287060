#pragma once

#include <QWidget>

#include "renderframe.h"

// The yellow panel: minutes and seconds left, the 20-segment bar, what comes next.
class CountdownPanel : public QWidget {
    Q_OBJECT
public:
    explicit CountdownPanel(QWidget* parent = nullptr);

    void render(const RenderFrame& frame);
};
