#pragma once

#include <QApplication>

// The program's QApplication: an exception that leaves an event handler, a slot or a posted
// call is caught here, at the last edge before Qt's event loop, and is fatal (FatalEdge.h).
class CKivApplication : public QApplication
{
    Q_OBJECT

public:
    CKivApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override;
};
