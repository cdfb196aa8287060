// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include <QWidget>

#include "repaintlog.h"

class PanelPart;

// What the clock card, the countdown, the day view and the strip have in
// common: they lay their parts out in points, the lengths of the design at
// factor 1, and paint them at the scale factor; each logs what it asks to
// repaint.
class Panel : public QWidget {
    Q_OBJECT
public:
    // Laid out in points at factor 1 and painted at `factor`; 1 by default.
    void setScale(qreal factor);
    qreal scale() const { return scale_; }

    // Whether the height follows the width: see setHeightFollowsWidth().
    bool hasHeightForWidth() const override;
    // The height of the content at the given width.
    int heightForWidth(int width) const override;
    // The content at the panel's own default width.
    QSize sizeHint() const override;

    const RepaintLog& repaints() const { return repaints_; }
    RepaintLog& repaints() { return repaints_; }
    void clearRepaints() { repaints_.clear(); }

protected:
    explicit Panel(QWidget* parent);

    // Places the parts at the panel's width; moves nothing else.
    virtual void layOut() = 0;
    // The panel's height in points at `width` points; moves nothing.
    virtual int heightAt(int width) const = 0;
    // Every part, to take the scale factor.
    virtual std::vector<PanelPart*> parts() const = 0;
    // After the parts took a new scale factor, before the new layout.
    virtual void scaleChanged() {}

    // The width in points that sizeHint() asks for.
    int defaultWidth() const { return defaultWidth_; }
    void setDefaultWidth(int points) { defaultWidth_ = points; }
    // Lets the panel's height follow its width, its width take `horizontal`.
    void setHeightFollowsWidth(QSizePolicy::Policy horizontal);

    // The panel's width in points, at least 1.
    int pointWidth() const;
    // Logical pixels to points, rounded down; points to pixels, rounded up.
    int toPoints(int pixels) const;
    int toPixels(int points) const;
    // The size in pixels of the content at `width` points.
    QSize pixelSize(int width) const;
    // Notes the height of the last layout in points: a new one tells the
    // panel's layout to ask again.
    void setLaidOutHeight(int points);

    void resizeEvent(QResizeEvent* event) override;

private:
    RepaintLog repaints_;
    qreal scale_ = 1;
    int height_ = 0;  // of the last layout, in points
    int defaultWidth_ = 0;
};
