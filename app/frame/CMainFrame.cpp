/*
 * Builds the main window: an MDI area of connection windows, command bars, status panes and a
 * theme palette, with fonts, file format, theme and bar layout kept in CKivSettings. Command ids
 * from the bars go through Route: the active connection window's tables first, then the frame's,
 * then the application's. UpdateCommandStates asks that same route for each action's enabled and
 * checked state. The history combo, status bar and stored layout are built on demand by
 * CompleteWindow, which setVisible and the pane and combo accessors call first. Once set, a batch
 * window lives outside the MDI area but is the active connection window.
 */
#include "app/frame/CMainFrame.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "_COMMON/Util.h"
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CKivCustomizeDlg.h"
#include "app/frame/CKivIconOptions.h"
#include "app/frame/CLockKeyPanes.h"
#include "app/frame/CXkbLockKeyState.h"
#include "app/services/CKivImages.h"
#include "app/services/FatalEdge.h"
#include "app/window/CKivDoc.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSplitFrameCommands.h"
#include "app/workspace/CommandEnabling.h"
#include "app/workspace/IMessageSink.h"
#include "app/workspace/Resource.h"
#include "platform/ProgramDirectory.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QUrl>

#include <filesystem>

namespace {

const QString kCommandBarsLayout = QStringLiteral("KivCommandBars");
constexpr int kTheme2003 = 2;
constexpr int kTheme2005 = 4;
constexpr int kHelpType = 1;
constexpr unsigned kHelpTopic = 759;

QString Text(std::u16string_view text)
{
    return QString::fromStdU16String(std::u16string(text));
}

// The two looks as palettes: the 2003 look in light blues, the 2005 look in warm greys.
QPalette ThemePalette(int theme)
{
    QPalette palette;
    // Any theme other than 4 gets the light-blue look, the default 2 included.
    const bool look2003 = theme != kTheme2005;
    const QColor window = look2003 ? QColor(221, 233, 250) : QColor(236, 233, 216);
    const QColor button = look2003 ? QColor(196, 218, 250) : QColor(245, 244, 238);
    const QColor highlight = look2003 ? QColor(49, 106, 197) : QColor(51, 153, 255);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::Base, Qt::white);
    // Alternate rows are 4% lighter than the window colour.
    palette.setColor(QPalette::AlternateBase, window.lighter(104));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    return palette;
}

std::u16string ProgramDirectoryText()
{
    std::u16string directory = Zentrova::Utf8ToWideLenient(Zentrova::Platform::ProgramDirectory().string());
    // A trailing slash lets file names be appended directly: "/opt/x" becomes "/opt/x/", while an
    // empty directory stays empty.
    if (!directory.empty() && directory.back() != u'/')
        directory += u'/';
    return directory;
}

} // namespace

CMainFrame::CMainFrame(CKivSettings& settings, Zentrova::IMessageSink& messages)
    : m_settings(settings), m_messages(messages), m_mdiArea(new QMdiArea(this)),
      m_bars(new CKivCommandBars(*this)), m_icons(std::make_unique<CKivIconOptions>(*m_bars)),
      m_strTitle(Text(kProductTitle))
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowIcon(CKivImages::BitmapIcon(IDR_MAINFRAME));
    setCentralWidget(m_mdiArea);
    // At this point no connection window exists, so only the palette and the two theme actions
    // change.
    ApplyTheme(m_settings.ReadTheme());
    m_strProgramDirectory = ProgramDirectoryText();
    // The reader is held until the status bar exists; CreateLockPanes then moves it into the
    // panes.
    m_lockKeyState = CXkbLockKeyState::ForPlatform();
    LoadFileFormat();
    LoadSettings();

    AddCommands();
    connect(m_bars, &CKivCommandBars::Command, this, &CMainFrame::OnCommand);
    connect(m_bars, &CKivCommandBars::MenuAboutToShow, this, &CMainFrame::UpdateCommandStates);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    auto* next = new QAction(QStringLiteral("Next Window"), this);
    next->setObjectName(QStringLiteral("NextWindow"));
    // Added to the frame itself, so the shortcut works without any menu item.
    next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
    connect(next, &QAction::triggered, this, &CMainFrame::OnNextWindow);
    addAction(next);
    resize(1000, 700);
    UpdateCaption();
    // Returns at once here because the window is not yet complete; CompleteWindow does the real
    // update.
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // The connection windows go while the frame is still whole: the MDI area would otherwise
    // report their removal to a frame that is half destroyed.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        delete window;
    // The batch window is a separate top-level child and is not in the MDI list, so it is deleted
    // on its own.
    delete m_batchWindow;
}

