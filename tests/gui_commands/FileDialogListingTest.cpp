// The program's file dialogs list a folder without opening the files in it: a file whose
// open blocks (a FIFO without a writer, /proc/kmsg) must not hold the window.
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CMainFrame.h"
#include "app/window/CSplitFrame.h"
#include "app/workspace/Resource.h"
#include "tests/gui/KivFixture.h"
#include "tests/gui_commands/ModalAnswer.h"

#include <QAction>
#include <QFileDialog>
#include <QFileSystemModel>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Dorvex::Test;

namespace {

// The names of the files in a folder that anything opened while it watched.
class OpenWatch
{
public:
    explicit OpenWatch(const std::filesystem::path& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN);
    }
    ~OpenWatch() { ::close(m_fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool Watching() const { return m_fd >= 0; }

    std::vector<std::string> OpenedNames()
    {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t size; (size = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0) // the folder itself has no name
                    names.emplace_back(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int m_fd;
};

class FileDialogListing : public KivFixture
{
protected:
    TempDir m_files{"dorvex-gui-listing"};
};

} // namespace

TEST_F(FileDialogListing, ListingAFolderOpensNoneOfItsFiles)
{
    const auto folder = m_files / "listed";
    std::filesystem::create_directory(folder);
    // Names that do not tell the type, which Qt's own provider then reads.
    WriteBytes(folder / "notes", "select 1;\n");
    WriteBytes(folder / "kmsg", "");
    WriteBytes(folder / "script.sql", "select 2;\n");
    const auto fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    Open();
    const struct
    {
        const char* name;
        int command;
    } cases[] = {
        {"Open", ID_FILE_OPEN},
        {"Load Sql Script", ID_LOAD_SQL_SCRIPT},
        {"Save Sql As", ID_FILE_SAVE_AS},
        {"Out -> File + List", ID_OUT_FILE_LIST},
        {"Save History As", ID_SAVE_HISTORY_AS},
        {"Load History From", ID_LOAD_HISTORY_FROM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWatch watch(folder);
        ASSERT_TRUE(watch.Watching());
        bool listed = false;
        ModalAnswer<QFileDialog> answer([&](QFileDialog& dialog) {
            auto* model = dialog.findChild<QFileSystemModel*>();
            if (!model) {
                ADD_FAILURE() << "not Qt's widget dialog";
                dialog.reject();
                return;
            }
            // As a user typing "*": every file shows, with its type.
            dialog.setNameFilter(QStringLiteral("All Files (*)"));
            const QString path = QString::fromStdString(folder.string());
            dialog.setDirectory(path);
            listed = WaitUntil([&] {
                for (const char* name : {"notes", "kmsg", "script.sql"}) {
                    if (model->index(path + '/' + name, 2).data().toString().isEmpty())
                        return false;
                }
                return true;
            });
            dialog.reject();
        });
        m_app->MainFrame().Bars().Action(c.command)->trigger();
        EXPECT_EQ(answer.Count(), 1);
        EXPECT_TRUE(listed) << "the list shows each file with its type";
        EXPECT_EQ(watch.OpenedNames(), std::vector<std::string>{});
        // Nobody waits at the FIFO's other end.
        EXPECT_EQ(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC), -1);
        EXPECT_EQ(errno, ENXIO);
    }
}
