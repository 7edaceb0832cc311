#pragma once

#include "app/frame/CKivMessageSink.h"
#include "app/frame/IKivApplication.h"
#include "app/shell/CommandLineProcessing.h"
#include "app/shell/ConnectionSettings.h"
#include "app/shell/PasswordCipher.h"
#include "app/shell/ProfileDefaults.h"
#include "app/workspace/BatchRunPolicy.h"
#include "app/workspace/CommandTable.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBatchSignals;
class CKivSettings;
class CKivWindowServices;
class CMainFrame;
class CSplitFrame;

// The application object: brings the program up (client library, main frame, profile
// defaults, command line), keeps the connection settings that new connection windows copy,
// handles the application's commands and gives the batch exit code at the end.
class CKiv : public QObject, public IKivApplication
{
    Q_OBJECT

public:
    // The arguments of main without the program name, copied before QApplication is built.
    // The profile file is the given one, or without one "pellam.ini" beside the program (or
    // in the user's configuration directory), looked for at each use.
    explicit CKiv(std::vector<std::string> arguments, Zentrova::ProfileLocation profileFile = {});
    ~CKiv() override;

    // The exit code of a batch run whose command line does not parse.
    static constexpr int kExitCommandLine = 3;

    // Before QApplication is built: a run whose arguments ask for batch mode selects Qt's
    // minimal platform, so that it runs on a server whatever DISPLAY says and builds no font
    // database for windows it never shows. When such a
    // command line does not parse, the error goes to stderr and the value is the code the
    // program ends with at once.
    static std::optional<int> PreparePlatform(const std::vector<std::string>& arguments);

    // Start-up; false when the program cannot run (the driver manager did not load).
    bool InitInstance();
    // The code the program ends with: the batch exit code when batch mode is on and the code
    // is not 0, else the event loop's.
    int ExitInstance(int loopCode) const;

    Zentrova::ConnectionSettings& Settings() noexcept override { return m_settings; }
    const Zentrova::ProfileDirectory& Directory() const noexcept override { return m_directory; }
    CKivMessageSink& Messages() noexcept override { return m_messages; }
    CKivSettings& Store() noexcept override { return *m_store; }
    std::shared_ptr<Zentrova::BatchRunPolicy> BatchPolicy() const override { return m_batch; }
    CMainFrame& MainFrame() const noexcept { return *m_mainFrame; }

    // Commands of the application.
    const Zentrova::CommandTable& Commands() const noexcept { return m_table; }
    // "New Connection" (57600): a new connection window; with a path, the window's editor
    // starts with that script (57601). Null when no window was created.
    CSplitFrame* OnFileNew(const QString& scriptPath = {});
    void OnFileOpen();
    void OnAppAbout();
    // "Options..." (32790): the connection profile dialog; on OK its profile becomes the
    // settings of new connection windows. True when the dialog ended with OK.
    bool OnToolsOptions() override;
    // Posts the exit (57665) to the main frame.
    void PostAppExit() override;

private:
    // The command line's options that decide how messages are shown, read before start-up;
    // in batch mode the run takes its files (BatchRunPolicy::TakeFiles, then TakeScript once
    // the script is read), and the signals that end it are caught.
    void ReadBatchOptions();
    // Batch mode: a refusal of ReadBatchOptions ends the run with exit code 5, and a signal
    // that broke off taking the files ends it with its own code; false then.
    bool CheckBatchFiles();
    // Batch mode: a termination signal stops the run, or the program when none is under way.
    void OnBatchSignal(int signalNumber);
    // Batch mode, on a thread of its own once a signal's end did not come within the bound:
    // ends the bridge servers, says why on stderr and writes the log as far as that is safe
    // while the Qt thread is held; returns the code the program ends with.
    int EndInHaste(int exitCode);
    // A termination signal came: the run ends with its code alone.
    bool Signalled() const;
    // A command file that could not be read, was too large or was not UTF-8: false, after
    // saying so (and, in batch mode, setting the exit code).
    bool CheckCommandFile(const Zentrova::CommandFileStatus& read);
    void AddCommands();

    std::vector<std::string> m_arguments;
    Zentrova::ConnectionSettings m_settings;
    Zentrova::ProfileDirectory m_directory;
    Zentrova::ProfileLocation m_profileFile;
    std::optional<Zentrova::PasswordCipher> m_cipher;
    CKivMessageSink m_messages;
    std::unique_ptr<CKivSettings> m_store;
    std::unique_ptr<CMainFrame> m_mainFrame;
    // What the connection windows use of the application and the main frame.
    std::unique_ptr<CKivWindowServices> m_windowServices;
    Zentrova::CommandTable m_table;
    std::shared_ptr<Zentrova::BatchRunPolicy> m_batch = std::make_shared<Zentrova::BatchRunPolicy>();
    Zentrova::BatchRunPolicy::Take m_batchFiles = Zentrova::BatchRunPolicy::Take::Taken;
    // A batch run's command file, read before its files were taken.
    std::optional<Zentrova::CommandFileText> m_commandFile;
    std::unique_ptr<CBatchSignals> m_signals;
};
