/*
 * Provides a non-wrapping plain-text editor whose text goes out with CRLF line ends and comes in
 * with CRLF taken back to single breaks. The two free functions convert between the settings' font
 * record, with its LOGFONT-style height and weight, and a QFont.
 */
#include "app/CSqlView.h"

#include <QTextCursor>

#include <algorithm>

namespace {

// Qt keeps paragraphs apart with U+2029 in a selection and "\n" in the plain text; the run
// road reads lines ending in "\r\n".
std::u16string WithCrLf(const QString& text)
{
    std::u16string result;
    result.reserve(static_cast<std::size_t>(text.size()) + 16);
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        // For example, "a\nb" and "a" U+2029 "b" both become "a\r\nb". A "\r" on its own is
        // dropped, so a "\r\n" already in the text stays one break instead of two.
        if (unit == u'\n' || unit == u'\u2029') {
            result += u"\r\n";
        } else if (unit != u'\r') {
            result += unit;
        }
    }
    return result;
}

} // namespace

QFont FontFromSetting(const FontSetting& setting, bool fixedPitch)
{
    QFont font(QString::fromStdU16String(setting.faceName));
    if (fixedPitch)
        font.setStyleHint(QFont::TypeWriter);
    // A LOGFONT height below 0 is the character height; above 0 the cell height.
    const int pixels = setting.height < 0 ? -setting.height : setting.height * 4 / 5;
    // For example, a height of -16 gives 16 px and a height of 20 gives 20*4/5 = 16 px. A height
    // of 0 gives 0, and the font then keeps its default size.
    if (pixels > 0)
        font.setPixelSize(pixels);
    // Clamped to 1..1000, so a zero or an out-of-range setting still yields a weight QFont
    // accepts.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(setting.weight, 1, 1000)));
    return font;
}

FontSetting SettingFromFont(const QFont& font)
{
    FontSetting setting;
    setting.faceName = font.family().left(31).toStdU16String();
    // A point-sized font is converted at 96 dpi. For example, 12 pt gives 12*96/72 = 16 px, stored
    // as -16, a character height, which FontFromSetting turns back into 16 px.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96 / 72);
    setting.height = -pixels;
    setting.weight = font.weight();
    return setting;
}

CSqlView::CSqlView(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

std::u16string CSqlView::GetSelectedText() const
{
    return WithCrLf(textCursor().selectedText());
}

std::u16string CSqlView::GetWholeText() const
{
    return WithCrLf(toPlainText());
}

void CSqlView::SetWholeText(const std::u16string& text)
{
    QString plain = QString::fromStdU16String(text);
    // Only CRLF pairs are reduced to "\n", and a "\r" on its own is left in the text.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(plain);
}

void CSqlView::SetEditorFont(const FontSetting& setting)
{
    setFont(FontFromSetting(setting, true));
}