void CMainFrame::setVisible(bool visible)
{
    // Showing the frame is what completes it; hiding it never undoes that.
    if (visible)
        CompleteWindow();
    QMainWindow::setVisible(visible);
}

void CMainFrame::CompleteWindow()
{
    if (m_bComplete)
        return;
    // Set before the work, so any call made while completing returns at once instead of building
    // twice.
    m_bComplete = true;
    m_bars->AddHistoryCombo();
    QComboBox* combo = m_bars->HistoryCombo();
    // The list shows the entries recorded so far from the start.
    m_historyView = std::make_unique<CHistoryComboView>(combo, m_history);
    m_history.SetView(m_historyView.get());
    connect(m_bars->WindowMenu(), &QMenu::aboutToShow, this, &CMainFrame::FillWindowMenu);
    connect(combo, &QComboBox::currentIndexChanged, this, &CMainFrame::UpdateCommandStates);
    CreateStatusBar();
    // The stored layout passes through the bars' RestoreLayout before restoreState, mirroring
    // SaveCommandBars, which wraps saveState in SaveLayout.
    restoreState(m_bars->RestoreLayout(m_settings.ReadLayout(kCommandBarsLayout)));
    UpdateStatusPanes();
    UpdateCommandStates();
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    // The bar and each pane are named by their numeric ids, so they can be found by name.
    bar->setObjectName(QString::number(ID_STATUS_BAR));
    const std::pair<int, QString> panes[] = {
        {ID_INDICATOR_CAPS, QStringLiteral("CAP")},  {ID_INDICATOR_NUM, QStringLiteral("NUM")},
        {ID_INDICATOR_SCRL, QStringLiteral("SCRL")}, {ID_INDICATOR_RUN_STATE, Text(kRunStateWaiting)},
        {ID_INDICATOR_ODBC, Text(kOdbcUnknown)},     {ID_INDICATOR_USER, Text(kUserUnknown)},
    };
    for (const auto& [id, text] : panes) {
        auto* label = new QLabel(text, bar);
        label->setObjectName(QString::number(id));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(label);
        m_panes.emplace(id, label);
    }
    // Runs after the loop, so the CAP, NUM and SCRL labels are in m_panes when CreateLockPanes
    // dereferences them.
    CreateLockPanes();
    QAction* toggle = m_bars->Action(ID_VIEW_STATUS_BAR);
    toggle->setChecked(true);
    // The bar starts visible, so the action starts checked; this connection does the showing and
    // hiding, which is why the command table's handler for it is empty.
    connect(toggle, &QAction::toggled, bar, &QStatusBar::setVisible);
}

QLabel* CMainFrame::StatusPane(int id)
{
    CompleteWindow();
    const auto found = m_panes.find(id);
    return found == m_panes.end() ? nullptr : found->second;
}

void CMainFrame::SetLockKeyState(std::unique_ptr<ILockKeyState> state)
{
    m_lockKeyState = std::move(state);
    // If the panes already exist they are rebuilt around the new reader; otherwise the reader
    // waits for CreateStatusBar.
    if (m_lockPanes)
        CreateLockPanes();
}

void CMainFrame::CreateLockPanes()
{
    // m_lockKeyState is moved out, so calling this again without SetLockKeyState gives panes with
    // no reader, which stay grey.
    m_lockPanes = std::make_unique<CLockKeyPanes>(*m_panes[ID_INDICATOR_CAPS], *m_panes[ID_INDICATOR_NUM],
                                                  *m_panes[ID_INDICATOR_SCRL], std::move(m_lockKeyState));
}

