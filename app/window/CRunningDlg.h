#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The modeless dialog shown while a statement executes: its text and the "Abort Query" button.
class CRunningDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CRunningDlg(QWidget* owner);

    void SetText(const QString& text);
    QString Text() const;
    QPushButton* AbortButton() const noexcept { return m_abort; }

signals:
    // Command 32801.
    void AbortQuery();

protected:
    // Closing the dialog by its close box or Esc does not end the statement: only the button does.
    void reject() override {}

private:
    QLabel* m_text;
    QPushButton* m_abort;
};
