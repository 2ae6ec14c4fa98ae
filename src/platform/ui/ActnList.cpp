// Actions and action lists. Instead of refreshing actions while the program is idle,
// a list follows one data source and refreshes when its dataset signals a change.
#include "ui/ActnList.h"

#include "db/DB.h"

#include <QWidget>

TAction::TAction(QObject* owner)
    : QAction(owner)
{
    setShortcutContext(Qt::WindowShortcut);
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

void TAction::SetHint(const QString& hint)
{
    setToolTip(hint);
    setStatusTip(hint);
}

bool TAction::Execute()
{
    Update();
    if (!isEnabled() || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

void TAction::Update()
{
    if (OnUpdate)
        OnUpdate(this);
    else if (m_disableIfNoHandler)
        setEnabled(static_cast<bool>(OnExecute));
}

TActionList::TActionList(QWidget* form)
    : QObject(form)
    , m_form(form)
{
}

TAction* TActionList::AddAction(const QString& name, const QString& caption,
    const QKeySequence& key, const QString& hint, const QString& category)
{
    auto* action = new TAction(this);
    action->setObjectName(name);
    action->SetCaption(caption);
    action->SetShortCut(key);
    action->SetHint(hint);
    action->SetCategory(category);
    Add(action);
    return action;
}

void TActionList::Add(TAction* action)
{
    m_actions.push_back(action);
    if (m_form)
        m_form->addAction(action);
}

void TActionList::SetFollowedSource(TDataSource* source)
{
    if (m_source == source)
        return;
    disconnect(m_sourceConnection);
    m_source = source;
    if (source)
        m_sourceConnection = connect(source, &TDataSource::DataSetChanged, this, [this] {
            Rewire();
            UpdateActions();
        });
    Rewire();
}

void TActionList::Rewire()
{
    for (const auto& c : m_dataSetConnections)
        disconnect(c);
    m_dataSetConnections.clear();
    TDataSet* dataSet = m_source ? m_source->DataSet() : nullptr;
    if (!dataSet)
        return;
    auto update = [this] { UpdateActions(); };
    m_dataSetConnections = {
        connect(dataSet, &TDataSet::StateChanged, this, update),
        connect(dataSet, &TDataSet::Scrolled, this, update),
        connect(dataSet, &TDataSet::RowsReset, this, update),
        connect(dataSet, &TDataSet::RowInserted, this, update),
        connect(dataSet, &TDataSet::RowRemoved, this, update),
    };
}

void TActionList::UpdateActions()
{
    for (TAction* action : m_actions)
        action->Update();
    if (OnUpdate)
        OnUpdate(this);
}
