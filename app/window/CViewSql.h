#pragma once

#include <QDialog>

class QPlainTextEdit;

// "Last executed SQL statement": the statement in an editable text box, with OK, Cancel and
// Copy, which selects the whole text and copies it to the clipboard.
class CViewSql : public QDialog
{
    Q_OBJECT

public:
    CViewSql(const QString& text, QWidget* parent = nullptr);

    QString Text() const;
    void OnCopy();

private:
    QPlainTextEdit* m_edit;
};
