#include "app/frame/CKivCommandBars.h"

#include "app/services/CKivImages.h"
#include "app/workspace/Resource.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

namespace {

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CKivCommandBars::CKivCommandBars(QMainWindow& frame) : QObject(&frame), m_frame(frame)
{
    CreateActions();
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

void CKivCommandBars::CreateBars()
{
    if (m_standard)
        return;
    CreateToolBars();
    CreateMenuBar();
}

QAction* CKivCommandBars::Action(int id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

QAction* CKivCommandBars::AddAction(int id)
{
    const CommandResource* resource = FindCommandResource(id);
    auto* action = new QAction(resource ? Text(resource->text) : QString::number(id), &m_frame);
    action->setObjectName(QStringLiteral("ID_%1").arg(id));
    if (resource && !resource->prompt.empty()) {
        const QString prompt = Text(resource->prompt);
        const qsizetype newline = prompt.indexOf(u'\n');
        action->setStatusTip(newline < 0 ? prompt : prompt.left(newline));
        if (newline >= 0)
            action->setToolTip(prompt.mid(newline + 1));
    }
    action->setIcon(CKivImages::CommandIcon(id));
    action->setIconVisibleInMenu(false);
    connect(action, &QAction::triggered, this, [this, id] { emit Command(id); });
    m_frame.addAction(action);
    m_actions.emplace(id, action);
    return action;
}

void CKivCommandBars::CreateActions()
{
    for (const auto& command : kCommandResources)
        AddAction(command.id);
    AddAction(ID_RERUN_LAST_STATEMENT);
    for (const auto& accelerator : kAccelerators) {
        if (QAction* action = Action(accelerator.id))
            action->setShortcut(QKeySequence(Text(accelerator.key)));
    }
    for (int id : {ID_VIEW_STATUS_BAR, ID_THEME_2003, ID_THEME_2005})
        Action(id)->setCheckable(true);
}

void CKivCommandBars::CreateToolBars()
{
    m_standard = m_frame.addToolBar(QStringLiteral("Standard"));
    m_standard->setObjectName(QStringLiteral("Standard"));
    for (int id : kStandardToolbar) {
        if (id == 0)
            m_standard->addSeparator();
        else
            m_standard->addAction(Action(id));
    }

    m_history = m_frame.addToolBar(QStringLiteral("History Bar"));
    m_history->setObjectName(QStringLiteral("History Bar"));
    bool comboPlace = false;
    for (int id : kHistoryToolbar) {
        if (id == ID_HISTORY_COMBO) {
            comboPlace = true;
            continue;
        }
        QAction* action = Action(id);
        m_history->addAction(action);
        if (comboPlace && !m_afterCombo)
            m_afterCombo = action;
    }
    for (QToolBar* bar : {m_standard, m_history})
        bar->setIconSize({16, 16});
}

void CKivCommandBars::AddHistoryCombo()
{
    if (m_combo)
        return;
    CreateBars();
    auto* label = new QLabel(QStringLiteral("History "), m_history);
    m_history->insertWidget(m_afterCombo, label);
    m_combo = new QComboBox(m_history);
    m_combo->setObjectName(QStringLiteral("History"));
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setFixedWidth(250);
    m_combo->view()->setMinimumWidth(800);
    m_combo->setToolTip(Action(ID_HISTORY_COMBO)->toolTip());
    m_history->insertWidget(m_afterCombo, m_combo);
}

void CKivCommandBars::CreateMenuBar()
{
    QMenuBar* bar = m_frame.menuBar();
    bar->setObjectName(QStringLiteral("Menu Bar"));
    QMenu* menu = nullptr;
    for (const auto& entry : kMenuBar) {
        switch (entry.id) {
        case kMenuPopup:
            menu = bar->addMenu(Text(entry.text));
            connect(menu, &QMenu::aboutToShow, this, &CKivCommandBars::MenuAboutToShow);
            break;
        case kMenuPopupEnd:
            menu = nullptr;
            break;
        case kMenuSeparator:
            menu->addSeparator();
            break;
        case kMenuWindows:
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
