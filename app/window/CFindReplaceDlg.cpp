/*
 * A non-modal find or replace dialog working on one plain text editor. The replace flag decides
 * which controls exist: the replace field and its buttons only in replace mode, the Up and Down
 * choice only in find mode. The setters and searches therefore test those pointers first. Every
 * search runs from the editor's own cursor and leaves the match selected there. ReplaceSelection
 * then tests that selection and replaces it.
 */
#include "app/window/CFindReplaceDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

QPushButton* AddButton(QVBoxLayout* layout, const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    layout->addWidget(button);
    return button;
}

} // namespace

CFindReplaceDlg::CFindReplaceDlg(QPlainTextEdit& editor, bool replace, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_replaceMode(replace), m_find(new QLineEdit(this)),
      m_wholeWord(new QCheckBox(QStringLiteral("Match &whole word only"), this)),
      m_matchCase(new QCheckBox(QStringLiteral("Match &case"), this))
{
    setObjectName(replace ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    setModal(false);
    m_find->setObjectName(QStringLiteral("FindWhat"));
    m_wholeWord->setObjectName(QStringLiteral("WholeWord"));
    m_matchCase->setObjectName(QStringLiteral("MatchCase"));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Fi&nd what:"), m_find);
    if (replace) {
        m_replace = new QLineEdit(this);
        m_replace->setObjectName(QStringLiteral("ReplaceWith"));
        fields->addRow(QStringLiteral("Re&place with:"), m_replace);
        // Tab goes down the fields as they stand, before the check boxes.
        setTabOrder(m_find, m_replace);
    }
    auto* options = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);
    options->addLayout(checks);
    if (!replace) {
        auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
        auto* directionLayout = new QHBoxLayout(direction);
        m_up = new QRadioButton(QStringLiteral("&Up"), direction);
        m_up->setObjectName(QStringLiteral("Up"));
        auto* down = new QRadioButton(QStringLiteral("&Down"), direction);
        down->setObjectName(QStringLiteral("Down"));
        down->setChecked(true);
        directionLayout->addWidget(m_up);
        directionLayout->addWidget(down);
        options->addWidget(direction);
    }
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    left->addStretch(1);

    auto* buttons = new QVBoxLayout;
    QPushButton* findNext =
        AddButton(buttons, QStringLiteral("&Find Next"), QStringLiteral("FindNext"), this);
    findNext->setDefault(true);
    connect(findNext, &QPushButton::clicked, this, &CFindReplaceDlg::FindNext);
    if (replace) {
        connect(AddButton(buttons, QStringLiteral("&Replace"), QStringLiteral("Replace"), this),
                &QPushButton::clicked, this, &CFindReplaceDlg::ReplaceSelection);
        connect(AddButton(buttons, QStringLiteral("Replace &All"), QStringLiteral("ReplaceAll"), this),
                &QPushButton::clicked, this, &CFindReplaceDlg::ReplaceAll);
    }
    connect(AddButton(buttons, QStringLiteral("Cancel"), QStringLiteral("Cancel"), this),
            &QPushButton::clicked, this, &QDialog::close);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    // The search text starts as the editor's selection, all selected so that typing replaces it.
    m_find->setText(m_editor.textCursor().selectedText());
    m_find->selectAll();
}

void CFindReplaceDlg::SetFindText(const QString& text)
{
    m_find->setText(text);
}

void CFindReplaceDlg::SetReplaceText(const QString& text)
{
    if (m_replace)
        m_replace->setText(text);
}

void CFindReplaceDlg::SetMatchCase(bool on)
{
    m_matchCase->setChecked(on);
}

void CFindReplaceDlg::SetWholeWord(bool on)
{
    m_wholeWord->setChecked(on);
}

void CFindReplaceDlg::SetSearchUp(bool on)
{
    if (m_up)
        m_up->setChecked(on);
}

bool CFindReplaceDlg::Find(bool backward, bool wrap)
{
    const QString text = m_find->text();
    // An empty search text finds nothing and leaves the cursor where it was.
    if (text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (m_matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (m_wholeWord->isChecked())
        flags |= QTextDocument::FindWholeWords;
    QTextDocument* document = m_editor.document();
    // The search starts at the editor's cursor, past its selection when going forward, so repeated
    // calls step from match to match.
    QTextCursor found = document->find(text, m_editor.textCursor(), flags);
    // With wrap on, a miss is searched again from the start of the document, or from its end when
    // going backward.
    if (found.isNull() && wrap) {
        QTextCursor from(document);
        if (backward)
            from.movePosition(QTextCursor::End);
        found = document->find(text, from, flags);
    }
    if (found.isNull())
        return false;
    m_editor.setTextCursor(found);
    m_editor.ensureCursorVisible();
    return true;
}

bool CFindReplaceDlg::FindNext()
{
    // Searches backward only when the Up button exists, as in find mode, and is checked. A replace
    // dialog always searches down.
    const bool backward = m_up && m_up->isChecked();
    if (Find(backward, true))
        return true;
    QApplication::beep();
    return false;
}

bool CFindReplaceDlg::SelectionMatches() const
{
    const QString selected = m_editor.textCursor().selectedText();
    const Qt::CaseSensitivity cs = m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Compares only the text, ignoring case unless Match case is checked. The whole-word choice
    // plays no part here.
    return !selected.isEmpty() && selected.compare(m_find->text(), cs) == 0;
}

bool CFindReplaceDlg::ReplaceSelection()
{
    // A selection that does not match is left alone, and the click only moves to the next match.
    // So the first Replace after typing selects a match and the second replaces it.
    if (SelectionMatches())
        m_editor.textCursor().insertText(m_replace ? m_replace->text() : QString());
    return FindNext();
}

int CFindReplaceDlg::ReplaceAll()
{
    // Puts the editor's cursor at the start of the document so the loop covers the whole text.
    QTextCursor start(m_editor.document());
    m_editor.setTextCursor(start);
    QTextCursor edit(m_editor.document());
    // The edit block groups every replacement made in the loop into one undo step.
    edit.beginEditBlock();
    int count = 0;
    // Without wrap, the loop ends at the first miss after the last match. Each Find leaves the
    // match selected in the editor, and inserting through a copy of that cursor replaces it.
    while (Find(false, false)) {
        m_editor.textCursor().insertText(m_replace ? m_replace->text() : QString());
        ++count;
    }
    edit.endEditBlock();
    // Beeps when nothing was replaced, as FindNext does on a miss. The count of replacements is
    // returned either way.
    if (count == 0)
        QApplication::beep();
    return count;
}
