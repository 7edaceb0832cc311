#pragma once

#include "app/picker/COdbcDsnTabButtonTheme.h"

#include <QAbstractButton>

namespace Zentrova {

// One tab of the picker's popup: a checkable button drawn by its own COdbcDsnTabButtonTheme.
// The popup sets the checked state; a click only reports itself.
class COdbcDsnTabButton : public QAbstractButton
{
    Q_OBJECT

public:
    COdbcDsnTabButton(const QString& caption, QWidget* parent);

    const COdbcDsnTabButtonTheme& Theme() const noexcept { return m_theme; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    COdbcDsnTabButtonTheme m_theme;
};

} // namespace Zentrova
