// The data-aware combo box: the field's text with a list of Items to
// pick from. Editable (the default) it shows any text and takes typing;
// not editable it shows the item equal to the field's text, or nothing.
// The box's text goes into the field as edit text (an empty text clears
// it). Opening the list starts editing a browsing dataset; a read-only
// box does not open it, and the wheel changes nothing unless the box has
// the focus. See DBControl. GUI thread only.
#pragma once

#include "platform/Component.h"
#include "data/DataSource.h"
#include "data/widgets/DBControl.h"

#include <QComboBox>
#include <QStringList>

class DBComboBox : public QComboBox, public Component, public DBControl {
    Q_OBJECT
    Q_PROPERTY(DataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataSourceName READ DataSourceName WRITE setDataSourceName)
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    DBComboBox(Component *owner, QWidget *parent);

    QStringList Items() const;
    void setItems(const QStringList &items);

    void showPopup() override;

protected:
    void Loaded() override { bindNamedDataSource(this); }
    void showFieldName(const QString &name) override;
    void showField(Field *field) override;
    void writeField(Field *field) override;
    void accessChanged() override;

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void init();
    void connectEdit();
    bool showing() const { return m_showing > 0; }

    int m_showing = 0;  // the program sets what is shown: no change of the user
};
