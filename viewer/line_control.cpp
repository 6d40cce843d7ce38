/*
 * A one-pixel-high child widget filled with a single colour; its width, converted from twips, is
 * the line's length.
 */
#include "line_control.h"

#include "twips.h"

#include <QPainter>

namespace viewer {

LineControl::LineControl(QWidget* parent, QColor color, double yTwips, double rightEndTwips)
    : QWidget(parent), color_(color), y_(yTwips), rightEnd_(rightEndTwips) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    SetRightEnd(rightEndTwips);
}

void LineControl::SetRightEnd(double twips) {
    rightEnd_ = twips;
    // A right end below 7.5 twips rounds to 0 pixels, and std::max still keeps the line one pixel
    // wide.
    setGeometry(0, Px(y_), std::max(1, Px(twips)), 1);
}

void LineControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
}

} // namespace viewer