CKivCommandBars& CMainFrame::Bars()
{
    CompleteWindow();
    return *m_bars;
}

QComboBox* CMainFrame::HistoryCombo()
{
    CompleteWindow();
    return m_bars->HistoryCombo();
}

int CMainFrame::HistorySelection() const
{
    const QComboBox* combo = m_bars->HistoryCombo();
    // Unlike HistoryCombo, this does not complete the window: before completion there is no combo,
    // and the result is -1.
    return combo ? combo->currentIndex() : -1;
}

CSplitFrame* CMainFrame::ActiveConnectionWindow() const
{
    // Once set, a batch window takes precedence over whichever MDI window is active.
    if (m_batchWindow)
        return m_batchWindow;
    QMdiSubWindow* sub = m_mdiArea->activeSubWindow();
    return sub ? qobject_cast<CSplitFrame*>(sub->widget()) : nullptr;
}

std::vector<CSplitFrame*> CMainFrame::ConnectionWindows() const
{
    std::vector<CSplitFrame*> windows;
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList()) {
        if (auto* window = qobject_cast<CSplitFrame*>(sub->widget()))
            windows.push_back(window);
    }
    if (m_batchWindow)
        windows.push_back(m_batchWindow);
    return windows;
}

void CMainFrame::AddConnectionWindow(CSplitFrame* window)
{
    QMdiSubWindow* sub = m_mdiArea->addSubWindow(window);
    sub->setWindowIcon(window->windowIcon());
    connect(sub, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::UpdateCaption);
    // Maximizing emits windowStateChanged, so the caption is already updated through the
    // connection above.
    sub->showMaximized();
    m_mdiArea->setActiveSubWindow(sub);
}

void CMainFrame::AddBatchWindow(CSplitFrame* window)
{
    // A window of its own, owned by the frame: never shown with it.
    window->setParent(this, Qt::Window);
    m_batchWindow = window;
    // No MDI activation signal comes for this window, so it is activated by hand.
    OnWindowActivated(window);
}

void CMainFrame::SetConnectionText(const QString& text)
{
    // A connection without a user starts its text with a blank.
    m_strTitle = text.trimmed();
    UpdateCaption();
}

QString CMainFrame::StatusPaneText(int id)
{
    CompleteWindow();
    const auto found = m_panes.find(id);
    return found == m_panes.end() ? QString() : found->second->text();
}

void CMainFrame::RecordHistory(const std::u16string& statement)
{
    m_history.Record(statement);
}

void CMainFrame::LoadSettings()
{
    m_editorFont = m_settings.ReadFont(CKivSettings::Font::Editor);
    m_outputFont = m_settings.ReadFont(CKivSettings::Font::Output);
    m_treeFont = m_settings.ReadFont(CKivSettings::Font::Tree);
    m_bTableToolbar = m_settings.ReadTableToolbar();
}

void CMainFrame::SaveSettings()
{
    // WriteFormat returns false when the file cannot be written, and the user is told in a box.
    if (!m_settings.WriteFormat(m_editorFont, m_outputFont, m_treeFont, m_bTableToolbar))
        m_messages.ShowMessage(u"Cannot write to registry (CURRENT_USER) to save settings",
                               Zentrova::IMessageSink::MB_OK);
}

void CMainFrame::LoadFileFormat()
{
    m_output.unicodeFiles = m_settings.ReadUnicodeFiles();
}

void CMainFrame::SaveFileFormat()
{
    if (!m_settings.WriteUnicodeFiles(m_output.unicodeFiles))
        m_messages.ShowMessage(u"Cannot gain write access to registry (CURRENT_USER) to save settings",
                               Zentrova::IMessageSink::MB_OK);
}

void CMainFrame::SaveTheme()
{
    m_settings.WriteTheme(m_nTheme);
}

