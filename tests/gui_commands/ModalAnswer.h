#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

namespace Dorvex::Test {

// Acts on the next modal widget of type T once it shows: the act runs from the event loop
// that the modal widget's exec() runs. Keep the object alive until then.
template <typename T> class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(T&)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!widget || !widget->isVisible())
                return;
            m_timer.stop();
            ++m_count;
            m_act(*widget);
        });
        m_timer.start();
    }

    // How many times it acted (0 or 1).
    int Count() const noexcept { return m_count; }

private:
    std::function<void(T&)> m_act;
    QTimer m_timer;
    int m_count = 0;
};

// An answer for a file dialog: types the path into its name field, as a user would (the
// dialog's own checks run on accept), or cancels the dialog when the path is empty.
inline std::function<void(QFileDialog&)> TypePathOrCancel(const std::filesystem::path& path)
{
    return [path](QFileDialog& dialog) {
        if (path.empty()) {
            dialog.reject();
            return;
        }
        dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QString::fromStdString(path.string()));
        static_cast<QDialog&>(dialog).accept();
    };
}

} // namespace Dorvex::Test
