#pragma once
// A horizontal line drawn from (0, y) to (right end, y), one pixel thick.
#include <QColor>
#include <QWidget>

namespace viewer {

class LineControl final : public QWidget {
public:
    LineControl(QWidget* parent, QColor color, double yTwips, double rightEndTwips);

    void SetRightEnd(double twips);
    double RightEndTwips() const { return rightEnd_; }
    double YTwips() const { return y_; }
    QColor Color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    double y_;
    double rightEnd_;
};

} // namespace viewer
