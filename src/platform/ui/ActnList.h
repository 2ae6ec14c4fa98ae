// Actions and action lists: a command with its caption, hint and function key, shared
// by buttons and menus, whose enabled state is refreshed when the data it follows moves.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QWidget;
#include "db/DB.h"

class TAction : public QAction {
    Q_OBJECT
public:
    explicit TAction(QObject* owner = nullptr);

    // The caption with its "&" mnemonic, as buttons and menus show it.
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint);
    QKeySequence ShortCut() const { return shortcut(); }
    void SetShortCut(const QKeySequence& key) { setShortcut(key); }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value) { setEnabled(value); }
    bool Visible() const { return isVisible(); }
    void SetVisible(bool value) { setVisible(value); }
    QString Category() const { return m_category; }
    void SetCategory(const QString& category) { m_category = category; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    // An action with no execute handler is disabled at each update (true by default).
    bool DisableIfNoHandler() const { return m_disableIfNoHandler; }
    void SetDisableIfNoHandler(bool value) { m_disableIfNoHandler = value; }

    std::function<void(TAction*)> OnExecute;
    std::function<void(TAction*)> OnUpdate;

    // Runs the execute handler when the action is enabled; false when nothing ran.
    bool Execute();
    // Runs the update handler; without one, applies DisableIfNoHandler.
    void Update();

private:
    QString m_category;
    int m_tag = 0;
    bool m_disableIfNoHandler = true;
};

// The actions of one window. Their shortcuts work anywhere in that window. The list is
// updated (each action's update, then OnUpdate) whenever the dataset of the followed
// data source changes state, moves, is opened or closed, or gains or loses rows.
class TActionList : public QObject {
    Q_OBJECT
public:
    // `form` receives the shortcuts of the actions.
    explicit TActionList(QWidget* form);

    // Creates an action of this list.
    TAction* AddAction(const QString& name, const QString& caption, const QKeySequence& key = {},
        const QString& hint = {}, const QString& category = {});
    void Add(TAction* action);
    int ActionCount() const { return static_cast<int>(m_actions.size()); }
    TAction* Actions(int index) const { return m_actions.at(index); }

    TDataSource* FollowedSource() const { return m_source; }
    void SetFollowedSource(TDataSource* source);

    std::function<void(TActionList*)> OnUpdate;
    void UpdateActions();

private:
    void Rewire();

    QWidget* m_form;
    std::vector<TAction*> m_actions;
    QPointer<TDataSource> m_source;
    QMetaObject::Connection m_sourceConnection;
    std::vector<QMetaObject::Connection> m_dataSetConnections;
};
