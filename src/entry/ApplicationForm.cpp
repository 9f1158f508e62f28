#include "entry/ApplicationForm.h"

#include "entry/EditMask.h"

namespace appform {
namespace {

enum Need { Optional, Required };

// A required field is designed in aqua, the colour that asks the user to fill it.
FieldDesign masked(const char *name, int tab, const QString &caption, const char *mask, int maxLength,
                   Need need = Optional, bool visible = true)
{
    return FieldDesign{QString::fromLatin1(name), HeaderKind::MaskedEdit, tab, caption, QString::fromLatin1(mask),
                       maxLength, need == Required, need == Required ? clAqua : clWindow, visible, {}, {}};
}

FieldDesign codeBox(const char *name, int tab, const QString &caption, QStringList values, QStringList items)
{
    return FieldDesign{QString::fromLatin1(name), HeaderKind::CodeBox, tab, caption, QString(), -1, false, clAqua,
                       true, std::move(values), std::move(items)};
}

ItemColumn bytes(int column, const QString &header, const char *field, int width, int maxBytes)
{
    return ItemColumn{column, header, QString::fromLatin1(field), width, maxBytes, false};
}

ItemColumn wholeNumber(int column, const QString &header, const char *field, int width)
{
    return ItemColumn{column, header, QString::fromLatin1(field), width, 0, true};
}

// A code in the register's column: two characters, room beyond the one-digit codes.
constexpr int kCodeLength = 2;

} // namespace

const QList<FieldDesign> &headerFields()
{
    static const QList<FieldDesign> fields = [] {
        const char *declaration = "aa/aa/999/aaaa/99999;0;";
        const char *code10 = "aaaaaaaaaa;0;_";
        const QString tel = QStringLiteral("電話");
        const QString fax = QStringLiteral("傳真");
        return QList<FieldDesign>{
            codeBox("kind", 0, QStringLiteral("類別"), {QStringLiteral("1"), QStringLiteral("2")},
                    {QStringLiteral("國貨"), QStringLiteral("洋貨")}),
            masked("imp_appl_cust", 1, QStringLiteral("進口報單號碼"), declaration, 20, Required),
            masked("middle_no", 2, QStringLiteral("媒体申報代號"), code10, 10),
            masked("applno_trov", 3, QStringLiteral("原合格證號"), "9a9a9999999-99-9;0;", 16),
            masked("exp_appl_cust", 4, QStringLiteral("原出口報單號碼"), declaration, 20, Optional, false),
            masked("appl_regno", 5, QStringLiteral("申請人代號"), code10, 10, Required),
            masked("appl_name", 6, QStringLiteral("申請人名稱"), "", 0),
            masked("appl_c_address", 7, QStringLiteral("申請人地址中"), "", 120),
            masked("appl_e_address", 8, QStringLiteral("英"), "", 120),
            masked("appl_tel_1", 9, tel, "", 20),
            masked("appl_tel_2", 10, tel, "", 20),
            masked("appl_tel_3", 11, tel, "", 20),
            masked("appl_fax_1", 12, fax, "", 20),
            masked("appl_fax_2", 13, fax, "", 20),
            codeBox("return_code", 14, QStringLiteral("復退運原因代號"),
                    {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                     QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")},
                    {QStringLiteral("規格不符"), QStringLiteral("部分退運"), QStringLiteral("參展品"),
                     QStringLiteral("不良品"), QStringLiteral("售後服務"), QStringLiteral("貿易糾紛"),
                     QStringLiteral("其他")}),
            masked("return_country", 15, QStringLiteral("復退運國別"), "aaa;0;_", 3),
            masked("goods_st_addr", 16, QStringLiteral("堆積地點"), "", 40),
        };
    }();
    return fields;
}

const FieldDesign *headerField(const QString &name)
{
    for (const FieldDesign &f : headerFields())
        if (f.name == name)
            return &f;
    return nullptr;
}

int storedLength(const FieldDesign &field)
{
    if (field.kind == HeaderKind::CodeBox)
        return kCodeLength;
    return int(EditMask(field.mask).inputCount());
}

bool ItemColumn::required() const
{
    return header.contains(kRequiredMark);
}

const QList<ItemColumn> &itemColumns()
{
    static const QList<ItemColumn> columns{
        wholeNumber(1, QStringLiteral("項次*"), "item_no", 95),
        bytes(2, QStringLiteral("出口報單*"), "exp_decl_no", 200, 16),
        bytes(3, QStringLiteral("CCC碼*"), "ccc_code", 206, 12),
        bytes(4, QStringLiteral("CCC碼中文名稱*"), "ccc_name", 152, 60),
        bytes(5, QStringLiteral("規格"), "spec", 149, 100),
        bytes(6, QStringLiteral("型號"), "model", 107, 50),
        wholeNumber(7, QStringLiteral("復退運進口數量*"), "qty", 139),
        bytes(8, QStringLiteral("數量單位*"), "unit", 176, 4),
        bytes(9, QStringLiteral("廠牌"), "brand", 190, 40),
        wholeNumber(10, QStringLiteral("重量*"), "weight", 89),
    };
    Q_ASSERT(columns.size() == kItemColumnCount);
    return columns;
}

const ItemColumn &itemColumn(int col)
{
    static const ItemColumn none;
    const QList<ItemColumn> &columns = itemColumns();
    return col >= 1 && col <= columns.size() ? columns.at(col - 1) : none;
}

} // namespace appform