void CMainFrame::ApplyTheme(int theme)
{
    m_nTheme = theme;
    QApplication::setPalette(ThemePalette(theme));
    // The match is exact: theme 2 checks the 2003 item and 4 checks the 2005 item.
    m_bars->Action(ID_THEME_2003)->setChecked(theme == kTheme2003);
    m_bars->Action(ID_THEME_2005)->setChecked(theme == kTheme2005);
    // Open connection windows follow the new theme.
    for (CSplitFrame* window : ConnectionWindows())
        window->ApplyTheme(theme);
}

void CMainFrame::AddCommands()
{
    using Context = Zentrova::CommandContext;
    using Zentrova::CommandRules::CheckedIf;
    using Zentrova::CommandRules::EnabledIf;
    // Each Add returns the table so the calls chain. The optional second lambda turns the
    // CommandContext built in UpdateCommandStates into the action's enabled or checked state.
    m_table.Add(ID_APP_EXIT, [this] { OnAppExit(); })
        .Add(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); })
        .Add(ID_CUSTOMIZE, [this] { OnCustomize(); })
        .Add(ID_HELP_TOPICS, [this] { OnHelpTopics(); })
        // The action's toggled signal shows or hides the bar.
        .Add(ID_VIEW_STATUS_BAR, [] {})
        .Add(
            ID_THEME_2003, [this] { OnTheme(kTheme2003); },
            [](const Context& context) { return CheckedIf(context.theme2003); })
        .Add(
            ID_THEME_2005, [this] { OnTheme(kTheme2005); },
            [](const Context& context) { return CheckedIf(context.theme2005); })
        .Add(
            ID_BRIGHT_ICONS, [this] { m_icons->SetFadedIcons(!m_icons->FadedIcons()); },
            [](const Context& context) { return CheckedIf(context.brightIcons); })
        .Add(
            ID_LARGE_ICONS, [this] { m_icons->SetLargeIcons(!m_icons->LargeIcons()); },
            [](const Context& context) { return CheckedIf(context.largeIcons); })
        .Add(
            ID_WINDOW_CASCADE, [this] { m_mdiArea->cascadeSubWindows(); },
            [](const Context& context) { return EnabledIf(context.windowsOpen); })
        .Add(
            {ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE}, [this] { m_mdiArea->tileSubWindows(); },
            [](const Context& context) { return EnabledIf(context.windowsOpen); });
}

void CMainFrame::OnTheme(int theme)
{
    const bool changed = theme != m_nTheme;
    // Applied again when unchanged, so the clicked item keeps its check mark.
    ApplyTheme(theme);
    // Saved only on a real change, so picking the current theme again does not write the file.
    if (changed)
        SaveTheme();
}

Zentrova::CommandRoute CMainFrame::Route() const
{
    Zentrova::CommandRoute route;
    if (const CSplitFrame* window = ActiveConnectionWindow()) {
        // The window's tables go first, ahead of the frame's and the application's.
        for (const Zentrova::CommandTable* table : window->CommandTables())
            route.Append(*table);
    }
    route.Append(m_table);
    if (m_applicationCommands)
        route.Append(*m_applicationCommands);
    return route;
}

bool CMainFrame::OnCommand(int id)
{
    bool handled = false;
    // handled is set only when Route().Run returns inside the guarded call; otherwise the initial
    // false is returned.
    RunGuarded([&] {
        handled = Route().Run(id);
        // A command may change what is enabled or checked, so states are refreshed after each one.
        UpdateCommandStates();
    });
    return handled;
}

void CMainFrame::OnHelpTopics()
{
    try {
        const std::u16string url = Zentrova::Util::GetHelpUrl(m_strProgramDirectory, kHelpType, kHelpTopic);
        QDesktopServices::openUrl(QUrl(QString::fromStdU16String(url)));
    } catch (const std::filesystem::filesystem_error& error) {
        m_messages.ShowMessage(u"The help files are not installed.\nThey were looked for in\n" +
                                   Zentrova::Utf8ToWideLenient(error.path1().string()),
                               Zentrova::IMessageSink::MB_OK | Zentrova::IMessageSink::MB_ICONEXCLAMATION);
    } catch (const std::exception& error) {
        m_messages.ShowMessage(Zentrova::Utf8ToWideLenient(error.what()),
                               Zentrova::IMessageSink::MB_OK | Zentrova::IMessageSink::MB_ICONEXCLAMATION);
    }
}

