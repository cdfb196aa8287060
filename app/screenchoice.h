// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

class QScreen;

// What the desktop tells of one screen, in the platform's order.
struct ScreenFacts {
    QString name;  // the connector (HDMI-1) or, under Xwayland, XWAYLAND0 and the like
    // Under Xwayland: the compositor's name for the screen (HDMI-1); else empty.
    QString connector;
    QString manufacturer;
    QString model;
    QRect geometry;
    bool primary = false;
};

// The screens as Qt has them now. Under Xwayland, which knows neither the
// connectors nor the models, each screen gets those of the compositor's
// screen at the same place, where the compositor tells them.
QList<ScreenFacts> currentScreens();

// `screens` (Xwayland's) with the connector, maker and model of the
// compositor's output at the same place.
struct WaylandOutput;
QList<ScreenFacts> withCompositorNames(QList<ScreenFacts> screens,
                                       const QList<WaylandOutput>& outputs);

// The screens in the desktop's order, the one --screen NUMBER counts in:
// from left to right, and from top to bottom where two start at the same x.
QList<ScreenFacts> inDesktopOrder(QList<ScreenFacts> screens);

// The screen that `wanted` (a --screen value) names, as an index into
// `screens`, or -1. Tried in turn: the connector name as given (under
// Xwayland Qt's name or the compositor's); a number,
// counted from 1 in the desktop's order; "extern", the first screen in that
// order that is not the primary one; the model, the manufacturer, or both
// ("EPSON EB-X41"), in any case; a part of at least three letters of those.
int chooseScreen(const QString& wanted, const QList<ScreenFacts>& screens);

// Every --screen value that names `screens[index]`, in the order tried.
QStringList namesOf(int index, const QList<ScreenFacts>& screens);

// The German answer of --list-screens: one line per screen in the desktop's
// order, with every value that names it.
QString screenListText(const QList<ScreenFacts>& screens);

// Follows a --screen value for the life of the program: when a screen is
// added that the value names (the projector plugged in after the start),
// `move` is called with it, once the screens have come to rest.
class ScreenFollower : public QObject {
    Q_OBJECT
public:
    ScreenFollower(QString wanted, std::function<void(QScreen*)> move, QObject* parent);

    // A desktop adds and rearranges its screens in a burst of changes, and
    // the window manager is busy with them meanwhile.
    static constexpr int restMs = 1000;

private:
    void follow();

    QString wanted_;
    std::function<void(QScreen*)> move_;
    QTimer rest_;
    QList<QPointer<QScreen>> added_;
};
