// What the data-aware controls (DBEdit, DBCheckBox, DBRadioGroup,
// DBComboBox) share: the DataSource and DataField they show, ReadOnly,
// the field they stand for, and the calls around a change by the user.
//
// A control shows the current record's field and follows record moves,
// edits and the dataset opening and closing. A change by the user first
// puts a browsing dataset into edit state (through its data source); a
// control whose field, dataset or link is read-only takes no change. What
// the user changed goes into the field when the dataset updates its record
// (before a post or a move), when the focus leaves the control, and when
// the navigator flushes the focused control before an action
// (FlushToField). Escape gives back the field's value.
//
// A mix-in on the widget class, like Component. GUI thread only.
#pragma once

#include "data/widgets/FieldDataLink.h"

#include <QString>

class Component;
class DataSource;
class Field;
class QFocusEvent;
class QKeyEvent;
class QWidget;

class DBControl {
public:
    explicit DBControl(QWidget *self);
    virtual ~DBControl();
    DBControl(const DBControl &) = delete;
    DBControl &operator=(const DBControl &) = delete;

    // The data source is not owned; when it is destroyed the control shows
    // nothing and takes no input.
    ::DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataSource(::DataSource *source) { m_link.setDataSource(source); }
    // The data source by the name a form definition gives it: at the end of
    // loading the control binds to the component of that name that its
    // owner (or an owner above) owns, a data source or a data core (the data
    // source it publishes), when it has no data source yet and is not being
    // designed. Empty: bound in code only.
    const QString &DataSourceName() const { return m_dataSourceName; }
    void setDataSourceName(const QString &name) { m_dataSourceName = name; }
    const QString &DataField() const { return m_link.FieldName(); }
    void setDataField(const QString &name) { m_link.setFieldName(name); }
    // The control itself takes no change (the field may still be written
    // by other means).
    bool ReadOnly() const { return m_link.ReadOnly(); }
    void setReadOnly(bool on) { m_link.setReadOnly(on); }

    // DataField in the data source's open dataset, or nullptr.
    Field *field() const { return m_link.field(); }
    // The user may change the field through the control now.
    bool CanModify() const { return m_link.CanModify(); }
    // The user changed what is shown and it has not gone to the field yet.
    bool Modified() const { return m_link.Modified(); }

    // The navigator's flush before an action: when the data source's
    // dataset is in edit or insert state and the field exists and is not
    // read-only, what the control shows goes into the field now (as the
    // control's own rule says: an empty text clears it, ...). Only a change
    // of the user is written, so an untouched record stays unmodified.
    // A value the field refuses raises; the change stays in the control.
    void FlushToField();

    // The data-aware control that a focused widget stands for: the widget
    // itself, or the nearest of its parents in its window that is one (the
    // radio group whose button it is, the combo box or the code box whose
    // edit part it is); nullptr for any other widget.
    static DBControl *of(QWidget *widget);
    // of(focused)->FlushToField() when there is one, or the open cell of a
    // data-aware grid handed to its field; returns whether there was one.
    static bool Flush(QWidget *focused);
    // The data source called `name` that an owner of `self` owns, or the one
    // that the data core of that name publishes (its own owner first, then
    // the owners above); nullptr when there is none or while `self` is
    // being designed.
    static ::DataSource *namedDataSource(const Component *self, const QString &name);

protected:
    // Shows the field's value; `field` is nullptr when there is none (the
    // control then shows nothing).
    virtual void showField(Field *field) = 0;
    // Writes what is shown into `field` (never nullptr).
    virtual void writeField(Field *field) = 0;
    // Whether the control takes input changed (CanModify() may differ).
    virtual void accessChanged() {}
    // While the control is being designed it shows its field's name in
    // place of any data.
    virtual void showFieldName(const QString &) {}
    // The end of loading: binds DataSourceName (see there).
    void bindNamedDataSource(const Component *self);

    // Before a change by the user: puts a browsing dataset into edit state
    // and keeps what is shown while doing so. False when the change must
    // not happen (read-only, no field, the data source does not edit).
    bool beginChange();
    // After a change by the user, also one that came without beginChange
    // (a drop, a menu): starts editing when needed and marks the change,
    // or, when the field cannot take it, shows the field again.
    void changed();
    // Escape (without modifiers): the user's change is dropped and the
    // field shown again. Returns whether there was one; the key is then
    // taken.
    bool escape(QKeyEvent *event);
    // The focus leaves the control (not for another window or a popup):
    // the user's change goes into the field and the field's value is shown.
    void leave(QFocusEvent *event);
    // Shows the field again (also when the control's own state changed).
    void refresh();

    FieldDataLink m_link;

private:
    bool designing() const;

    QWidget *m_self;
    QString m_dataSourceName;
    bool m_keepShown = false;
};
