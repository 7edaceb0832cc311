// Loads a large history file into the main frame's "History" combo box and opens its list,
// and opens the list again with one very long statement at its top; prints the times. The
// list opens under the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
//   ninja -C build history_bench && build/tests/bench/history_bench [entries]
#include "app/frame/CKivSettings.h"
#include "app/frame/CMainFrame.h"
#include "app/workspace/HistoryCommands.h"
#include "tests/support/TempDir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace Zentrova;

namespace {

// A host whose messages print "message" to stderr and answer IDOK, that has no selection or file,
// and that runs nothing.
class BenchHost : public IHistoryHost
{
public:
    int ShowMessage(const std::u16string&, unsigned) override
    {
        std::fprintf(stderr, "message\n");
        return IDOK;
    }
    int SelectedHistoryIndex() override { return -1; }
    void SelectHistoryIndex(int) override {}
    // Any request for the clipboard ends the process.
    IDesktopClipboard& HistoryClipboard() override { std::abort(); }
    void RunHistoryText(const std::u16string&) override {}
    std::optional<std::filesystem::path> AskHistoryFile(FileDialog) override { return {}; }
    bool UnicodeFiles() override { return false; }
    std::filesystem::path HistoryFilePath() override { return {}; }
};

// A narrow history file of that many entries, one in four of three lines, about 85 bytes each.
std::filesystem::path WriteHistory(const std::filesystem::path& directory, long entries)
{
    const auto path = directory / "vyr.hst";
    std::ofstream out(path, std::ios::binary);
    for (long i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        // Every fourth entry (i = 0, 4, 8 …) spans three lines joined by "\r\r\n"; for 300,000
        // entries that makes 75,000 multi-line statements.
        if (i % 4 == 0)
            out << "select id, name, amount\r\r\n  from orders\r\r\n where id = " << n << ";\r\n";
        else
            out << "select name, note, amount from customers where id = " << n << " order by name;\r\n";
    }
    return path;
}

// Counts from showPopup until the view is visible plus one more pass of events, so the first paint
// is included. Hiding and draining afterwards means each call starts with the list closed.
double OpenListSeconds(QComboBox& combo)
{
    QElapsedTimer timer;
    timer.start();
    combo.showPopup();
    while (!combo.view()->isVisible())
        QApplication::processEvents();
    QApplication::processEvents();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    combo.hidePopup();
    QApplication::processEvents();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform must be set before QApplication is built, which reads it.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // std::atol gives 0 for a non-numeric argument, which writes an empty history.
    const long entries = argc > 1 ? std::atol(argv[1]) : 300000;
    // XDG_CONFIG_HOME points into the temporary directory before the application starts, so the
    // program's settings land there.
    Dorvex::Test::TempDir config("dorvex-history-bench");
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    QApplication app(argc, argv);
    CKivSettings settings(config / "Kiv.ini");
    BenchHost host;
    CMainFrame frame(settings, host);
    frame.resize(1200, 800);
    frame.show();
    // The frame is shown and its events handled before any timing starts.
    QApplication::processEvents();
    QComboBox& combo = *frame.HistoryCombo();

    const auto file = WriteHistory(config.Path(), entries);
    HistoryCommands commands(frame.History(), host);
    QElapsedTimer timer;
    timer.start();
    // The time includes one pass of events, so updates queued by the load are counted.
    commands.LoadFrom(file);
    QApplication::processEvents();
    const double load = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("load %ld entries (%.1f MB): %.3f s, %d in the list\n", entries,
                static_cast<double>(std::filesystem::file_size(file)) / 1e6, load, combo.count());
    std::printf("open the list: %.3f s\n", OpenListSeconds(combo));

    // Inserts at index 0 a statement holding 5,000,000 'v' characters.
    frame.History().Insert(0, u"select '" + std::u16string(5000000, u'v') + u"';");
    QApplication::processEvents();
    std::printf("open the list with a 5 MB statement on top: %.3f s\n", OpenListSeconds(combo));
    combo.setCurrentIndex(0);
    QApplication::processEvents();
    std::printf("open it with that statement chosen: %.3f s\n", OpenListSeconds(combo));
    // Called before return, so before the frame and the other locals are destroyed.
    frame.History().SetView(nullptr);
    return 0;
}