void CMainFrame::OnCustomize()
{
    // The dialog edits a copy; each Changed applies that copy to the bars, so they update while
    // the dialog is open.
    CKivCustomizeDlg dialog(m_bars->Customization(), this);
    connect(&dialog, &CKivCustomizeDlg::Changed, this, [this, &dialog] {
        m_bars->ApplyCustomization(dialog.Customization());
        UpdateCommandStates();
    });
    dialog.exec();
    // Saved after the dialog closes, however it was closed.
    SaveCommandBars();
}

void CMainFrame::SaveCommandBars()
{
    m_settings.WriteLayout(kCommandBarsLayout, m_bars->SaveLayout(saveState()));
}

void CMainFrame::OnFilePrintSetup()
{
    QPageSetupDialog dialog(&Printer(), this);
    dialog.exec();
}

QPrinter& CMainFrame::Printer()
{
    // Created on first use rather than at startup.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void CMainFrame::OnAppExit()
{
    // close() runs closeEvent, which asks every connection window first.
    close();
}

void CMainFrame::UpdateCommandStates()
{
    // Nothing shows the actions before the window is completed, which brings them up to date.
    if (!m_bComplete)
        return;
    const CSplitFrame* window = ActiveConnectionWindow();
    Zentrova::CommandContext context;
    if (window)
        window->Commands().FillContext(context);
    context.windowsOpen = !m_mdiArea->subWindowList().isEmpty();
    context.theme2003 = m_nTheme == kTheme2003;
    // Any theme other than 2 counts as the 2005 look here.
    context.theme2005 = !context.theme2003;
    // Bright means not faded, the opposite of CKivIconOptions' flag.
    context.brightIcons = !m_icons->FadedIcons();
    context.largeIcons = m_icons->LargeIcons();
    const Zentrova::CommandRoute route = Route();
    for (const auto& [id, action] : m_bars->Actions()) {
        const Zentrova::CommandUi ui = route.Update(id, context);
        action->setEnabled(ui.enabled);
        // Only actions whose rule gives a checked value are made checkable; the others keep their
        // current checkable state.
        if (ui.checked) {
            action->setCheckable(true);
            action->setChecked(*ui.checked);
        }
    }
}

void CMainFrame::SetApplicationCommands(const Zentrova::CommandTable& table)
{
    // Only a pointer is kept, so the table must stay alive while the frame uses it.
    m_applicationCommands = &table;
    UpdateCommandStates();
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* sub)
{
    // The last window gone, the caption is the product's again.
    if (!sub && m_mdiArea->subWindowList().isEmpty() && !m_batchWindow)
        m_strTitle = Text(kProductTitle);
    // A null sub-window or a widget that is not a CSplitFrame becomes null, which clears the
    // active document and resets the panes.
    OnWindowActivated(sub ? qobject_cast<CSplitFrame*>(sub->widget()) : nullptr);
}

void CMainFrame::OnNextWindow()
{
    m_mdiArea->activateNextSubWindow();
}

void CMainFrame::FillWindowMenu()
{
    QMenu* menu = m_bars->WindowMenu();
    // The previous opening's items, the separator included, are deleted first so the list never
    // doubles.
    for (QAction* action : m_windowItems)
        delete action;
    m_windowItems.clear();
    const QList<QMdiSubWindow*> subs = m_mdiArea->subWindowList();
    if (subs.isEmpty())
        return;
    m_windowItems.push_back(menu->addSeparator());
    const QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    // When no window is active, for example while the area lacks focus, the current sub-window
    // gets the check instead.
    if (!active)
        active = m_mdiArea->currentSubWindow();
    int number = 0;
    for (QMdiSubWindow* sub : subs) {
        ++number;
        const QString title = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        // Only numbers 1 to 9 get an & mnemonic: "&3 Query" becomes Alt+3, while window ten is "10
        // Query".
        const QString text = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                         : QStringLiteral("%1 %2").arg(number).arg(title);
        QAction* item = menu->addAction(text);
        item->setCheckable(true);
        item->setChecked(sub == active);
        // QPointer makes an item that is triggered after its window closed do nothing.
        connect(item, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                m_mdiArea->setActiveSubWindow(sub);
        });
        m_windowItems.push_back(item);
    }
}

