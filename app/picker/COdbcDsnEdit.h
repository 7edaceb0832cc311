#pragma once

#include <QLineEdit>

namespace Zentrova {

// The picker's edit. Navigation keys, F4 and Alt+Down are the picker's, not the edit's: they
// are reported to it (sent at once, Alt+Down posted); Backspace and Delete are reported before
// the edit deletes, so the picker does not complete the text again.
class COdbcDsnEdit : public QLineEdit
{
    Q_OBJECT

public:
    // What navigateRequested asks for.
    enum Navigation
    {
        kPrevious = 0,
        kNext = 1,
        kFirst = 6,
        kLast = 7,
    };

    explicit COdbcDsnEdit(QWidget* parent);

signals:
    void navigateRequested(int navigation);
    void togglePopupRequested();
    // Connected with a queued connection by the picker.
    void togglePopupPosted();
    void deletingChanged(bool deleting);
    void focusEntered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace Zentrova
