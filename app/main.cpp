#include "app/frame/CKiv.h"
#include "app/frame/CKivApplication.h"
#include "app/services/CFatalErrorBox.h"
#include "app/shell/CommandLineOptions.h"
#include "platform/TextLocale.h"

#include <QApplication>

#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], CFatalErrorBox::kShowOption) == 0)
        return CFatalErrorBox::RunBoxProcess(argc, argv);

    // QApplication takes some options out of argv: the program's own are copied first. The
    // password leaves the process list at once.
    auto arguments = Zentrova::CommandLineArguments(argc, argv);
    Zentrova::HidePasswordArguments(argc, argv);
    if (const auto exitCode = CKiv::PreparePlatform(arguments))
        return *exitCode;
    CKivApplication application(argc, argv);
    // After the application, which sets the locale from the environment as it stands.
    Zentrova::Platform::UseEnvironmentLocaleWithUtf8Text();
    QApplication::setOrganizationName(QStringLiteral("Zentrova"));
    QApplication::setApplicationName(QStringLiteral("Kiv"));

    CKiv app(std::move(arguments));
    if (!app.InitInstance())
        return 1;
    return app.ExitInstance(QApplication::exec());
}
