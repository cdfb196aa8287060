#include "theme.h"

#include <QGuiApplication>

namespace theme {

QColor text(bool dark)
{
    return dark ? QColor(236, 236, 232) : QColor(29, 31, 30);
}

QColor secondaryText(bool dark)
{
    // Black at half strength on light pages, white at 0.55 on dark ones: the
    // usual weights of a secondary label.
    return dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QPalette palette(bool dark)
{
    const QColor window = pageBackground(dark);
    const QColor button = dark ? QColor(52, 55, 54) : QColor(236, 236, 232);
    QPalette p(button, window);  // derives the bevel shades from these two
    const QColor fg = text(dark);
    for (auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        p.setColor(role, fg);
    p.setColor(QPalette::Base, dark ? QColor(36, 38, 37) : QColor(255, 255, 255));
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

QFont uiFont(int px, QFont::Weight weight)
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

QFont captionFont()
{
    return uiFont(10);
}

}  // namespace theme
