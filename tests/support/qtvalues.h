// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>

#include <QColor>
#include <QCoreApplication>
#include <QDebug>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariant>

// Readable failure messages for the Qt values the tests compare.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QSize& s, std::ostream* os)
{
    *os << s.width() << "x" << s.height();
}
inline void PrintTo(const QColor& c, std::ostream* os)
{
    *os << c.name(QColor::HexArgb).toStdString();
}
inline void PrintTo(const QUrl& u, std::ostream* os)
{
    *os << u.toString().toStdString();
}
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    QString text;
    QDebug(&text) << v;
    *os << text.toStdString();
}

// Runs what is waiting on the event loop: queued renders, layout requests.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
