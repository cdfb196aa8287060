// SPDX-License-Identifier: GPL-3.0-or-later
#include "screenchoice.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QGuiApplication>
#include <QScreen>

#include "qtquoted.h"
#include "waylandoutputs.h"

namespace {

// Either part may be empty: trimming takes away the joining space, so a missing maker gives
// "EB-X41" and two missing parts give an empty string, which callers test for.
QString modelName(const ScreenFacts& s)
{
    return QStringList{s.manufacturer, s.model}.join(QLatin1Char(' ')).trimmed();
}

// Shorter parts would match by chance ("a" in every name).
constexpr int shortestPart = 3;

// Returns the first match as an index into the list it was given, or -1. An index into a sorted
// copy is not one into `screens`, which is why callers look the screen up again.
int firstIndex(const QList<ScreenFacts>& screens, auto&& test)
{
    const auto found = std::find_if(screens.begin(), screens.end(), test);
    return found == screens.end() ? -1 : static_cast<int>(found - screens.begin());
}

// The position in the desktop's order of `screens[index]`, from 0.
int orderOf(int index, const QList<ScreenFacts>& screens)
{
    // Sorting loses the index, so the screen is found again by name and geometry together. `index`
    // must lie within `screens`.
    const QList<ScreenFacts> ordered = inDesktopOrder(screens);
    const ScreenFacts& s = screens[index];
    return firstIndex(ordered, [&s](const ScreenFacts& o) {
        return o.name == s.name && o.geometry == s.geometry;
    });
}

// Picks the first screen in desktop order that is not primary, then maps it back to its place in
// `screens`. With a primary at x 0 and others at 1920 and 3840, the one at 1920 is taken. Gives -1
// when there is no such screen.
int externIndex(const QList<ScreenFacts>& screens)
{
    const QList<ScreenFacts> ordered = inDesktopOrder(screens);
    const int at = firstIndex(ordered, [](const ScreenFacts& s) { return !s.primary; });
    if (at < 0) return -1;
    return firstIndex(screens, [&ordered, at](const ScreenFacts& s) {
        return s.name == ordered[at].name && s.geometry == ordered[at].geometry;
    });
}

}  // namespace

