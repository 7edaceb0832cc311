#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The editor's modeless Find and Replace dialog: "Find what", "Replace with" (Replace only),
// "Match whole word only", "Match case" and the direction (Find only). A search that reaches
// the end of the text goes on from the other end once; when nothing matches it beeps.
class CFindReplaceDlg : public QDialog
{
    Q_OBJECT

public:
    CFindReplaceDlg(QPlainTextEdit& editor, bool replace, QWidget* parent = nullptr);

    bool IsReplace() const noexcept { return m_replaceMode; }
    void SetFindText(const QString& text);
    void SetReplaceText(const QString& text);
    void SetMatchCase(bool on);
    void SetWholeWord(bool on);
    void SetSearchUp(bool on);

    // Selects the next match; false when there is none.
    bool FindNext();
    // Replaces the selection when it is a match, then selects the next one.
    bool ReplaceSelection();
    // Replaces every match; returns how many.
    int ReplaceAll();

private:
    bool Find(bool backward, bool wrap);
    bool SelectionMatches() const;

    QPlainTextEdit& m_editor;
    bool m_replaceMode;
    QLineEdit* m_find;
    QLineEdit* m_replace = nullptr;
    QCheckBox* m_wholeWord;
    QCheckBox* m_matchCase;
    QRadioButton* m_up = nullptr;
};
