// The data-aware grid: a table view over the records of a data source's
// dataset (DBGridModel), one line per record, the fields as columns, with
// the titles and hidden columns set by field name. It shows; with Editing
// on it also edits: a key typed or a double click on a cell of a field that
// can be modified opens the cell, and what is entered goes to the field
// (the record posted by the next move, as with any data-aware control).
// The grid's current line is the dataset's current record,
// both ways: a move of the cursor moves the line, and a line the user
// picks (click, arrow keys) becomes the current record, posting a pending
// edit first as every move does; a move that fails puts the line back and
// its error goes to the application's exception handling. Scrolling to the
// end fetches the next packet of a client dataset; Down on the last line
// does the same, Ctrl+End goes to the last record. A DataPanelGrid, so the
// launcher's RepaintControlGrids repaints it. GUI thread only.
#pragma once

#include "platform/Component.h"
#include "platform/data/DataSource.h"
#include "platform/data/widgets/DataPanelGrid.h"

#include <QTableView>

class DBGridModel;

class DBGrid : public QTableView, public Component, public DataPanelGrid {
    Q_OBJECT
    Q_PROPERTY(DataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(bool Editing READ Editing WRITE setEditing)
public:
    explicit DBGrid(QWidget *parent = nullptr);
    DBGrid(Component *owner, QWidget *parent);

    ::DataSource *dataSource() const;
    void setDataSource(::DataSource *source);
    DBGridModel *gridModel() const { return m_model; }

    void setColumnTitle(const QString &fieldName, const QString &title);
    void setColumnVisible(const QString &fieldName, bool visible);
    bool Editing() const;
    void setEditing(bool on);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void init();
    void followDataSet(int row);
    void moveDataSet();

    DBGridModel *m_model = nullptr;
    bool m_following = false;
    int m_pendingRow = -1;  // picked by the user, the dataset not moved yet
    bool m_movePosted = false;
};