void CMainFrame::OnWindowActivated(CSplitFrame* window)
{
    // The old document is disconnected so its changes no longer touch the panes, caption or
    // command states.
    if (m_activeDoc)
        disconnect(m_activeDoc, nullptr, this, nullptr);
    m_activeDoc = nullptr;
    if (window) {
        m_activeDoc = &window->Document();
        connect(m_activeDoc, &CKivDoc::Changed, this, &CMainFrame::UpdateStatusPanes);
        connect(m_activeDoc, &CKivDoc::Changed, this, &CMainFrame::UpdateCaption);
        // The run state greys commands: queued, so that a run that clears its busy flag
        // has ended when they are updated.
        connect(m_activeDoc, &CKivDoc::Changed, this, &CMainFrame::UpdateCommandStates, Qt::QueuedConnection);
        window->ActivateFrame();
    }
    UpdateStatusPanes();
    UpdateCaption();
    UpdateCommandStates();
}

void CMainFrame::UpdateStatusPanes()
{
    // The map is empty before the status bar exists, and the lookups below would create null
    // entries.
    if (m_panes.empty())
        return;
    if (!m_activeDoc) {
        // No connection window: the panes of a fresh start, not the last window's.
        m_panes[ID_INDICATOR_RUN_STATE]->setText(Text(kRunStateWaiting));
        m_panes[ID_INDICATOR_USER]->setText(Text(kUserUnknown));
        m_panes[ID_INDICATOR_ODBC]->setText(Text(kOdbcUnknown));
        return;
    }
    m_panes[ID_INDICATOR_RUN_STATE]->setText(m_activeDoc->RunStateText());
    m_panes[ID_INDICATOR_USER]->setText(m_activeDoc->UserPaneText());
    m_panes[ID_INDICATOR_ODBC]->setText(m_activeDoc->OdbcPaneText());
}

void CMainFrame::UpdateCaption()
{
    // A maximized connection window adds " - [" + its title + "]" to the frame's title itself.
    const QMdiSubWindow* sub = m_mdiArea->activeSubWindow();
    // With title "Conn" and document "Query1", a window that is not maximized gives "Conn -
    // Query1"; a maximized one gives "Conn", to which the MDI area adds its own part.
    if (m_activeDoc && !(sub && sub->isMaximized()))
        setWindowTitle(m_strTitle + QStringLiteral(" - ") + m_activeDoc->Title());
    else
        setWindowTitle(m_strTitle);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Every window is asked before any closes: Cancel at one question keeps them all.
    std::vector<QPointer<QMdiSubWindow>> subs;
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList()) {
        auto* window = qobject_cast<CSplitFrame*>(sub->widget());
        if (window && !window->QueryClose()) {
            event->ignore();
            return;
        }
        // Kept as QPointer so that a window destroyed while another one closes is skipped.
        subs.emplace_back(sub);
    }
    for (const QPointer<QMdiSubWindow>& sub : subs) {
        if (!sub)
            continue;
        if (auto* window = qobject_cast<CSplitFrame*>(sub->widget()))
            window->SkipCloseQuestion();
        sub->close();
    }
    // A batch window never refuses.
    if (m_batchWindow)
        m_batchWindow->close();
    // If any sub-window is still open, the frame stays open too.
    if (!m_mdiArea->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    // A frame never shown (a batch run's) leaves the stored layout as the user left it.
    if (isVisible())
        SaveCommandBars();
    event->accept();
    // Emitted only once the close has been accepted.
    emit Closed();
}
