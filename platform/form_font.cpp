/*
 * Builds the forms' font, MS Sans Serif at 8.25 points with a sans-serif hint; a function-local
 * static registers the fallback substitutes only once per process.
 */
#include "form_font.h"

#include <QStringList>

namespace platform {

QFont FormFont() {
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"),
                                    QStringLiteral("Arial")});
        return true;
    }();
    (void)substituted;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

} // namespace platform
