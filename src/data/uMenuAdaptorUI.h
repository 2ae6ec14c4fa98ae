// The main menu of a window seen as menu entries: a Qt menu bar and its menus, read
// through their actions, for the users module's menu catalogue.
#pragma once

#include "data/uMenuAdaptor.h"

#include <memory>
#include <vector>

class QAction;
class QMenuBar;

// A snapshot of a Qt menu taken when the adaptor is made: later changes to the menu
// are not seen. An entry's name is its action's object name or, when the action has
// none, the object name of the menu it opens; a separator action reads as "-".
class TQtMenuItem : public IMenuItem {
public:
    // The main menu: its entries are the menu bar's actions.
    explicit TQtMenuItem(const QMenuBar* menuBar);
    // One action and, when it opens a menu, that menu's actions.
    explicit TQtMenuItem(const QAction* action);

    QString Name() const override { return m_name; }
    QString Caption() const override { return m_caption; }
    int Count() const override { return static_cast<int>(m_items.size()); }
    const IMenuItem& Items(int index) const override { return *m_items.at(index); }

private:
    void AddActions(const QList<QAction*>& actions);

    QString m_name;
    QString m_caption;
    std::vector<std::unique_ptr<TQtMenuItem>> m_items;
};
