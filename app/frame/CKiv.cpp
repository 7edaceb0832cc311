#include "app/frame/CKiv.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/ZnOdbcDispatcher.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "app/frame/CAboutDlg.h"
#include "app/frame/CBatchSignals.h"
#include "app/frame/CKivSettings.h"
#include "app/frame/CKivWindowServices.h"
#include "app/frame/CMainFrame.h"
#include "app/logon/CProfile.h"
#include "app/services/CFatalErrorBox.h"
#include "app/services/CKivFileDialog.h"
#include "app/shell/CommandLineOptions.h"
#include "app/shell/CommandLineProcessing.h"
#include "app/shell/ProfileChoice.h"
#include "app/shell/ProfileDefaults.h"
#include "app/window/CKivDoc.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "app/workspace/SqlPreprocessor.h"
#include "app/workspace/SqlScriptFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <boost/program_options/errors.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// How long a hurried end waits for the Qt thread to reach a call it can be held in.
constexpr std::chrono::milliseconds kTakeOverWait{1000};

std::optional<Zentrova::CommandLineOptions> TryParse(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return std::nullopt;
    try {
        return Zentrova::ParseCommandLine(arguments);
    } catch (const boost::program_options::error&) {
        return std::nullopt;
    }
}

std::filesystem::path PathOf(const std::u16string& text)
{
    try {
        return std::filesystem::path(Zentrova::WideToUtf8(text));
    } catch (const std::range_error&) {
        return {};
    }
}

std::u16string OpenFailedText(const std::u16string& path)
{
    return u"An attempt to open the file\n" + path + u"\nHas Failed.!!";
}

// Batch mode keeps stderr for the program's own messages: Qt's notes and warnings about the
// platform (such as the minimal platform's missing window features) are dropped.
void QuietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
        std::fprintf(stderr, "%s\n", text.constData());
    }
}

} // namespace

CKiv::CKiv(std::vector<std::string> arguments, Zentrova::ProfileLocation profileFile)
    : m_arguments(std::move(arguments)), m_profileFile(std::move(profileFile))
{}

CKiv::~CKiv()
{
    // The windows go with the main frame, before the services they use.
    m_mainFrame.reset();
}

std::optional<int> CKiv::PreparePlatform(const std::vector<std::string>& arguments)
{
    if (!Zentrova::AsksForBatchMode(arguments))
        return std::nullopt;
    CBatchSignals::CatchEarly();
    // Nothing of a batch run needs a display, and an unusable one must not end it. The minimal
    // platform, unlike the offscreen one, loads no fonts: a hidden window needs none.
    setenv("QT_QPA_PLATFORM", "minimal", 1);
    qInstallMessageHandler(QuietQtMessages);
    try {
        Zentrova::ParseCommandLine(arguments);
    } catch (const boost::program_options::error& error) {
        std::fprintf(stderr, "The command line cannot be parsed: %s\n", error.what());
        std::fprintf(stderr, "Dorvex batch run: exit code %d, the command line does not parse\n",
                     kExitCommandLine);
        return kExitCommandLine;
    }
    return std::nullopt;
}

void CKiv::ReadBatchOptions()
{
    const auto options = TryParse(m_arguments);
    if (!options || !options->batchMode) {
        CBatchSignals::EndEarlyCatch();
        return;
    }
    m_batch->NameRunLog(options->logFileName);
    m_signals = std::make_unique<CBatchSignals>([this](int exitCode) { return EndInHaste(exitCode); });
    connect(m_signals.get(), &CBatchSignals::Received, this, &CKiv::OnBatchSignal);
    // A log that is refused is left alone: the messages then go to stderr only.
    m_batchFiles =
        m_batch->TakeFiles({options->commandFileName, options->outputFileName, options->logFileName});
    m_messages.SetBatch(true, m_batch);
    if (m_batchFiles != Zentrova::BatchRunPolicy::Take::Taken)
        return;
    // The script's include files must not be the run's files: the script is read now (the
    // command file once, kept for the command line's processing) and its includes checked
    // before the log is emptied or the output file opened.
    std::u16string script = options->sql;
    if (!options->commandFileName.empty()) {
        m_commandFile = Zentrova::ReadCommandFile(PathOf(options->commandFileName));
        script = m_commandFile->text;
    }
    // A signal while the script was read (a slow pipe): the log may be one of the includes the
    // script would have named, so it stays as it is and the signal's stop request ends the run.
    if (Signalled()) {
        m_batchFiles = Zentrova::BatchRunPolicy::Take::Interrupted;
        return;
    }
    m_batchFiles = m_batch->TakeScript(Zentrova::IncludePaths(script));
}

