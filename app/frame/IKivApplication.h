#pragma once

#include "app/shell/ConnectionSettings.h"

#include <memory>

namespace Zentrova {
class BatchRunPolicy;
}

class CKivMessageSink;
class CKivSettings;

// What the connection windows' services use of the application object: the connection
// settings and profiles, the messages, the settings store, the Options dialog and the exit.
class IKivApplication
{
public:
    virtual ~IKivApplication() = default;

    virtual Zentrova::ConnectionSettings& Settings() noexcept = 0;
    virtual const Zentrova::ProfileDirectory& Directory() const noexcept = 0;
    virtual CKivMessageSink& Messages() noexcept = 0;
    virtual CKivSettings& Store() noexcept = 0;
    // What a batch run does at its ends (the log, the exit code), shared by its windows.
    virtual std::shared_ptr<Zentrova::BatchRunPolicy> BatchPolicy() const = 0;
    // "Options...": true when the dialog ended with OK.
    virtual bool OnToolsOptions() = 0;
    virtual void PostAppExit() = 0;
};
