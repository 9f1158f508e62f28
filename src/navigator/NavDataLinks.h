// The navigator's seam over the real classes: a view of a dataset, the
// data link that observes the bound data source (TBtnNavDataLink), the
// core link that ties the navigator to a data core (NavCoreLink), and the
// component that holds both and hears of the removal of the bound core or
// data source (NavLinks). NavigatorLogic owns one NavLinks. GUI-free.
#pragma once

#include "datacore/Zt3Core.h"
#include "navigator/NavDataSeam.h"
#include "platform/Component.h"
#include "data/DataSource.h"

#include <QObject>

#include <functional>

class NavigatorLogic;

// The dataset a getter gives (none: closed, no record), as the seam reads it.
class NavDataSetView : public NavDataSource {
public:
    explicit NavDataSetView(std::function<DataSet *()> dataSet) : m_dataSet(std::move(dataSet)) {}

    bool active() const override;
    bool editing() const override;
    bool canModify() const override;
    bool bof() const override;
    bool eof() const override;
    NavDataState state() const override;
    bool modified() const override;
    int fieldCount() const override;
    QVariant fieldValue(int index) const override;
    void setFieldValue(int index, const QVariant &value) override;
    int recNo() const override;
    int recordCount() const override;
    bool allFetched() const override;
    int fetchNextPacket() override;

    DataSet *target() const { return m_dataSet(); }

private:
    std::function<DataSet *()> m_dataSet;
};

// The navigator's data link: active changed refreshes every button, data
// set changed (a move, the records changed) the position buttons, editing
// changed the editing buttons with the mode sync. Active and editing are
// the link's own.
class TBtnNavDataLink : public DataLink, public NavDataSetView {
public:
    explicit TBtnNavDataLink(NavigatorLogic *navigator);
    ~TBtnNavDataLink() override;

    bool active() const override { return Active(); }
    bool editing() const override { return Editing(); }

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void EditingChanged() override;

private:
    NavigatorLogic *m_navigator;
};

// The seam's core over a TZCustomCore, reached through the navigator's
// TCoreDataLink. A core that is going away reads as one without changes.
class NavCoreLink : public NavCore {
public:
    explicit NavCoreLink(Component *owner);

    TCoreDataLink &link() { return m_link; }
    TZCustomCore *core() const { return m_link.Core(); }

    NavDataSource *dataSource() const override;
    NavDataSource *dataSet() const override;
    bool hasMaster() const override;
    NavDataState state() const override;
    bool hasChanges() const override;
    bool detailsHoldChanges() const override;
    void First() override;
    void Prior() override;
    void Next() override;
    void Last() override;
    void InsertRecord() override;
    void EditRecord() override;
    void PostRecord() override;
    void NotifyLinks(int code) override;
    void Delete() override;
    void TransactDelete() override;
    void Save() override;
    void TransactSave() override;
    void Cancel() override;
    void TransactCancel() override;
    void EnterQuery() override;
    void ExecuteQuery(const std::function<QStringList()> &tailLines) override;
    void CancelQuery() override;
    std::optional<quint8> userRights() const override;
    bool inQuery() const override;

private:
    // The bound core; EInvalidOperation when there is none.
    TZCustomCore *live() const;

    TCoreDataLink m_link;
    mutable NavDataSetView m_source;
    mutable NavDataSetView m_dataSet;
};

// Both links of a navigator and the removal notification of what they
// are bound to: `removed` runs when the bound core or data source is
// destroyed (the link itself has already let go of it).
class NavLinks : public QObject, public Component {
    Q_OBJECT
public:
    explicit NavLinks(NavigatorLogic *navigator);
    ~NavLinks() override;

    TBtnNavDataLink &dataLink() { return m_dataLink; }
    NavCoreLink &coreLink() { return m_coreLink; }

    TZCustomCore *core() const { return m_core; }
    void setCore(TZCustomCore *core);
    ::DataSource *dataSource() const { return m_source; }
    void setDataSource(::DataSource *source);

    std::function<void(bool core)> removed;

protected:
    void Notification(Component *component, Operation operation) override;

private:
    TBtnNavDataLink m_dataLink;
    NavCoreLink m_coreLink;
    TZCustomCore *m_core = nullptr;
    ::DataSource *m_source = nullptr;
};