bool CKiv::Signalled() const
{
    return m_signals && m_signals->Interrupt()->Interrupted();
}

bool CKiv::CheckBatchFiles()
{
    using Take = Zentrova::BatchRunPolicy::Take;
    if (m_batchFiles == Take::Taken || !m_settings.batchMode)
        return true;
    // A signal's stop request, queued, ends the program with its code.
    if (m_batchFiles == Take::Interrupted || Signalled())
        return false;
    m_messages.ShowMessage(m_batch->RefusalText(), Zentrova::IMessageSink::MB_OK);
    m_settings.exitCode = Zentrova::BatchRunPolicy::kExitOutputFile;
    m_messages.ReportError(m_batch->ExitLine(Zentrova::BatchRunPolicy::kExitOutputFile));
    return false;
}

void CKiv::OnBatchSignal(int signalNumber)
{
    const int exitCode = 128 + signalNumber;
    if (m_mainFrame) {
        for (CSplitFrame* window : m_mainFrame->ConnectionWindows()) {
            if (window->Run().StopBatch(exitCode))
                return;
        }
    }
    // No run is under way: the program ends at once.
    m_batch->LogCancelled();
    m_settings.exitCode = exitCode;
    m_signals->Interrupt()->NoteEnd(exitCode);
    m_messages.ReportError(m_batch->ExitLine(exitCode));
    if (m_mainFrame)
        PostAppExit();
    else
        QCoreApplication::exit(exitCode);
}

int CKiv::EndInHaste(int exitCode)
{
    const auto& interrupt = m_signals->Interrupt();
    if (const auto noted = interrupt->NotedEnd()) {
        // The run's end is written; what held the Qt thread after it does not keep the program.
        Zentrova::ZnOdbcShmBackEnd::EndServersInHaste();
        return *noted;
    }
    m_messages.ReportError(m_batch->ExitLine(exitCode));
    // Held first, so that a call the servers' end breaks off does not go on to write the log.
    const bool held = interrupt->TakeOver(kTakeOverWait);
    Zentrova::ZnOdbcShmBackEnd::EndServersInHaste();
    if (held && m_mainFrame) {
        for (CSplitFrame* window : m_mainFrame->ConnectionWindows()) {
            if (window->Run().IsRunning()) {
                window->Run().WriteCancelledLog();
                return exitCode;
            }
        }
    }
    // No run is under way, or the Qt thread is held elsewhere (a read, a long preparation):
    // the rows the run road noted last.
    m_batch->WriteCancelledNow();
    return exitCode;
}

bool CKiv::InitInstance()
{
    ReadBatchOptions();
    m_store = std::make_unique<CKivSettings>();
    const bool showBox = CFatalErrorBox::CanShowBox(m_messages.IsBatch());
    try {
        CFatalErrorBox::Install(Zentrova::ZnOdbcDispatcher::Instance(), showBox);
    } catch (const std::exception& error) {
        const std::u16string text = Zentrova::Utf8ToWideLenient(error.what());
        // Batch mode: to stderr and the log.
        if (m_messages.IsBatch())
            m_messages.ShowMessage(text, Zentrova::IMessageSink::MB_OK);
        else
            m_messages.ReportError(text);
        if (showBox)
            m_messages.ShowMessage(text, Zentrova::IMessageSink::MB_OK | Zentrova::IMessageSink::MB_ICONSTOP);
        return false;
    }

    m_mainFrame = std::make_unique<CMainFrame>(*m_store, m_messages);
    m_windowServices = std::make_unique<CKivWindowServices>(*this, *m_mainFrame);
    m_messages.SetOwner(m_mainFrame.get());
    // Quits a running event loop; nothing when none runs yet (exit() would end every later one).
    connect(m_mainFrame.get(), &CMainFrame::Closed, this, [] { QCoreApplication::quit(); });
    AddCommands();
    m_mainFrame->SetApplicationCommands(m_table);

    // The cipher's key is a setting; the built-in key serves when it is missing and is never
    // written.
    const std::u16string key = m_store->ReadPasswordKey();
    m_cipher.emplace(key.empty() ? Zentrova::PasswordCipher::kDefaultKey : std::u16string_view(key));

    m_settings = Zentrova::ConnectionSettings{};
    Zentrova::LoadProfileDefaults(m_profileFile.Path(), *m_cipher, m_messages, m_settings, m_directory);

    if (!m_arguments.empty()) {
        const auto commandFile = Zentrova::ProcessCommandLine(m_arguments, m_settings, m_mainFrame->m_output,
                                                              std::exchange(m_commandFile, std::nullopt));
        // A window run outside batch mode writes the log after each statement too.
        if (!m_settings.batchMode && !m_mainFrame->m_output.logFileName.empty())
            m_batch->NameLog(PathOf(m_mainFrame->m_output.logFileName));
        // A batch run whose command file cannot be read ends at once; otherwise the first
        // connection window opens, whether the command line parsed or not.
        if (CheckBatchFiles() &&
            (CheckCommandFile(commandFile.value_or(Zentrova::CommandFileStatus{})) || !m_settings.batchMode))
            QMetaObject::invokeMethod(
                this, [this] { m_mainFrame->OnCommand(ID_FILE_NEW); }, Qt::QueuedConnection);
        else
            PostAppExit();
    }
    // A batch run paints nothing: its windows are never shown.
    if (!m_settings.batchMode)
        m_mainFrame->show();
    return true;
}

