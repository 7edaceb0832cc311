/*
 * Shows a fatal error's text in a message box run by a second copy of the program. Install hooks
 * the dispatcher's fatal-error handler, which starts /proc/self/exe with kShowOption and the text
 * when a box may be shown, then waits for it. RunBoxProcess is the child's side and reads the text
 * from its third argument.
 */
#include "app/CFatalErrorBox.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/ZnOdbcDispatcher.h"
#include "app/Resource.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

bool CFatalErrorBox::CanShowBox(bool batchMode)
{
    if (batchMode)
        return false;
    // Offscreen and minimal platforms show nothing on screen, and an empty platform name is
    // refused too, so in each of these cases no box is offered.
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

void CFatalErrorBox::Install(Zentrova::ZnOdbcDispatcher& dispatcher, bool showBox)
{
    dispatcher.SetFatalErrorHandler([showBox](const std::u16string& text) {
        if (showBox)
            ShowInSecondProcess(text);
    });
}

bool CFatalErrorBox::ShowInSecondProcess(const std::u16string& text)
{
    std::string narrow;
    try {
        narrow = Zentrova::WideToUtf8(text);
    } catch (const std::range_error&) {
        // A text that cannot be converted to UTF-8 is replaced by this fixed line, so the child
        // always has something to show.
        narrow = "An internal error has occurred and this application will exit.";
    }
    char program[] = "/proc/self/exe";
    std::string option = kShowOption;
    // The text goes in argv[2], where RunBoxProcess reads it, and the list ends with nullptr as
    // posix_spawn requires.
    char* argv[] = {program, option.data(), narrow.data(), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    // Blocks until the box is closed, and a wait broken by a signal is retried. True is returned
    // once the spawn succeeded, whatever the wait gives.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

int CFatalErrorBox::RunBoxProcess(int argc, char** argv)
{
    QApplication application(argc, argv);
    // With fewer than three arguments the box shows an empty text.
    const QString text = argc > 2 ? QString::fromUtf8(argv[2]) : QString();
    QMessageBox box(QMessageBox::Critical, QString::fromStdU16String(std::u16string(kApplicationTitle)), text,
                    QMessageBox::Ok);
    box.exec();
    return 0;
}
