#include "EntryModel.h"

EntryModel::EntryModel(QObject *parent)
    : QObject(parent), m_grid(new DetailGrid(this)), m_lines(new StringList(this))
{
    for (const appform::FieldDesign &design : appform::headerFields()) {
        if (design.kind == HeaderKind::CodeBox)
            m_fields.append(new CodeBoxField(design, this));
        else
            m_fields.append(new MaskedField(design, this));
    }
}

HeaderField *EntryModel::field(const QString &name) const
{
    // The whole list is tried for an exact match first, so a name that differs only in case cannot
    // win by standing earlier.
    for (HeaderField *f : m_fields)
        if (f->name() == name)
            return f;
    for (HeaderField *f : m_fields)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

MaskedField *EntryModel::maskedField(const QString &name) const
{
    // The result is also null when the name belongs to a field of the other kind.
    return qobject_cast<MaskedField *>(field(name));
}

CodeBoxField *EntryModel::codeBox(const QString &name) const
{
    return qobject_cast<CodeBoxField *>(field(name));
}

void EntryModel::clear()
{
    // Fields that held something emit valueChanged as they empty. The line buffer is not touched
    // here; load clears it separately.
    for (HeaderField *f : m_fields)
        f->clear();
    m_grid->clearCells();
}
