// The data-aware code box: a code box (TZCodeBox) that shows a field of
// the current record as its code and writes the code the user gives back
// into it. The field holds the stored value of the box: the code of the
// selected entry, or nothing when no entry is selected (a code that is not
// in the list). A code that the field holds and the list lacks is shown
// with no entry selected, as a code set by program always is.
//
// What the user changes goes into the field at once, with every typed
// character and every pick from the list, so the record holds it before
// any navigator action, post or query template is read; the first change
// puts a browsing dataset into edit state (through its data source). The
// box is read-only while the field cannot be changed. See DBControl.
// GUI thread only.
#pragma once

#include "controls/widgets/Zt3CodeBox.h"
#include "data/DataSource.h"
#include "data/widgets/DBControl.h"

class TZDBCodeBox : public TZCodeBox, public DBControl {
    Q_OBJECT
    Q_PROPERTY(DataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataSourceName READ DataSourceName WRITE setDataSourceName)
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
public:
    // A box placed by a form definition (owner set later with setOwner).
    explicit TZDBCodeBox(QWidget *parent = nullptr);
    TZDBCodeBox(Component *owner, QWidget *parent);

    // The link's read-only setting (hides the code box's: whether the box
    // takes a change follows the field, the dataset and this together).
    bool ReadOnly() const { return DBControl::ReadOnly(); }
    void setReadOnly(bool on) { DBControl::setReadOnly(on); }

protected:
    void Loaded() override;
    void showFieldName(const QString &name) override;
    void showField(Field *field) override;
    void writeField(Field *field) override;
    void accessChanged() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void init();
    void userChanged();

    int m_showing = 0;  // the program sets the code: no change of the user
};
