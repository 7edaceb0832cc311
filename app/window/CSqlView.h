#pragma once

#include "app/services/CKivFonts.h"
#include "app/workspace/CommandTable.h"
#include "app/workspace/LineComments.h"

#include <QPlainTextEdit>

#include <string>

class QMenu;
class QPagedPaintDevice;

// The SQL editor of a connection window: its text and selection for a run, the command
// string that commands run through the run road, the editor font, the context menu with
// line commenting, and printing.
class CSqlView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CSqlView(QWidget* parent = nullptr);

    // The selected text, lines ending in the script's line end; empty without a selection.
    std::u16string GetSelectedText() const;
    // The whole text, lines ending in the script's line end.
    std::u16string GetWholeText() const;
    // Replaces the whole text; "\r\n", "\r" and "\n" each end a line.
    void SetWholeText(const std::u16string& text);
    // Replaces the whole text by a script's, whose first line end ("\n" when it has none)
    // becomes the script's line end: the text is handed on and saved with the line ends it
    // came with.
    void SetScriptText(const std::u16string& text);
    const std::u16string& LineEnd() const noexcept { return m_lineEnd; }

    // The text a command runs next through RunEditorText.
    const std::u16string& CommandString() const noexcept { return m_strCommand; }
    void SetCommandString(std::u16string text) { m_strCommand = std::move(text); }

    // The editor font from the main frame's SQL-editor font setting.
    void SetEditorFont(const FontSetting& setting);

    // "Comment" (32891) and "Uncomment" (32892): "--" put at or taken from the start of the
    // selected lines, as one undo step.
    void CommentLines();
    void UncommentLines();

    // Context menu 203: its items enabled by the rules of the context commands, each running
    // its command when triggered.
    QMenu* CreateContextMenu();
    // The context menu's commands, their handlers and their rules.
    const Zentrova::CommandTable& ContextCommands() const noexcept { return m_contextCommands; }
    // The editor's part of the enabling context.
    void FillContext(Zentrova::CommandContext& context) const;

    // Enter (32856): the selection becomes one line break, with no indentation.
    void OnInsertNewLine();

    // Prints the text at the editor font's size in points, with margins of half an inch on all
    // four sides of the device's page.
    void PrintTo(QPagedPaintDevice& device);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddContextCommands();
    void ApplyLineEdits(const std::vector<Zentrova::TextEdit>& edits, int caret);

    std::u16string m_strCommand;
    std::u16string m_lineEnd = u"\n";
    Zentrova::CommandTable m_contextCommands;
};
