#pragma once
// The font the windows' places and sizes were measured with (8.25 point sans serif); where the
// machine lacks it, a metric-compatible sans serif stands in.
#include <QFont>

namespace platform {

QFont FormFont();

} // namespace platform
