/*
 * Builds the fixed set of header fields and finds them again by name or kind. masked and
 * codeDesign turn a short argument list into a Design, from which the constructor makes the field
 * objects. Fields, grid and line buffer are QObject children of the model and are deleted with it.
 * The order of the field list matters to the save check, which walks it and reports the first
 * fault.
 */
#include "EntryModel.h"

namespace {

using Design = HeaderField::Design;

enum Need { Optional, Required };

// A required field is designed in aqua, the colour that asks the user to fill it.
Design masked(const char *name, int tab, const QString &caption, const char *mask, int maxLength,
              Need need = Optional, bool visible = true)
{
    // The required flag and the aqua background come from the same argument, so a masked field
    // cannot have one without the other.
    return Design{QString::fromLatin1(name), HeaderKind::MaskedEdit, tab, caption, QString::fromLatin1(mask),
                  maxLength, need == Required, need == Required ? clAqua : clWindow, visible};
}

Design codeDesign(const char *name, int tab, const QString &caption)
{
    // A code box is aqua yet not required, so leaving it empty does not stop a save.
    return Design{QString::fromLatin1(name), HeaderKind::CodeBox, tab, caption, QString(), -1, false, clAqua, true};
}

} // namespace

EntryModel::EntryModel(QObject *parent)
    : QObject(parent), m_grid(new DetailGrid(this)), m_lines(new StringList(this))
{
    // Twenty positions: 16 inputs (2 + 2 + 3 + 4 + 5) and four slashes. Flag 0 keeps the slashes
    // out of the value, which therefore has at most 16 characters.
    const char *declaration = "aa/aa/999/aaaa/99999;0;";
    const char *code10 = "aaaaaaaaaa;0;_";
    const QString tel = QStringLiteral("電話");
    const QString fax = QStringLiteral("傳真");

    // Each tab number equals the field's place in this list, so adding or moving a field means
    // renumbering those after it. The two lists of a code box pair by index and must stay equally
    // long. The hidden exp_appl_cust is a full member: it is cleared and checked like the others.
    m_fields = QList<HeaderField *>{
        new CodeBoxField(codeDesign("kind", 0, QStringLiteral("類別")), {QStringLiteral("1"), QStringLiteral("2")},
                         {QStringLiteral("國貨"), QStringLiteral("洋貨")}, this),
        new MaskedField(masked("imp_appl_cust", 1, QStringLiteral("進口報單號碼"), declaration, 20, Required), this),
        new MaskedField(masked("middle_no", 2, QStringLiteral("媒体申報代號"), code10, 10), this),
        new MaskedField(masked("applno_trov", 3, QStringLiteral("原合格證號"), "9a9a9999999-99-9;0;", 16), this),
        new MaskedField(masked("exp_appl_cust", 4, QStringLiteral("原出口報單號碼"), declaration, 20, Optional, false),
                        this),
        new MaskedField(masked("appl_regno", 5, QStringLiteral("申請人代號"), code10, 10, Required), this),
        new MaskedField(masked("appl_name", 6, QStringLiteral("申請人名稱"), "", 0), this),
        new MaskedField(masked("appl_c_address", 7, QStringLiteral("申請人地址中"), "", 120), this),
        new MaskedField(masked("appl_e_address", 8, QStringLiteral("英"), "", 120), this),
        new MaskedField(masked("appl_tel_1", 9, tel, "", 20), this),
        new MaskedField(masked("appl_tel_2", 10, tel, "", 20), this),
        new MaskedField(masked("appl_tel_3", 11, tel, "", 20), this),
        new MaskedField(masked("appl_fax_1", 12, fax, "", 20), this),
        new MaskedField(masked("appl_fax_2", 13, fax, "", 20), this),
        new CodeBoxField(codeDesign("return_code", 14, QStringLiteral("復退運原因代號")),
                         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                          QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")},
                         {QStringLiteral("規格不符"), QStringLiteral("部分退運"), QStringLiteral("參展品"),
                          QStringLiteral("不良品"), QStringLiteral("售後服務"), QStringLiteral("貿易糾紛"),
                          QStringLiteral("其他")},
                         this),
        new MaskedField(masked("return_country", 15, QStringLiteral("復退運國別"), "aaa;0;_", 3), this),
        new MaskedField(masked("goods_st_addr", 16, QStringLiteral("堆積地點"), "", 40), this),
    };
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