// Keeps the order of QGuiApplication::screens(), as does withCompositorNames().
// ScreenFollower::follow() relies on this when it uses an index from here on Qt's own list.
QList<ScreenFacts> currentScreens()
{
    QList<ScreenFacts> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    bool xwayland = false;
    for (const QScreen* s : QGuiApplication::screens()) {
        screens.append({s->name(),
                        {},
                        s->manufacturer().trimmed(),
                        s->model().trimmed(),
                        s->geometry(),
                        s == primary});
        xwayland = xwayland || s->name().startsWith(QLatin1String("XWAYLAND"));
    }
    // The compositor is asked only if a screen bears an Xwayland name, Qt runs on xcb and a
    // Wayland display is set. In other cases Qt's own facts stand.
    if (!xwayland || QGuiApplication::platformName() != QLatin1String("xcb") ||
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return screens;
    const std::optional<QList<WaylandOutput>> outputs = waylandOutputs({});
    // Without an answer from the compositor the screens keep Qt's names, so a choice by number or
    // "extern" still works.
    if (!outputs) return screens;
    return withCompositorNames(std::move(screens), *outputs);
}

QList<ScreenFacts> withCompositorNames(QList<ScreenFacts> screens,
                                       const QList<WaylandOutput>& outputs)
{
    for (ScreenFacts& s : screens) {
        const auto here = [&s](const WaylandOutput& o) {
            return o.position == s.geometry.topLeft();
        };
        // Two at one place (mirrored) tell nothing of which is which.
        if (std::count_if(outputs.begin(), outputs.end(), here) != 1) continue;
        const WaylandOutput& found = *std::find_if(outputs.begin(), outputs.end(), here);
        // A compositor name equal to Qt's is not stored, so `connector` stays empty unless it adds
        // a second name. The maker and model below are filled in only where Qt gave none.
        if (found.name != s.name) s.connector = found.name;
        if (s.manufacturer.isEmpty()) s.manufacturer = found.make;
        if (s.model.isEmpty()) s.model = found.model;
    }
    return screens;
}

QList<ScreenFacts> inDesktopOrder(QList<ScreenFacts> screens)
{
    // The sort is stable, so mirrored screens with the same x and y keep the platform's order and
    // their numbers do not depend on the sort.
    std::stable_sort(screens.begin(), screens.end(),
                     [](const ScreenFacts& a, const ScreenFacts& b) {
                         if (a.geometry.x() != b.geometry.x())
                             return a.geometry.x() < b.geometry.x();
                         return a.geometry.y() < b.geometry.y();
                     });
    return screens;
}

int chooseScreen(const QString& wanted, const QList<ScreenFacts>& screens)
{
    const QString text = wanted.trimmed();
    if (text.isEmpty()) return -1;
    // An exact, case-sensitive name comes first, so a connector whose name is a number or "extern"
    // is still reachable by it.
    if (const int at = firstIndex(screens,
                                  [&](const ScreenFacts& s) {
                                      return s.name == text ||
                                             (!s.connector.isEmpty() && s.connector == text);
                                  });
        at >= 0)
        return at;
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (isNumber) {
        // A number outside 1 to the screen count ends the search here. It is not tried as part of
        // a model name: "41" with two screens gives -1, although "EB-X41" contains it.
        if (number < 1 || number > screens.size()) return -1;
        const ScreenFacts s = inDesktopOrder(screens)[number - 1];
        return firstIndex(screens, [&s](const ScreenFacts& o) {
            return o.name == s.name && o.geometry == s.geometry;
        });
    }
    if (text.compare(QLatin1String("extern"), Qt::CaseInsensitive) == 0)
        return externIndex(screens);
    // An empty fact matches nothing, so a screen that tells no model or maker is passed over.
    const auto same = [&text](const QString& name) {
        return !name.isEmpty() && name.compare(text, Qt::CaseInsensitive) == 0;
    };
    if (const int at = firstIndex(screens,
                                  [&](const ScreenFacts& s) {
                                      return same(s.model) || same(s.manufacturer) ||
                                             same(modelName(s)) || same(s.name) ||
                                             same(s.connector);
                                  });
        at >= 0)
        return at;
    if (text.size() < shortestPart) return -1;
    return firstIndex(screens, [&text](const ScreenFacts& s) {
        return modelName(s).contains(text, Qt::CaseInsensitive);
    });
}

// Each candidate name is put through chooseScreen() and kept only if it leads back to this screen,
// so the list cannot promise a value that picks another one. `index` must be valid.
QStringList namesOf(int index, const QList<ScreenFacts>& screens)
{
    const ScreenFacts& s = screens[index];
    QStringList names;
    for (const QString& name : {s.name, s.connector})
        if (!name.isEmpty() && chooseScreen(name, screens) == index) names.append(name);
    // The number is added untested, as a position in desktop order, counted from 1.
    names.append(QString::number(orderOf(index, screens) + 1));
    if (externIndex(screens) == index) names.append(QStringLiteral("extern"));
    // A model or maker that an earlier screen has as well leads there.
    for (const QString& name : {modelName(s), s.model, s.manufacturer})
        if (!name.isEmpty() && !names.contains(name) && chooseScreen(name, screens) == index)
            names.append(name);
    return names;
}

QString screenListText(const QList<ScreenFacts>& screens)
{
    if (screens.isEmpty()) return QStringLiteral("Keine Bildschirme gefunden.\n");
    QString text;
    const QList<ScreenFacts> ordered = inDesktopOrder(screens);
    for (const ScreenFacts& s : ordered) {
        // namesOf() and orderOf() expect an index into the unsorted list, so the sorted entry is
        // looked up there first.
        const int index = firstIndex(screens, [&s](const ScreenFacts& o) {
            return o.name == s.name && o.geometry == s.geometry;
        });
        // Names with a space are put in double quotes, so that they stay one argument when copied
        // to a command line.
        QStringList values;
        for (const QString& name : namesOf(index, screens))
            values.append(name.contains(QLatin1Char(' '))
                              ? QLatin1Char('"') + name + QLatin1Char('"')
                              : name);
        text += QStringLiteral("Bildschirm %1: %2 × %3 bei %4, %5")
                    .arg(orderOf(index, screens) + 1)
                    .arg(s.geometry.width())
                    .arg(s.geometry.height())
                    .arg(s.geometry.x())
                    .arg(s.geometry.y());
        if (s.primary) text += QStringLiteral(", Hauptbildschirm");
        const QString model = modelName(s);
        if (!model.isEmpty()) text += QStringLiteral(", ") + inQuotes(model);
        text += QStringLiteral("\n  --screen ") + values.join(QStringLiteral(" | ")) +
                QLatin1Char('\n');
    }
    return text;
}

ScreenFollower::ScreenFollower(QString wanted, std::function<void(QScreen*)> move, QObject* parent)
    : QObject(parent), wanted_(std::move(wanted)), move_(std::move(move))
{
    // Starting a running timer begins its wait anew, so a burst of added screens leads to one
    // follow(), restMs after the last of them.
    rest_.setSingleShot(true);
    rest_.setInterval(restMs);
    QObject::connect(&rest_, &QTimer::timeout, this, &ScreenFollower::follow);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        added_.append(screen);
        rest_.start();
    });
}

void ScreenFollower::follow()
{
    // Read anew after the wait, because screens may have gone or moved meanwhile. A screen
    // destroyed since then is a null QPointer in `added_` and matches nothing.
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int at = chooseScreen(wanted_, currentScreens());
    // The screen must be both the one named and one added since the last call. A screen that was
    // there before does not trigger a move, even if the value now leads to it.
    const bool isNew = at >= 0 && added_.contains(screens[at]);
    // Cleared whether or not a screen matched, so that a screen passed over this time does not
    // count as new at the next change.
    added_.clear();
    if (isNew) move_(screens[at]);
}