bool CKiv::CheckCommandFile(const Zentrova::CommandFileStatus& read)
{
    if (read.result == Zentrova::CommandFileRead::Read)
        return true;
    if (m_settings.batchMode && Signalled())
        return false; // the read was broken off: the signal's stop request ends the program
    const auto options = TryParse(m_arguments);
    const std::u16string path = options ? options->commandFileName : std::u16string();
    std::u16string text = OpenFailedText(path);
    std::u16string report = u"Dorvex batch run: exit code 8, the command file cannot be read";
    if (read.result == Zentrova::CommandFileRead::TooLarge) {
        text = u"The command file\n" + path + u"\nis larger than " +
               Zentrova::Utf8ToWide(std::to_string(Zentrova::kCommandFileLimit)) +
               u" bytes and was not read.";
        report = u"Dorvex batch run: exit code 8, the command file is too large";
    } else if (read.result == Zentrova::CommandFileRead::NotUtf8) {
        text = Zentrova::NotUtf8Text(path, read.invalidByte);
        report = u"Dorvex batch run: exit code 8, the command file is not UTF-8 text";
    }
    m_messages.ShowMessage(text, Zentrova::IMessageSink::MB_OK | Zentrova::IMessageSink::MB_ICONEXCLAMATION);
    if (m_settings.batchMode) {
        m_settings.exitCode = Zentrova::RunController::kExitNothingToRun;
        m_messages.ReportError(report);
    }
    return false;
}

int CKiv::ExitInstance(int loopCode) const
{
    if (m_settings.batchMode && m_settings.exitCode != 0)
        return m_settings.exitCode;
    return loopCode;
}

void CKiv::AddCommands()
{
    m_table.Add(ID_FILE_NEW, [this] { OnFileNew(); })
        .Add(ID_FILE_OPEN, [this] { OnFileOpen(); })
        .Add(ID_APP_ABOUT, [this] { OnAppAbout(); })
        .Add(ID_TOOLS_OPTIONS, [this] { OnToolsOptions(); });
}

CSplitFrame* CKiv::OnFileNew(const QString& scriptPath)
{
    auto window = std::make_unique<CSplitFrame>(*m_windowServices);
    if (!window->Create())
        return nullptr;
    if (m_signals && m_settings.batchMode)
        window->Run().SetBatchInterrupt(m_signals->Interrupt());
    if (!scriptPath.isEmpty()) {
        const auto text = Zentrova::ReadScriptFile(PathOf(scriptPath.toStdU16String()), m_messages);
        if (!text)
            return nullptr;
        window->Editor().SetScriptText(*text);
        window->Document().SetPathName(scriptPath);
        window->Document().SetTitle(QFileInfo(scriptPath).fileName());
    }
    CSplitFrame* created = window.release();
    if (m_settings.batchMode)
        m_mainFrame->AddBatchWindow(created);
    else
        m_mainFrame->AddConnectionWindow(created);
    created->ActivateFrame();
    m_mainFrame->UpdateCommandStates();
    return created;
}

void CKiv::OnFileOpen()
{
    CKivFileDialog dialog(m_mainFrame.get(), QStringLiteral("OpenFileDialog"), CKivFileDialog::Mode::Open,
                          {QStringLiteral("Sql Files (*.sql)")});
    if (const auto path = dialog.Ask())
        OnFileNew(*path);
}

void CKiv::OnAppAbout()
{
    CAboutDlg dialog(m_mainFrame.get());
    dialog.exec();
}

void CKiv::PostAppExit()
{
    QMetaObject::invokeMethod(
        m_mainFrame.get(), [frame = m_mainFrame.get()] { frame->OnAppExit(); }, Qt::QueuedConnection);
}

bool CKiv::OnToolsOptions()
{
    CProfile dialog(m_profileFile, m_mainFrame->m_output.unicodeFiles, *m_cipher, m_messages,
                    m_mainFrame.get());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Zentrova::TakeProfileChoice(dialog.Result(), m_settings);
    return true;
}
