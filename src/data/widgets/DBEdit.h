// The data-aware edit: one line showing a field of the current record
// as text. Typing into it starts editing a browsing dataset; the text
// goes into the field as its edit text (an empty text clears the field).
// A string field limits the length to its size. A blob field is shown as
// "(BLOB)" and cannot be typed into. See DBControl. GUI thread only.
#pragma once

#include "platform/Component.h"
#include "data/DataSource.h"
#include "data/widgets/DBControl.h"

#include <QLineEdit>

class DBEdit : public QLineEdit, public Component, public DBControl {
    Q_OBJECT
    Q_PROPERTY(DataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataSourceName READ DataSourceName WRITE setDataSourceName)
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
public:
    explicit DBEdit(QWidget *parent = nullptr);
    DBEdit(Component *owner, QWidget *parent);

    // The link's read-only setting (hides QLineEdit's: whether the line
    // takes typing follows the field, the dataset and this together).
    bool ReadOnly() const { return DBControl::ReadOnly(); }
    void setReadOnly(bool on) { DBControl::setReadOnly(on); }

protected:
    void Loaded() override { bindNamedDataSource(this); }
    void showFieldName(const QString &name) override;
    void showField(Field *field) override;
    void writeField(Field *field) override;
    void accessChanged() override;

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void init();
};
