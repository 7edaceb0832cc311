#include "app/services/CKivFonts.h"

#include <QString>

#include <algorithm>

QFont FontFromSetting(const FontSetting& setting, bool fixedPitch)
{
    QFont font(QString::fromStdU16String(setting.faceName));
    if (fixedPitch)
        font.setStyleHint(QFont::TypeWriter);
    // A LOGFONT height below 0 is the character height; above 0 the cell height.
    const int pixels = setting.height < 0 ? -setting.height : setting.height * 4 / 5;
    if (pixels > 0)
        font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(setting.weight, 1, 1000)));
    return font;
}

FontSetting SettingFromFont(const QFont& font)
{
    FontSetting setting;
    setting.faceName = font.family().left(31).toStdU16String();
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96 / 72);
    setting.height = -pixels;
    setting.weight = font.weight();
    return setting;
}
