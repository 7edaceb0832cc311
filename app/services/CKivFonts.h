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

// A QFont for a font setting: the face, the height as pixels and the weight. A face that is
// not installed gives way to the family the desktop substitutes for it, named in the font, so
// every pane and the font dialog show the same family.
QFont FontFromSetting(const FontSetting& setting);
// The font a font dialog opens on for a pane's font: the family it renders with and its size
// in points.
QFont FontForDialog(const QFont& shown);
// The setting of a QFont.
FontSetting SettingFromFont(const QFont& font);
