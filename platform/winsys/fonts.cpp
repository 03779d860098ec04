// The font of dialogs and bars. Templates name an 8-point face that few
// machines other than the program's home have; the substitute is chosen for
// the same dialog base units (6 x 13 at 96 dpi), so layouts keep their
// proportions and text keeps to its controls.
#include "platform/winsys/fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace winsys {
namespace {

// Tried in this order when the named face is missing: a narrow humanist sans
// with the classic base units, then a condensed one of the same height.
constexpr const char* kSubstitutes[] = {kPreferredFamily, "DejaVu Sans Condensed", "Liberation Sans"};

QString familyFor(const char* face)
{
    const QString named = QString::fromLatin1(face ? face : "");
    if (!named.isEmpty() && QFontDatabase::hasFamily(named))
        return named;
    for (const char* candidate : kSubstitutes)
        if (QFontDatabase::hasFamily(QString::fromLatin1(candidate)))
            return QString::fromLatin1(candidate);
    return QString();   // the style hint picks a sans serif
}

int32_t logicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? static_cast<int32_t>(std::lround(dpi)) : 96;
}

}  // namespace

int32_t mulDiv(int32_t value, int32_t numerator, int32_t denominator)
{
    if (denominator == 0)
        return 0;
    const int64_t product = static_cast<int64_t>(value) * numerator;
    const int64_t half = (denominator < 0 ? -denominator : denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t magnitude = ((product < 0 ? -product : product) + half) / (denominator < 0 ? -denominator : denominator);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

QFont uiFont(const char* face, int32_t points)
{
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    const QString family = familyFor(face);
    if (!family.isEmpty())
        font.setFamily(family);
    else
        font.setFamilies({QStringLiteral("Sans Serif")});
    font.setPixelSize(std::max(1, mulDiv(points > 0 ? points : 8, logicalDpi(), 72)));
    return font;
}

QFont barFont()
{
    return uiFont(nullptr, 8);
}

BaseUnits baseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The letters' extent as getTextExtent gives it.
    const int width = metrics.size(0, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")).width();
    BaseUnits units;
    units.x = std::max(1, (width / 26 + 1) / 2);
    units.y = std::max(1, metrics.height());
    return units;
}

}  // namespace winsys
