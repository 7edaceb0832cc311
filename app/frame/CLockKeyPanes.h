#pragma once

#include "app/frame/ILockKeyState.h"

#include <QObject>

#include <memory>

class QLabel;

// The CAP, NUM and SCRL status panes: each lit while its lock is on, read again whenever a
// lock key is pressed or released and when the program becomes active (the user may have
// toggled a lock elsewhere). Without a reader the panes stay greyed.
class CLockKeyPanes : public QObject
{
    Q_OBJECT

public:
    CLockKeyPanes(QLabel& caps, QLabel& num, QLabel& scroll, std::unique_ptr<ILockKeyState> state,
                  QObject* parent = nullptr);
    ~CLockKeyPanes() override;

    // Reads the indicators and lights the panes.
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel& m_caps;
    QLabel& m_num;
    QLabel& m_scroll;
    std::unique_ptr<ILockKeyState> m_state;
};
