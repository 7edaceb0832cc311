#include "app/window/CSqlView.h"

#include "app/workspace/Resource.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

// Qt keeps paragraphs apart with U+2029 in a selection and "\n" in the plain text; the
// script's own line end goes in their place.
std::u16string WithLineEnds(const QString& text, std::u16string_view lineEnd)
{
    std::u16string result;
    result.reserve(static_cast<std::size_t>(text.size()) + 16);
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\n' || unit == u'\u2029')
            result += lineEnd;
        else
            result += unit;
    }
    return result;
}

// The first line end of the text: "\r\n", "\r" or "\n"; "\n" when it has none.
std::u16string_view FirstLineEnd(std::u16string_view text)
{
    const std::size_t end = text.find_first_of(u"\r\n");
    if (end == std::u16string_view::npos || text[end] == u'\n')
        return u"\n";
    return end + 1 < text.size() && text[end + 1] == u'\n' ? u"\r\n" : u"\r";
}

// Margins of 720 twips.
constexpr qreal kPrintMarginInches = 0.5;

// Context menu 203: its items in order.
constexpr std::pair<int, const char*> kContextMenu[] = {
    {ID_EDIT_UNDO, "Undo"},        {ID_EDIT_CUT, "Cut"},
    {ID_EDIT_COPY, "Copy"},        {ID_EDIT_PASTE, "Paste"},
    {ID_EDIT_CLEAR, "Delete"},     {ID_EDIT_SELECT_ALL, "Select All"},
    {ID_COMMENT_LINES, "Comment"}, {ID_UNCOMMENT_LINES, "Uncomment"},
};

} // namespace

CSqlView::CSqlView(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    AddContextCommands();
}

std::u16string CSqlView::GetSelectedText() const
{
    return WithLineEnds(textCursor().selectedText(), m_lineEnd);
}

std::u16string CSqlView::GetWholeText() const
{
    return WithLineEnds(toPlainText(), m_lineEnd);
}

void CSqlView::SetScriptText(const std::u16string& text)
{
    m_lineEnd = FirstLineEnd(text);
    SetWholeText(text);
}

void CSqlView::SetWholeText(const std::u16string& text)
{
    QString plain = QString::fromStdU16String(text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    setPlainText(plain);
}

void CSqlView::SetEditorFont(const FontSetting& setting)
{
    setFont(FontFromSetting(setting));
}

void CSqlView::CommentLines()
{
    const QTextCursor cursor = textCursor();
    const auto edits = Zentrova::CommentLines(toPlainText().toStdU16String(), cursor.selectionStart(),
                                              cursor.selectionEnd());
    ApplyLineEdits(edits.edits, edits.caret);
}

void CSqlView::UncommentLines()
{
    const QTextCursor cursor = textCursor();
    const auto edits = Zentrova::UncommentLines(toPlainText().toStdU16String(), cursor.selectionStart(),
                                                cursor.selectionEnd());
    ApplyLineEdits(edits.edits, edits.caret);
}

void CSqlView::ApplyLineEdits(const std::vector<Zentrova::TextEdit>& edits, int caret)
{
    setUpdatesEnabled(false);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (const Zentrova::TextEdit& edit : edits) {
        cursor.setPosition(edit.position);
        cursor.setPosition(edit.position + edit.removed, QTextCursor::KeepAnchor);
        cursor.insertText(QString::fromStdU16String(edit.inserted));
    }
    cursor.endEditBlock();
    cursor.setPosition(caret);
    setTextCursor(cursor);
    // The "--" at the line starts stays in view even when the caret at a line's end is not.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    setUpdatesEnabled(true);
}

void CSqlView::AddContextCommands()
{
    using Zentrova::CommandRules::EnabledIf;
    using Context = Zentrova::CommandContext;
    const auto selection = [](const Context& context) {
        return EnabledIf(context.editorSelection);
    };
    m_contextCommands
        .Add(
            ID_EDIT_UNDO, [this] { undo(); },
            [](const Context& context) { return EnabledIf(context.editorCanUndo); })
        .Add(
            ID_EDIT_CUT, [this] { cut(); }, selection)
        .Add(
            ID_EDIT_COPY, [this] { copy(); }, selection)
        // Plain text only, whatever else the clipboard holds.
        .Add(
            ID_EDIT_PASTE, [this] { insertPlainText(QGuiApplication::clipboard()->text()); },
            [](const Context& context) { return EnabledIf(context.editorCanPaste); })
        .Add(
            ID_EDIT_CLEAR, [this] { textCursor().removeSelectedText(); }, selection)
        .Add(ID_EDIT_SELECT_ALL, [this] { selectAll(); })
        .Add(ID_COMMENT_LINES, [this] { CommentLines(); })
        .Add(ID_UNCOMMENT_LINES, [this] { UncommentLines(); });
}

void CSqlView::FillContext(Zentrova::CommandContext& context) const
{
    context.editorCanUndo = document()->isUndoAvailable();
    context.editorSelection = textCursor().hasSelection();
    context.editorCanPaste = canPaste();
}

QMenu* CSqlView::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::number(IDR_EDITOR_MENU));
    Zentrova::CommandContext context;
    FillContext(context);
    for (const auto& [id, text] : kContextMenu) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QStringLiteral("ID_%1").arg(id));
        action->setEnabled(m_contextCommands.Update(id, context).value_or(Zentrova::CommandUi{}).enabled);
        connect(action, &QAction::triggered, this, [this, id = id] { m_contextCommands.Run(id); });
    }
    return menu;
}

void CSqlView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    menu->exec(event->globalPos());
    delete menu;
}

void CSqlView::OnInsertNewLine()
{
    insertPlainText(QStringLiteral("\n"));
}

void CSqlView::keyPressEvent(QKeyEvent* event)
{
    // Shift+Enter too: the editor would otherwise put a line separator into the SQL text.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (enter && modifiers == Qt::NoModifier) {
        OnInsertNewLine();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CSqlView::PrintTo(QPagedPaintDevice& device)
{
    const qreal margin = kPrintMarginInches;
    device.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Inch);
    // The editor's font is sized in screen pixels: on paper it takes its size in points, which
    // the layout converts at the device's resolution. The text fills the page within the
    // margins alone, wrapped at its width.
    QFont font = this->font();
    font.setPointSizeF(QFontInfo(font).pointSizeF());
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&device);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setPlainText(toPlainText());
    const QSizeF page(device.width(), device.height());
    document.setPageSize(page);
    QPainter painter;
    if (!painter.begin(&device))
        return;
    painter.setPen(Qt::black);
    // Line by line, each on the page the layout gave it: a line moved on to the next page is
    // drawn there alone.
    int shownPage = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int linePage = static_cast<int>((origin.y() + line.y()) / page.height());
            for (; shownPage < linePage; ++shownPage)
                device.newPage();
            line.draw(&painter, origin - QPointF(0, shownPage * page.height()));
        }
    }
}
