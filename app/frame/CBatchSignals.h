#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Batch mode's termination signals: SIGTERM, SIGINT and SIGHUP are caught and reported on the
// Qt thread as Received, so that the run can end in order; SIGPIPE is ignored, so that a
// write to a closed pipe fails as a write. The handler only writes the signal's number to a
// pipe. One object at a time; the default actions come back when it goes.
class CBatchSignals : public QObject
{
    Q_OBJECT

public:
    explicit CBatchSignals(QObject* parent = nullptr);
    ~CBatchSignals() override;

signals:
    void Received(int signalNumber);

private:
    void ReadSignals();

    int m_readFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
