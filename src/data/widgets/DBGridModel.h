// The records of a data source's dataset as a table model: one column per
// field (in field order, the field name as header, or the title set for
// it; a field set hidden has none), one row per record the
// dataset has fetched, plus the new record while one is inserted (at its
// place). A model of the dataset's own records, not a copy: a cell reads
// the record's stored value; the current row shows the fields as they
// are now (the pending edit, calculated fields). Other rows show no
// calculated values.
//
// A client dataset that has not fetched everything can fetch more: the
// view asks (canFetchMore / fetchMore) when it scrolls to the end, and the
// model fetches the next packet, never while the dataset is being edited.
// Records that a move of the cursor fetched appear as inserted rows.
//
// currentRow() is the dataset's current record; currentRowChanged tells
// when it moved. moveTo() moves the dataset's cursor to a row (posting or
// cancelling a pending edit first, as any move does).
//
// With Editing on, a cell of a field that can be modified is editable
// (while the dataset is edited, or its data source has AutoEdit): a value
// written to it that differs from the cell goes to the field of the current
// record (the row is made current first), the dataset put into edit by the
// data source; the record is posted by the next move or by the form, as
// with any data-aware control. Titles and hidden columns are kept by field name,
// so they hold across a close and reopen. GUI thread only.
#pragma once

#include "data/DataSource.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>

class DataSet;
class Field;

class DBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DBGridModel(QObject *parent = nullptr);
    ~DBGridModel() override;

    ::DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataSource(::DataSource *source);
    DataSet *dataSet() const;
    // The field column `column` shows, or nullptr.
    Field *field(int column) const;

    // The header of a field's column (empty: the field name again).
    void setTitle(const QString &fieldName, const QString &title);
    QString title(const QString &fieldName) const;
    // A hidden field has no column.
    void setColumnVisible(const QString &fieldName, bool visible);
    bool isColumnVisible(const QString &fieldName) const;
    bool Editing() const { return m_editing; }
    void setEditing(bool on);
    // Makes `row` the current record and puts a browsing dataset into edit
    // through its data source; false when it does not edit (AutoEdit off)
    // or the move failed (its error went to the application's exception
    // handling: this runs inside the view's own event handling).
    bool beginEdit(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The row of the dataset's current record; -1 when there is none.
    int currentRow() const { return m_currentRow; }
    // Moves the dataset's cursor to the record of `row`. Errors of the
    // dataset (a post that fails) propagate; the cursor then stays.
    void moveTo(int row);
    // The dataset's Last (every record fetched).
    void moveToLast();

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    class Link : public DataLink {
    public:
        explicit Link(DBGridModel *model) : m_model(model) {}
        DBGridModel *m_model;

    protected:
        void ActiveChanged() override { m_model->reset(); }
        void LayoutChanged() override { m_model->reset(); }
        void DataSetChanged() override { m_model->recordsChanged(); }
        void DataSetScrolled(int) override { m_model->scrolled(); }
        void RecordChanged(Field *) override { m_model->currentRecordChanged(); }
        void EditingChanged() override { m_model->currentRecordChanged(); }
    };

    // What the dataset holds now, as the model shows it.
    struct Shape {
        int rows = 0;
        int columns = 0;
        int insertRow = -1;   // the new record's row while inserting
        int currentRow = -1;
    };
    Shape shapeNow() const;
    void reset();
    void recordsChanged();
    void scrolled();
    void currentRecordChanged();
    void appendFetched();
    void setCurrentRow(int row);
    // The record index of a row other than the insert row.
    int recordIndex(int row) const;
    // The dataset's indexes of the fields that have a column, in order.
    QList<int> visibleFields() const;

    Link m_link{this};
    QHash<QString, QString> m_titles;  // by field name in lower case
    QSet<QString> m_hidden;            // field names in lower case
    QList<int> m_fieldOf;              // column -> the dataset's field index
    bool m_editing = false;
    bool m_fetching = false;
    int m_rows = 0;
    int m_columns = 0;
    int m_insertRow = -1;
    int m_currentRow = -1;
};
