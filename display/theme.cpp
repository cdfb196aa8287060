// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

namespace theme {

QColor text(bool dark)
{
    return dark ? QColor(236, 236, 232) : QColor(29, 31, 30);
}

QColor secondaryText(bool dark)
{
    // Black or white at 0.55, the weight of a secondary label that still
    // reads at 4.6:1 on the light page (half strength gave 3.9:1) and on the
    // day view's panel in either scheme.
    return dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 140);
}

QColor focusFrame(bool dark)
{
    return palette(dark).color(QPalette::Highlight);
}

QColor controlEdge(bool dark)
{
    // 3.4:1 on the light page and 4.1:1 on the dark one; the style's own edge
    // (the page darkened) gave 1.7:1.
    return dark ? QColor(118, 121, 120) : QColor(134, 134, 131);
}

QColor standardGrey()
{
    return QColor(Qt::gray);
}

QColor linkColor(bool dark)
{
    return palette(dark).color(QPalette::Link);
}

QColor tileGrey()
{
    return QColor::fromRgbF(0.18, 0.18, 0.18);
}

QColor tileSplit()
{
    return QColor::fromRgbF(0, 0, 0, 0.6);
}

QColor rangeText()
{
    return QColor::fromRgbF(1, 1, 1, 0.7);
}

QColor versionText()
{
    // 4.6:1 on the yellow (0.4 gave 3.96:1).
    return QColor::fromRgbF(0.36, 0.36, 0.36);
}

QColor segmentAhead()
{
    // Ink at 0.55 over the yellow, opaque: 3.3:1 to either side (ink at 0.15
    // gave 1.33:1 against the yellow).
    const QColor i = ink();
    const QColor y = yellow();
    const auto mix = [](float a, float b) { return 0.55f * a + 0.45f * b; };
    return QColor::fromRgbF(mix(i.redF(), y.redF()), mix(i.greenF(), y.greenF()),
                            mix(i.blueF(), y.blueF()));
}

QColor countdownMark()
{
    // The panel's ink: well above 3:1 on the yellow it lies on.
    return ink();
}

QColor noticeBackground(bool dark)
{
    return dark ? QColor(94, 48, 8) : QColor(255, 224, 178);
}

QColor noticeText(bool dark)
{
    return dark ? QColor(255, 238, 214) : ink();
}

QColor noticeEdge(bool dark)
{
    return dark ? QColor(255, 160, 40) : QColor(214, 104, 0);
}

QColor dayPanel(bool dark)
{
    return dark ? QColor::fromRgbF(0.14, 0.14, 0.14) : QColor(Qt::white);
}

QColor breakTint()
{
    QColor tint = standardGrey();
    tint.setAlphaF(0.09f);
    return tint;
}

QColor markedRowEdge(bool dark)
{
    // The yellow of the row's text on the dark panel; on the light one the
    // ink stands out by itself.
    return dark ? yellow() : ink();
}

QColor cutText(bool dark)
{
    // Opaque, so that the contrast does not depend on what lies below: 5.0:1
    // on the light breaks' tint, 5.2:1 on the dark one.
    return dark ? QColor(158, 158, 154) : QColor(104, 106, 104);
}

QColor pastText(bool dark)
{
    return cutText(dark);
}

namespace {

QPalette makePalette(bool dark)
{
    const QColor window = pageBackground(dark);
    const QColor button = dark ? QColor(52, 55, 54) : QColor(236, 236, 232);
    QPalette p(button, window);  // derives the bevel shades from these two
    const QColor fg = text(dark);
    for (auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        p.setColor(role, fg);
    // The fill of check boxes, lists and menus. On the dark page the check
    // box must stand out as a box (3:1 against the page, with its edge as
    // well), and the text of lists and menus, a little lighter than the
    // page's, reads at 5.5:1 on it and 4.9:1 on the style's lighter menu
    // (4.3:1 with the page's text).
    p.setColor(QPalette::Base, dark ? QColor(100, 103, 102) : QColor(255, 255, 255));
    if (dark) p.setColor(QPalette::Text, QColor(250, 250, 247));
    p.setColor(QPalette::AlternateBase, dark ? QColor(44, 46, 45) : QColor(240, 240, 236));
    p.setColor(QPalette::ToolTipBase, dark ? QColor(44, 46, 45) : QColor(255, 255, 255));
    // Ink on light pages and yellow on dark ones keep focus frames and
    // selections visible against the page.
    p.setColor(QPalette::Highlight, dark ? yellow() : ink());
    p.setColor(QPalette::HighlightedText, dark ? ink() : yellow());
    p.setColor(QPalette::Link, dark ? yellow() : ink());
    p.setColor(QPalette::LinkVisited, dark ? yellow() : ink());
    p.setColor(QPalette::PlaceholderText, secondaryText(dark));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, secondaryText(dark));
    return p;
}

}  // namespace

// Built once: the window bridge compares the window's palette with the wanted
// one on every render, and copies of one palette share their brushes, which
// makes that comparison a few pointer tests.
QPalette palette(bool dark)
{
    static const QPalette light = makePalette(false);
    static const QPalette darkPalette = makePalette(true);
    return dark ? darkPalette : light;
}

bool effectiveDark(const QString& appearance, const std::function<bool()>& desktopDark)
{
    if (appearance == QLatin1String("dark")) return true;
    if (appearance == QLatin1String("light")) return false;
    return desktopDark && desktopDark();
}

namespace {

// Popups, menus and dialogs are windows of their own: a palette set on the
// main window does not reach them.
bool isPopupLike(const QWidget* widget)
{
    if (!widget->isWindow()) return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Popup || type == Qt::Dialog || type == Qt::Sheet || type == Qt::ToolTip;
}

void setPaletteOf(QWidget* widget, const QPalette& wanted)
{
    if (widget->palette() != wanted) widget->setPalette(wanted);
}

// Gives each popup-like window the scheme's palette once it is polished, and
// again before each showing (a combo box resets its list's palette on its own
// palette changes).
class PopupScheme : public QObject {
public:
    explicit PopupScheme(QObject* parent) : QObject(parent) {}
    bool dark = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Polish || type == QEvent::Show) && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (isPopupLike(widget)) setPaletteOf(widget, palette(dark));
        }
        return false;
    }
};

}  // namespace

void applyToPopups(bool dark)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    static QPointer<PopupScheme> scheme;
    if (!scheme) {
        scheme = new PopupScheme(qApp);
        qApp->installEventFilter(scheme);
    }
    scheme->dark = dark;
    const QPalette wanted = palette(dark);
    QToolTip::setPalette(wanted);
    for (QWidget* widget : QApplication::allWidgets())
        if (isPopupLike(widget)) setPaletteOf(widget, wanted);
}

QFont uiFont(int px, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

QFont captionFont()
{
    return uiFont(10);
}

}  // namespace theme
