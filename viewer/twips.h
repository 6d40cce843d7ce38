#pragma once
// Places and sizes in twips: 15 twips are one device-independent pixel.
#include <QRect>
#include <cmath>

namespace viewer {

inline constexpr double kTwipsPerPixel = 15.0;

inline int Px(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}
inline double Twips(int pixels) {
    return pixels * kTwipsPerPixel;
}
inline QRect TwipRect(double left, double top, double width, double height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

} // namespace viewer
