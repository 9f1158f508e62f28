// The detail grid of the entry form as a table model: row 0 is the fixed
// header row and its texts are data (the save command tests them, the
// file stores them, the reader matches cells by them); column 0 is a fixed
// column that stays empty. A QTableView can sit on it directly (DisplayRole
// and EditRole are the cell text). Cells are addressed (row, column) as in
// Qt. The grid always keeps the header row and at least one item row.
// GUI thread only.
#pragma once

#include "entry/ApplicationForm.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QStringView>

#include <array>
#include <limits>

class DetailGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 1 + appform::kItemColumnCount;
    static constexpr int kFixedRows = 1;
    static constexpr int kFixedCols = 1;

    // A row as the grid keeps it: its cells are pieces of one text (for a
    // row the reader made, the file's line itself), so that a row costs one
    // string however many cells it holds. The places are 32-bit, which
    // halves what a row of places costs; a row whose text would be longer
    // keeps its cells apart in `large` instead.
    struct Row {
        static constexpr qsizetype kMaxText = std::numeric_limits<qint32>::max();
        struct Span {
            qint32 from = 0;
            qint32 size = 0;
        };
        QString text;
        std::array<Span, kColumnCount> cells{};
        QStringList large;  // every cell, when the row is too long for `text`

        QStringView cell(int col) const
        {
            return large.isEmpty() ? QStringView(text).sliced(cells[col].from, cells[col].size)
                                   : QStringView(large.at(col));
        }
        // A row of `cells` for the columns from `firstCol` on (the rest empty).
        static Row of(const QStringList &cells, int firstCol);
        // This row with `col` holding `value`.
        void set(int col, QStringView value);
        bool isEmpty() const;
    };

    // 11 columns, the header row and one empty item row; current cell (1, 1).
    explicit DetailGrid(QObject *parent = nullptr);

    // Header text of column `col` (row 0), e.g. "項次*".
    QString headerText(int col) const { return cell(0, col); }
    // Designed width of column `col` in pixels (the application form's).
    static int columnWidth(int col);
    // Designed header texts of columns 0..10 (the application form's).
    static const QStringList &designedHeaders();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Number of item rows (row count minus the header row).
    int itemRowCount() const { return rowCount() - kFixedRows; }

    // "" outside the grid.
    QString cell(int row, int col) const;
    // The same without a copy, valid until the grid changes.
    QStringView cellView(int row, int col) const;
    // Throws EListError outside the grid. Emits dataChanged when it changes.
    void setCell(int row, int col, const QString &text);
    // Cells 1..10 of an item row (a short list leaves the rest empty).
    QStringList itemCells(int row) const;
    // A row (0..rowCount-1), without copying.
    const Row &rowAt(int row) const { return m_rows.at(row); }
    void setItemCells(int row, const QStringList &cells);

    // Sets the row count, header included; new rows are empty, rows beyond
    // are dropped; never fewer than the header row and one item row.
    void setRowCount(int rows);
    // Replaces every item row at once (at least one, empty when none given);
    // one model reset. Used by the reader.
    void assignItemRows(const QList<QStringList> &rows);
    // The same with rows made already (column 0 empty), taken without
    // copying: rows[0] stands in the header row's place and is dropped.
    void assignRows(QList<Row> &&rows);
    // Empties every cell outside the fixed row and column.
    void clearCells();

    // Inserts `count` empty rows at `row` (1..rowCount); rows from there move down.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Removes `count` rows from `row` (item rows only, at least one item row
    // stays); a current row beyond the end moves to the new last row.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    int currentRow() const { return m_row; }
    int currentCol() const { return m_col; }
    void setCurrentRow(int row);  // clamped to the item rows
    void setCurrentCol(int col);  // clamped to columns 1..10
    void setCurrentCell(int row, int col);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Item cells are editable; the fixed row and column are not.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void currentChanged(int row, int col);

private:
    void clampCurrent();

    QList<Row> m_rows;
    int m_row = 1;
    int m_col = 1;
};
