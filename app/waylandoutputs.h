// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QPoint>
#include <QString>

// One screen as the Wayland compositor tells it (wl_output).
struct WaylandOutput {
    QString name;  // the connector (version 4 on), e.g. HDMI-1; empty before
    QString make;
    QString model;
    QPoint position;  // in the compositor's space, as Xwayland places its outputs
    int scale = 1;    // 125 % comes rounded up to 2
};

// The compositor's screens, asked over a connection of our own; none when it
// cannot be reached. `socket`: a socket name or path; empty: WAYLAND_DISPLAY.
std::optional<QList<WaylandOutput>> waylandOutputs(const QString& socket);
