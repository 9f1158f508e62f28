// The header fields of the entry form: a masked edit field (text with an
// optional edit mask) or a code box field (a shown code with parallel
// Values / Items lists and a selected index). Every change of a value
// emits valueChanged(); setting a value equal to the current one emits
// nothing, so widgets can write back without loops. GUI thread only.
#pragma once

#include "entry/ApplicationForm.h"
#include "entry/EditMask.h"

#include <QObject>
#include <QStringList>

class HeaderField : public QObject {
    Q_OBJECT
public:
    // The field as the application form defines it.
    using Design = appform::FieldDesign;

    explicit HeaderField(Design design, QObject *parent = nullptr);

    const QString &name() const { return m_design.name; }
    HeaderKind kind() const { return m_design.kind; }
    int tabOrder() const { return m_design.tabOrder; }
    const QString &caption() const { return m_design.caption; }
    int maxLength() const { return m_design.maxLength; }
    bool required() const { return m_design.required; }
    TColor colour() const { return m_design.colour; }
    bool isVisible() const { return m_design.visible; }
    const Design &design() const { return m_design; }

    // The stored value (what the data file holds).
    virtual QString value() const = 0;
    // Sets the value by program: a masked field places the characters into
    // its input positions, a code box takes it as its shown code.
    virtual void setValue(const QString &value) = 0;
    // Empties the field (a code box: no entry selected, edit part empty).
    virtual void clear() = 0;

Q_SIGNALS:
    void valueChanged();

private:
    Design m_design;
};

class MaskedField : public HeaderField {
    Q_OBJECT
public:
    explicit MaskedField(Design design, QObject *parent = nullptr);

    const EditMask &editMask() const { return m_mask; }
    bool hasMask() const { return !m_mask.isEmpty(); }

    QString value() const override { return m_value; }
    void setValue(const QString &value) override;
    void clear() override { setValue(QString()); }

    // The shown text with literals and blanks (the value itself when unmasked).
    QString displayText() const;
    // Takes the text the user keyed into the widget (shown text with
    // literals and blanks when masked).
    void setDisplayText(const QString &shown);
    // True when `text` fits MaxLength counted in CP950 bytes (always true
    // when MaxLength is 0 or the field is masked).
    bool fitsMaxLength(const QString &text) const;
    // The longest start of `text` that fits MaxLength (whole characters).
    QString clipToMaxLength(const QString &text) const;

private:
    EditMask m_mask;
    QString m_value;
};

class CodeBoxField : public HeaderField {
    Q_OBJECT
public:
    explicit CodeBoxField(Design design, QObject *parent = nullptr);

    const QStringList &Values() const { return design().values; }
    const QStringList &Items() const { return design().items; }

    // Values[ItemIndex], or "" when no entry is selected.
    QString value() const override;
    // Makes `code` the shown code and selects the entry whose code equals it
    // exactly, or none (-1). No message.
    void setValue(const QString &code) override;
    void clear() override { setItemIndex(-1); }

    // The code shown in the edit part (not necessarily a stored value).
    const QString &shownCode() const { return m_shown; }
    // Same as setValue: the edit part's text changed (typed or by program).
    void setShownCode(const QString &code) { setValue(code); }
    int ItemIndex() const { return m_index; }
    // Selects entry `index` (-1: none) and shows its code ("" for none).
    void setItemIndex(int index);

Q_SIGNALS:
    void shownCodeChanged(const QString &code);
    void itemIndexChanged(int index);

private:
    void apply(const QString &shown, int index);

    QString m_shown;
    int m_index = -1;
};
