// The main menu of a window seen as menu entries: a Qt menu bar and its menus, read
// through their actions, for the users module's menu catalogue.
#include "data/uMenuAdaptorUI.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

TQtMenuItem::TQtMenuItem(const QMenuBar* menuBar)
    : m_name(menuBar->objectName())
{
    AddActions(menuBar->actions());
}

TQtMenuItem::TQtMenuItem(const QAction* action)
    : m_name(action->objectName())
    , m_caption(action->isSeparator() ? QStringLiteral("-") : action->text())
{
    if (const QMenu* menu = QMenu::menuInAction(action)) {
        if (m_name.isEmpty())
            m_name = menu->objectName();
        AddActions(menu->actions());
    }
}

void TQtMenuItem::AddActions(const QList<QAction*>& actions)
{
    m_items.reserve(actions.size());
    for (const QAction* action : actions)
        m_items.push_back(std::make_unique<TQtMenuItem>(action));
}
