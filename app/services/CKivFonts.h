#pragma once

#include <QFont>

#include <string>

// A font as the settings keep it: face name, LOGFONT height (negative: character height in
// pixels) and LOGFONT weight (400 normal, 700 bold).
struct FontSetting
{
    std::u16string faceName = u"Tahoma";
    int height = -11;
    int weight = 400;

    bool operator==(const FontSetting&) const = default;
};

// A QFont for a font setting: the face, the height as pixels and the weight; with fixedPitch,
// a fixed-pitch family stands in when the face is not available.
QFont FontFromSetting(const FontSetting& setting, bool fixedPitch = false);
// The setting of a QFont.
FontSetting SettingFromFont(const QFont& font);
