#include "app/window/CPaneFontDialog.h"

#include "app/services/CKivFonts.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>

#include <cstdlib>

QFont PaneFontForDialog(const QFont& shown)
{
    QFont font = FontForDialog(shown);
    const QString family = font.family();
    const QStringList styles = QFontDatabase::styles(family);
    // The style the pane renders with; where the family does not list it by that name, the
    // family's style of the same slant nearest in weight.
    const QString rendered = QFontInfo(shown).styleName();
    if (styles.contains(rendered)) {
        font.setStyleName(rendered);
        return font;
    }
    QString best;
    int bestDistance = 0;
    for (const QString& style : styles) {
        // Oblique is a slant of its own, not italic.
        if (QFontDatabase::font(family, style, 12).style() != font.style())
            continue;
        const int distance = std::abs(QFontDatabase::weight(family, style) - font.weight());
        if (best.isEmpty() || distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    if (!best.isEmpty())
        font.setStyleName(best);
    return font;
}

std::optional<QFont> ChoosePaneFont(const QFont& shown, QWidget* parent)
{
    QFontDialog dialog(parent);
    dialog.setCurrentFont(PaneFontForDialog(shown));
    // What the dialog shows at first, as it would give it back.
    const QFont opened = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont chosen = dialog.selectedFont();
    const bool unchanged = chosen.family() == opened.family() && chosen.styleName() == opened.styleName() &&
                           chosen.pointSizeF() == opened.pointSizeF() && chosen.weight() == opened.weight() &&
                           chosen.italic() == opened.italic() && chosen.underline() == opened.underline() &&
                           chosen.strikeOut() == opened.strikeOut();
    if (unchanged)
        return std::nullopt;
    return chosen;
}
