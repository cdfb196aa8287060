// SPDX-License-Identifier: GPL-3.0-or-later
#include "schoollogo.h"

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>

#include "configlookup.h"
#include "safefile.h"

namespace {

QPixmap fitted(const QPixmap& image, QSize box)
{
    return image.isNull() ? image
                          : image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Through the safe reader: a FIFO or device in place of the file must not
// block the window. An unusable file counts as none.
QPixmap ownLogo(bool dark, QSize box)
{
    QPixmap image;
    if (const auto own = findConfigFile(dark ? "logo-dark.png" : "logo.png")) {
        const FileBytes bytes = readConfigFile(*own, "Logo", 8 * maxConfigFileBytes);
        if (bytes.ok())
            image.loadFromData(reinterpret_cast<const uchar*>(bytes.bytes.data()),
                               static_cast<uint>(bytes.bytes.size()));
    }
    return fitted(image, box);
}

// A data folder with the bitmap only gets that, scaled.
QPixmap shippedLogo(const QString& dataFolder, bool dark, QSize box)
{
    const QString name = dark ? QStringLiteral("kvl-logo-dark") : QStringLiteral("kvl-logo");
    const QDir data(dataFolder);
    QSvgRenderer svg(data.filePath(name + QStringLiteral(".svg")));
    if (!svg.isValid()) return fitted(QPixmap(data.filePath(name + QStringLiteral(".png"))), box);
    const QSize size = svg.defaultSize().scaled(box, Qt::KeepAspectRatio);
    QPixmap image(size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

}  // namespace

QPixmap schoolLogo(const QString& dataFolder, bool dark, QSize box)
{
    const QPixmap own = ownLogo(dark, box);
    return own.isNull() ? shippedLogo(dataFolder, dark, box) : own;
}

LogoSource schoolLogos(const QString& dataFolder)
{
    return [dataFolder](bool dark, QSize box) { return schoolLogo(dataFolder, dark, box); };
}
