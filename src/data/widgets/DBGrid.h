// The data-aware grid: a table view over the records of a data source's
// dataset (DBGridModel), one line per record, the fields as columns, with
// the titles, widths and hidden columns set by field name. It shows; with
// Editing on it is keyed as a grid of the family is: typing into a cell (or
// a double click) opens it; the first change puts a browsing dataset into
// edit through its data source (nothing is edited when AutoEdit is off),
// so the navigator offers OK and Cancel at once; the text goes into the
// field when the cell is ended (Enter, Tab, another cell, commitEdit(),
// which the navigator's flush before an action runs); Escape drops the
// cell's text, and the edit too when the record holds no other change.
// The record is posted by the next move or the form's save. Errors of the
// dataset go to the application's exception handling and the cell shows
// the field again. The grid's current line is the dataset's current record,
// both ways: a move of the cursor moves the line, and a line the user
// picks (click, arrow keys) becomes the current record, posting a pending
// edit first as every move does; a move that fails puts the line back and
// its error goes to the application's exception handling. Scrolling to the
// end fetches the next packet of a client dataset; Down on the last line
// does the same, Ctrl+End goes to the last record. A DataPanelGrid, so the
// launcher's RepaintControlGrids repaints it. GUI thread only.
#pragma once

#include "platform/Component.h"
#include "data/DataSource.h"
#include "data/widgets/DataPanelGrid.h"

#include <QHash>
#include <QTableView>

class DBGridModel;

class DBGrid : public QTableView, public Component, public DataPanelGrid {
    Q_OBJECT
    Q_PROPERTY(DataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataSourceName READ DataSourceName WRITE setDataSourceName)
    Q_PROPERTY(bool Editing READ Editing WRITE setEditing)
public:
    explicit DBGrid(QWidget *parent = nullptr);
    DBGrid(Component *owner, QWidget *parent);

    ::DataSource *dataSource() const;
    void setDataSource(::DataSource *source);
    DBGridModel *gridModel() const { return m_model; }
    // The data source by name, bound at the end of loading as the
    // data-aware controls bind theirs (DBControl::DataSourceName).
    const QString &DataSourceName() const { return m_dataSourceName; }
    void setDataSourceName(const QString &name) { m_dataSourceName = name; }

    void setColumnTitle(const QString &fieldName, const QString &title);
    void setColumnVisible(const QString &fieldName, bool visible);
    // The width of a field's column, for every dataset shown.
    void setFieldWidth(const QString &fieldName, int width);
    // The column of a field, -1 when the dataset has none or it is hidden.
    int columnOf(const QString &fieldName) const;
    bool Editing() const;
    void setEditing(bool on);

    // A cell being typed into hands its text to the field now and closes;
    // returns whether one was open.
    bool commitEdit();
    // The grid whose open cell a focused widget is (the cell's editor), or nullptr.
    static DBGrid *editingIn(QWidget *focused);

protected:
    void Loaded() override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void init();
    void applyWidths();
    void editorEdited();
    void followDataSet(int row);
    void moveDataSet();

    DBGridModel *m_model = nullptr;
    QString m_dataSourceName;
    QHash<QString, int> m_widths;  // by field name in lower case
    bool m_following = false;
    QPersistentModelIndex m_editedCell;  // the cell whose editor is open
    int m_pendingRow = -1;  // picked by the user, the dataset not moved yet
    bool m_movePosted = false;
};
