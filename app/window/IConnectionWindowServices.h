#pragma once

#include "app/services/CKivFonts.h"
#include "app/shell/ConnectionSettings.h"
#include "app/shell/MainFrameOutputSettings.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

class QPrinter;
class QWidget;

namespace Zentrova {
class BatchRunPolicy;
class IMessageSink;
class StatementHistory;
} // namespace Zentrova

// What a connection window uses of the program, handed to it when it is built: the
// application's connection settings, messages, Options dialog and exit, and the main frame's
// shared settings, caption and history. A window needs neither the application object nor
// the main frame itself.
class IConnectionWindowServices
{
public:
    enum class Font
    {
        Editor,
        Output,
        Tree,
    };

    virtual ~IConnectionWindowServices() = default;

    // The settings every new window copies (again after "Options..."), and the profiles'
    // data sources, users and passwords for the logon dialog.
    virtual Zentrova::ConnectionSettings& Settings() = 0;
    virtual const Zentrova::ProfileDirectory& Directory() const = 0;
    // What a batch run does at its ends (the log, the exit code); the run road follows it.
    virtual std::shared_ptr<Zentrova::BatchRunPolicy> BatchPolicy() = 0;
    // The program's message boxes (batch mode: stderr and the log).
    virtual Zentrova::IMessageSink& Messages() = 0;
    // A line on stderr.
    virtual void ReportError(const std::u16string& text) = 0;
    // "Options...": the connection profile dialog; true when it ended with OK.
    virtual bool RunOptionsDialog() = 0;
    // Posts the program's exit (57665).
    virtual void PostAppExit() = 0;

    // The command line's output settings and the file format; SaveFileFormat stores the latter.
    virtual Zentrova::MainFrameOutputSettings& OutputSettings() = 0;
    virtual void SaveFileFormat() = 0;
    // The fonts of the editor, the output list and the table tree, and the table browser's
    // toolbar switch; SaveFormatSettings stores them.
    virtual FontSetting& FontOf(Font font) = 0;
    virtual bool TableToolbarVisible() const = 0;
    virtual void SetTableToolbarVisible(bool visible) = 0;
    virtual void SaveFormatSettings() = 0;
    // The theme number (2: the 2003 look).
    virtual int Theme() const = 0;
    // The stored layout of the window's panes.
    virtual QByteArray ReadLayout(const QString& name) const = 0;
    virtual void WriteLayout(const QString& name, const QByteArray& state) = 0;

    // The active window's caption, shown in the main frame's title.
    virtual void SetConnectionText(const QString& text) = 0;
    // The statement history and whether it has a current selection.
    virtual void RecordHistory(const std::u16string& statement) = 0;
    virtual bool HistorySelected() const = 0;
    // The application's statement history, the "History" combo's selection (-1: none) and
    // the program directory, where the history file "vyr.hst" lives.
    virtual Zentrova::StatementHistory& History() = 0;
    virtual int HistorySelection() const = 0;
    virtual void SelectHistory(int index) = 0;
    virtual std::u16string ProgramDirectory() const = 0;
    // The owner of the window's top-level dialogs (logon, running).
    virtual QWidget* DialogOwner() = 0;
    // The printer that Print and Print Preview use, with the page set up by "Print Setup...".
    virtual QPrinter& Printer() = 0;
};
