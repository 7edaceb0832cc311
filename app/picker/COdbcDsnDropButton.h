#pragma once

#include <QWidget>

namespace Zentrova {

// The picker's drop button: an arrow on the window colour, the highlight colour while the
// mouse is over it. A press of any mouse button reports a click, which the picker receives
// through a queued connection.
class COdbcDsnDropButton : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 16;

    explicit COdbcDsnDropButton(QWidget* parent);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hover = false;
};

} // namespace Zentrova
