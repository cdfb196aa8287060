// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

#include "panelpart.h"

// "Mensazeit" after a small fork-and-knife icon, in the caption style: the
// clock card's mark of a period with the canteen open.
class MensaNotice : public PanelPart {
public:
    MensaNotice(RepaintLog* log, QWidget* parent);

    // In points.
    QSize boxSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int gap = 4;
    static QString text() { return QStringLiteral("Mensazeit"); }
    int iconSize() const;
    static void drawForkAndKnife(QPainter& painter);

    QFont font_;
};
