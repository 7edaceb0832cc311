#pragma once

#include "app/workspace/IMessageSink.h"

#include <atomic>
#include <memory>

namespace Zentrova {
class BatchRunPolicy;
}

class QWidget;

// The program's message boxes. Interactive: a QMessageBox with the style's buttons and icon.
// Batch mode: nothing waits for a click; the text goes to stderr and is appended to the batch
// log, and the style's default button answers.
class CKivMessageSink : public Zentrova::IMessageSink
{
public:
    int ShowMessage(const std::u16string& text, unsigned style) override;
    int ShowTitledMessage(const std::u16string& text, unsigned style, const std::u16string& title) override;

    // Batch mode: messages also go to the run's log.
    void SetBatch(bool batch, std::shared_ptr<Zentrova::BatchRunPolicy> policy);
    bool IsBatch() const noexcept { return m_bBatch; }
    // The window message boxes belong to; the active window when none.
    void SetOwner(QWidget* owner) noexcept { m_owner = owner; }

    // Writes the text as a line to stderr; of the lines that name a batch run's exit code
    // ("Dorvex batch run: exit code "), only the first. Any thread.
    void ReportError(const std::u16string& text) const;

private:
    void AppendToLog(const std::u16string& text);

    mutable std::atomic<bool> m_exitReported = false;
    bool m_bBatch = false;
    std::shared_ptr<Zentrova::BatchRunPolicy> m_batch;
    QWidget* m_owner = nullptr;
};
