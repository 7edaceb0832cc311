/*
 * Shows the client library's fatal-error text in a stop box drawn by a fresh copy of this
 * executable. The failing process spawns itself with kShowOption, writes the text as UTF-8 into
 * the child's standard input and blocks until the child exits. RunBoxProcess is the child's side;
 * CanShowBox decides, before Install, whether the handler shows anything.
 */
#include "app/services/CFatalErrorBox.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/ZnOdbcDispatcher.h"
#include "app/services/CKivImages.h"
#include "app/workspace/Resource.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool CFatalErrorBox::CanShowBox(bool batchMode)
{
    if (batchMode)
        return false;
    const QString platform = QGuiApplication::platformName();
    // The offscreen and minimal platforms have no display to show a box on.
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
        // Text that cannot be converted is replaced by a fixed message, so a box still appears.
        narrow = "An internal error has occurred and this application will exit.";
    }
    // The text goes through a pipe, not the command line, which other users can read.
    int pipeEnds[2];
    // With O_CLOEXEC neither end survives into the child except through the dup2 onto stdin, so
    // the child sees end of file once this process closes its write end.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    // On Linux this path names the running executable itself.
    char program[] = "/proc/self/exe";
    std::string option = kShowOption;
    char* argv[] = {program, option.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    if (spawned != 0) {
        close(pipeEnds[1]);
        return false;
    }
    const char* data = narrow.data();
    std::size_t left = narrow.size();
    // Keeps writing after partial writes and retries on EINTR; any other failure stops writing and
    // the child shows whatever arrived.
    while (left > 0) {
        const ssize_t written = write(pipeEnds[1], data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    close(pipeEnds[1]);
    int status = 0;
    // Waiting on the child makes the handler return only after the box is closed, even when the
    // write stopped early.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

int CFatalErrorBox::RunBoxProcess(int argc, char** argv)
{
    QApplication application(argc, argv);
    QFile input;
    QString text;
    if (input.open(stdin, QIODevice::ReadOnly))
        text = QString::fromUtf8(input.readAll());
    QMessageBox box(QMessageBox::Critical, QString::fromStdU16String(std::u16string(kProductTitle)), text,
                    QMessageBox::Ok);
    box.setWindowIcon(CKivImages::BitmapIcon(IDR_MAINFRAME));
    box.exec();
    return 0;
}
