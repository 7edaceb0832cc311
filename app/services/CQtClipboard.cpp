/*
 * Connects the program's clipboard interface to Qt's clipboard, exchanging plain text only.
 */
#include "app/services/CQtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

QClipboard* Desktop()
{
    // Without a QGuiApplication (no application at all, or a console-only core application) there
    // is no clipboard: Open, Empty and SetUnicodeText then fail and GetUnicodeText gives nothing.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

} // namespace

bool CQtClipboard::Open()
{
    return Desktop() != nullptr;
}

bool CQtClipboard::Empty()
{
    QClipboard* clipboard = Desktop();
    if (!clipboard)
        return false;
    clipboard->clear();
    return true;
}

bool CQtClipboard::SetUnicodeText(Zentrova::GlobalMemoryBlock& block)
{
    QClipboard* clipboard = Desktop();
    // A block that is not owned is refused and left untouched.
    if (!clipboard || !block.IsOwned())
        return false;
    clipboard->setText(QString::fromStdU16String(Zentrova::UnicodeTextOf(block)));
    // Qt keeps its own copy; the block is the clipboard's now and ends here.
    block.Release();
    return true;
}

std::optional<std::u16string> CQtClipboard::GetUnicodeText()
{
    QClipboard* clipboard = Desktop();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text().toStdU16String();
}
