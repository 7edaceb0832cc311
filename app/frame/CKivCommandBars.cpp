/*
 * Builds the main frame's command actions, bars and menus, and saves and restores their layout.
 * The constructor creates one QAction per command resource. It takes each action's shortcut from
 * the text after the tab in its menu text, then from the accelerator table, and attaches each
 * action to the frame, so keys work before any bar exists. CreateBars builds the toolbars before
 * the menu bar, because the menu bar's toolbar entries use the bars' toggle actions. It then fills
 * the toolbars, which needs the menu bar's popups. Every refill follows m_customization, and its
 * options drive icon size, tooltip text and the eventFilter that suppresses tooltips.
 */
#include "app/frame/CKivCommandBars.h"

#include "app/frame/CPopupEscapeGuard.h"
#include "app/services/CKivImages.h"
#include "app/workspace/Resource.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDataStream>
#include <QEvent>
#include <QIODevice>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Leads a stored layout that holds a customization besides the window state.
constexpr quint32 kLayoutMagic = 0x4b494243; // "KIBC"
// RestoreLayout turns a layout with any other version into an empty window state.
constexpr quint32 kLayoutVersion = 1;
constexpr QSize kSmallIcons(16, 16);
// Customization also reads the large-icons option back by comparing the Standard bar's icon size
// with this value.
constexpr QSize kLargeIcons(28, 24);

// Uses an explicit length because a string_view need not end in a null.
QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CKivCommandBars::CKivCommandBars(QMainWindow& frame) : QObject(&frame), m_frame(frame)
{
    CreateActions();
    // Esc is the Run key of the whole window; an open pop-up keeps it.
    QCoreApplication::instance()->installEventFilter(new CPopupEscapeGuard(this));
}

QToolBar* CKivCommandBars::StandardBar()
{
    CreateBars();
    return m_standard;
}

QToolBar* CKivCommandBars::HistoryBar()
{
    CreateBars();
    return m_history;
}

// m_standard is set by CreateToolBars, so it marks that the bars are built and makes later calls
// do nothing.
void CKivCommandBars::CreateBars()
{
    if (m_standard)
        return;
    CreateToolBars();
    CreateMenuBar();
    FillToolBars();
}

