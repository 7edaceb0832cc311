#pragma once

#include "app/workspace/OutputModeCommands.h"

#include <QDialog>

class QLineEdit;

// "Output File Delimiter": the column delimiter, prefix and postfix of output rows. The edits
// start with the given texts; Texts() gives what they hold.
class CDelimiterDlg : public QDialog
{
    Q_OBJECT

public:
    CDelimiterDlg(const Zentrova::DelimiterTexts& texts, QWidget* parent = nullptr);

    Zentrova::DelimiterTexts Texts() const;

private:
    QLineEdit* AddEdit(int id, const QString& label, const std::u16string& text);

    QLineEdit* m_delimiter;
    QLineEdit* m_prefix;
    QLineEdit* m_postfix;
};
