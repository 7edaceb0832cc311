/*
 * Converts between stored LOGFONT-style settings and QFont, and gives the font a font dialog
 * should open on.
 */
#include "app/services/CKivFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QString>

#include <algorithm>

QFont FontFromSetting(const FontSetting& setting)
{
    const QString face = QString::fromStdU16String(setting.faceName);
    QFont font(face);
    // A LOGFONT height below 0 is the character height; above 0 the cell height.
    const int pixels = setting.height < 0 ? -setting.height : setting.height * 4 / 5;
    if (pixels > 0)
        font.setPixelSize(pixels);
    // Clamped to 1..1000, the range QFont accepts for a weight.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(setting.weight, 1, 1000)));
    if (!QFontDatabase::hasFamily(face))
        font.setFamily(QFontInfo(font).family());
    return font;
}

QFont FontForDialog(const QFont& shown)
{
    const QFontInfo rendered(shown);
    QFont font(shown);
    font.setFamily(rendered.family());
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(rendered.pointSizeF());
    return font;
}

FontSetting SettingFromFont(const QFont& font)
{
    FontSetting setting;
    setting.faceName = font.family().left(31).toStdU16String();
    // Without a pixel size, points become pixels at 96 per inch: 9 points gives 12 pixels.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96 / 72);
    setting.height = -pixels;
    setting.weight = font.weight();
    return setting;
}