QAction* CKivCommandBars::Action(int id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

// The prompt splits at its first newline: "Open a file\nOpen" gives the status tip "Open a file"
// and the tooltip "Open", which m_tips keeps for ApplyTips. Without a newline, the whole prompt is
// the status tip. A command without a resource is labelled with its number.
QAction* CKivCommandBars::AddAction(int id)
{
    const CommandResource* resource = FindCommandResource(id);
    auto* action = new QAction(resource ? Text(resource->text) : QString::number(id), &m_frame);
    action->setObjectName(QStringLiteral("ID_%1").arg(id));
    if (resource && !resource->prompt.empty()) {
        const QString prompt = Text(resource->prompt);
        const qsizetype newline = prompt.indexOf(u'\n');
        action->setStatusTip(newline < 0 ? prompt : prompt.left(newline));
        if (newline >= 0) {
            action->setToolTip(prompt.mid(newline + 1));
            m_tips.emplace(id, prompt.mid(newline + 1));
        }
    }
    action->setIcon(CKivImages::CommandIcon(id));
    action->setIconVisibleInMenu(false);
    connect(action, &QAction::triggered, this, [this, id] { emit Command(id); });
    // Added to the frame itself, so its shortcut fires window-wide even while no menu or toolbar
    // shows it.
    m_frame.addAction(action);
    m_actions.emplace(id, action);
    return action;
}

void CKivCommandBars::CreateActions()
{
    for (const auto& command : kCommandResources)
        AddAction(command.id);
    AddAction(ID_RERUN_LAST_STATEMENT);
    // Every key a menu item shows after its tab is bound to the item's command, but Del: it is
    // the editor's own key, and bound window-wide it would erase the editor's selection while
    // the output list or the tree has the focus.
    for (const auto& command : kCommandResources) {
        // "&Open...\tCtrl+O" gives the shortcut "Ctrl+O". Every resource's action exists from the
        // loop above, so Action is not null here.
        const std::size_t tab = command.text.find('\t');
        if (tab != std::string_view::npos && command.id != ID_EDIT_CLEAR)
            Action(command.id)->setShortcut(QKeySequence(Text(command.text.substr(tab + 1))));
    }
    // Runs after the menu-text keys, so an accelerator replaces the key of the same command; ids
    // without an action are skipped.
    for (const auto& accelerator : kAccelerators) {
        if (QAction* action = Action(accelerator.id))
            action->setShortcut(QKeySequence(Text(accelerator.key)));
    }
    for (int id : {ID_VIEW_STATUS_BAR, ID_THEME_2003, ID_THEME_2005})
        Action(id)->setCheckable(true);
    // Runs last because a tooltip may show the shortcut just set.
    ApplyTips();
}

void CKivCommandBars::CreateToolBars()
{
    m_standard = m_frame.addToolBar(QStringLiteral("Standard"));
    m_standard->setObjectName(QStringLiteral("Standard"));
    m_history = m_frame.addToolBar(QStringLiteral("History Bar"));
    m_history->setObjectName(QStringLiteral("History Bar"));
    for (QToolBar* bar : {m_standard, m_history}) {
        bar->setIconSize(kSmallIcons);
        // Lets eventFilter see and suppress tooltip requests to the bar.
        bar->installEventFilter(this);
    }
}

void CKivCommandBars::AddHistoryCombo()
{
    if (m_combo)
        return;
    // Builds the bars first, because the label and combo box are created with the History bar as
    // parent.
    CreateBars();
    m_comboLabel = new QLabel(QStringLiteral("History "), m_history);
    m_combo = new QComboBox(m_history);
    m_combo->setObjectName(QStringLiteral("History"));
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setFixedWidth(250);
    m_combo->view()->setMinimumWidth(800);
    // m_tips has an entry only when the combo box's prompt had a second line; otherwise operator[]
    // adds an empty tip.
    m_combo->setToolTip(m_tips[ID_HISTORY_COMBO]);
    // Refills so the combo box appears wherever the customization places the history command.
    FillToolBars();
}

void CKivCommandBars::FillToolBars()
{
    // Before CreateBars there is nothing to fill.
    if (!m_standard)
        return;
    for (QToolBar* bar : {m_standard, m_history})
        bar->clear();
    // New menus are parented to a bar, so they are deleted here or each refill would pile up more.
    for (QMenu* menu : m_newMenus)
        delete menu;
    m_newMenus.clear();
    // A bar missing from the customization falls back to the built-in bar of the same object name;
    // BuiltIn must hold both names, since that lookup is dereferenced unchecked.
    const auto builtIn = Zentrova::CommandBarCustomization::BuiltIn();
    for (QToolBar* bar : {m_standard, m_history}) {
        const std::string name = bar->objectName().toStdString();
        const auto named = [&](const Zentrova::ToolbarContents& contents) {
            return contents.name == name;
        };
        const auto& toolbars = m_customization.toolbars;
        const auto found = std::find_if(toolbars.begin(), toolbars.end(), named);
        FillToolBar(*bar, found != toolbars.end()
                              ? *found
                              : *std::find_if(builtIn.toolbars.begin(), builtIn.toolbars.end(), named));
    }
}

void CKivCommandBars::FillToolBar(QToolBar& bar, const Zentrova::ToolbarContents& contents)
{
    using Kind = Zentrova::CommandBarItem::Kind;
    for (const Zentrova::CommandBarItem& item : contents.items) {
        QAction* added = nullptr;
        switch (item.kind) {
        case Kind::Separator:
            bar.addSeparator();
            break;
        case Kind::Command:
            // The first placement wraps the label and combo box in toolbar actions. Later refills
            // add those same actions again. Before AddHistoryCombo, the history command is left
            // out.
            if (item.id != ID_HISTORY_COMBO) {
                bar.addAction(Action(item.id));
            } else if (m_combo && !m_comboAction) {
                m_comboLabelAction = bar.addWidget(m_comboLabel);
                m_comboAction = bar.addWidget(m_combo);
            } else if (m_combo) {
                bar.addAction(m_comboLabelAction);
                bar.addAction(m_comboAction);
            }
            break;
        case Kind::BuiltInMenu:
            // The item's id is an index into the menu bar's popups, in menu-bar order; an
            // out-of-range index adds nothing.
            if (static_cast<std::size_t>(item.id) < m_popups.size()) {
                added = m_popups[static_cast<std::size_t>(item.id)]->menuAction();
                bar.addAction(added);
            }
            break;
        case Kind::NewMenu: {
            auto* menu = new QMenu(QStringLiteral("New Menu"), &bar);
            for (int id : item.commands)
                menu->addAction(Action(id));
            // Forwards the opening of a new menu as MenuAboutToShow, as the menu bar's popups do.
            connect(menu, &QMenu::aboutToShow, this, &CKivCommandBars::MenuAboutToShow);
            m_newMenus.push_back(menu);
            added = menu->menuAction();
            bar.addAction(added);
            break;
        }
        }
        // Only menu buttons get here. They open on one click and show their text instead of an
        // icon.
        if (auto* button = added ? qobject_cast<QToolButton*>(bar.widgetForAction(added)) : nullptr) {
            button->setPopupMode(QToolButton::InstantPopup);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
    }
}

Zentrova::CommandBarCustomization CKivCommandBars::Customization()
{
    // Calls StandardBar, so the bars are built if needed before the icon size is read.
    m_customization.options.largeIcons = StandardBar()->iconSize() == kLargeIcons;
    return m_customization;
}

void CKivCommandBars::ApplyCustomization(const Zentrova::CommandBarCustomization& customization)
{
    CreateBars();
    m_customization = customization;
    FillToolBars();
    for (QToolBar* bar : {m_standard, m_history})
        bar->setIconSize(customization.options.largeIcons ? kLargeIcons : kSmallIcons);
    // Runs after the customization is stored, because the tooltips depend on its shortcutsInTips
    // option.
    ApplyTips();
}

void CKivCommandBars::ApplyTips()
{
    for (const auto& [id, tip] : m_tips) {
        QAction* action = m_actions.at(id);
        // With shortcut tips on, tip "Open" and key Ctrl+O give "Open (Ctrl+O)"; an action without
        // a key keeps the bare tip.
        const QString key = action->shortcut().toString(QKeySequence::NativeText);
        action->setToolTip(m_customization.options.shortcutsInTips && !key.isEmpty()
                               ? QStringLiteral("%1 (%2)").arg(tip, key)
                               : tip);
    }
}

bool CKivCommandBars::eventFilter(QObject* watched, QEvent* event)
{
    // A tooltip asked of a toolbar or its buttons: none while screen tips are off.
    if (event->type() == QEvent::ToolTip && !m_customization.options.screenTips)
        return true;
    return QObject::eventFilter(watched, event);
}

QByteArray CKivCommandBars::SaveLayout(const QByteArray& windowState)
{
    QByteArray stored;
    QDataStream out(&stored, QIODevice::WriteOnly);
    // RestoreLayout reads these four fields back in this same order.
    out << kLayoutMagic << kLayoutVersion << windowState
        << QString::fromStdString(Customization().Serialize());
    return stored;
}

QByteArray CKivCommandBars::RestoreLayout(const QByteArray& stored)
{
    QDataStream in(stored);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    // Without the magic, or from fewer than four bytes, magic stays 0 or wrong, and the data is
    // returned whole as a bare window state.
    if (magic != kLayoutMagic)
        return stored;
    QByteArray windowState;
    QString text;
    in >> windowState >> text;
    // A truncated stream or another version returns an empty state, and the customization stays
    // unchanged.
    if (in.status() != QDataStream::Ok || version != kLayoutVersion)
        return {};
    // Text that does not parse keeps the current customization but still returns the window state.
    if (const auto customization = Zentrova::CommandBarCustomization::Parse(text.toStdString()))
        ApplyCustomization(*customization);
    return windowState;
}

void CKivCommandBars::CreateMenuBar()
{
    QMenuBar* bar = m_frame.menuBar();
    bar->setObjectName(QStringLiteral("Menu Bar"));
    QMenu* menu = nullptr;
    // kMenuBar is a flat list: a popup entry opens a menu and the end entry closes it. Every other
    // entry must lie between them, since it is added to the open menu.
    for (const auto& entry : kMenuBar) {
        switch (entry.id) {
        case kMenuPopup:
            menu = bar->addMenu(Text(entry.text));
            m_popups.push_back(menu);
            connect(menu, &QMenu::aboutToShow, this, &CKivCommandBars::MenuAboutToShow);
            break;
        case kMenuPopupEnd:
            menu = nullptr;
            break;
        case kMenuSeparator:
            menu->addSeparator();
            break;
        case kMenuWindows:
            // Marks the popup that later gets the list of windows; this entry adds no item itself.
            m_windowMenu = menu;
            break;
        case kMenuToolbars:
            menu->addAction(m_standard->toggleViewAction());
            menu->addAction(m_history->toggleViewAction());
            break;
        default:
            menu->addAction(Action(entry.id));
            break;
        }
    }
}
