// The data link of a control that shows one field of the current record:
// it finds the field by name in the data source's dataset, tells the
// control when to show it again (record moved, field or record changed,
// dataset opened or closed, editing on or off) and when to write what it
// shows into the field (the dataset's update-record step, before a post or
// a move), and keeps the "changed by the user, not yet written" flag.
// No window code: the control hands it callbacks. GUI thread only.
#pragma once

#include "data/DataSource.h"

#include <QString>

#include <functional>

class Field;

class FieldDataLink : public DataLink {
public:
    FieldDataLink() = default;

    // Both hide DataLink's of the same name: a new data source or field
    // name is shown at once, also when the dataset stays open.
    void setDataSource(DataSource *source);
    const QString &FieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    void setReadOnly(bool on);

    // The field of FieldName in the open dataset; nullptr when there is no
    // data source, the dataset is closed or has no such field.
    Field *field() const;
    // The user may change the field now: a field that can be modified
    // (not read-only, its dataset can be modified) and a link that is not
    // read-only.
    bool CanModify() const;

    // Puts the dataset into edit state (through the data source, which
    // must allow it: AutoEdit) before the user changes what is shown;
    // returns whether it is editing. Errors of the dataset (a refused
    // edit) propagate.
    bool Edit();
    // The user changed what the control shows.
    void setModified() { m_modified = true; }
    bool Modified() const { return m_modified; }
    // Forgets the user's change and shows the field again.
    void Reset();
    // Writes a change of the user into the field (OnUpdateData) and clears
    // the flag; nothing when there is none. When the write fails the
    // change is kept and the error propagates.
    void UpdateRecord();

    // Set by the control; each is called only when set.
    std::function<void()> OnDataChange;     // show the field (or nothing) now
    std::function<void()> OnUpdateData;     // write what is shown into field()
    std::function<void()> OnEditingChange;  // Editing went on or off
    std::function<void()> OnActiveChange;   // the dataset opened or closed
    std::function<void()> OnFocusControl;   // the dataset asks for this field's control

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void LayoutChanged() override;
    void RecordChanged(Field *field) override;
    void EditingChanged() override;
    void UpdateData() override;
    void FocusControl(Field *field) override;

private:
    void dataChange();

    QString m_fieldName;
    bool m_modified = false;
    bool m_writing = false;  // our own write: its field change is not shown back
};
