#include "tst_entryfixture.h"

#include "entry/Validation.h"

using validation::FaultKind;
Q_DECLARE_METATYPE(validation::FaultKind)

#include <QTest>

class tst_Validation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholeNumberAcceptsInt32WithHexPrefixes_data();
    void wholeNumberAcceptsInt32WithHexPrefixes();
    void checkReportsFaultMessageAndFocus_data();
    void checkReportsFaultMessageAndFocus();
    void firstFaultWins();
};

void tst_Validation::wholeNumberAcceptsInt32WithHexPrefixes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::newRow("digits") << "7" << true;
    QTest::newRow("signs") << "-12" << true;
    QTest::newRow("plus") << "+3" << true;
    QTest::newRow("dollar hex") << "$1F" << true;
    QTest::newRow("x hex") << "x1f" << true;
    QTest::newRow("X hex") << "X1F" << true;
    QTest::newRow("0x hex") << "0x7FFFFFFF" << true;
    QTest::newRow("0X hex") << "0X10" << true;
    QTest::newRow("max") << "2147483647" << true;
    QTest::newRow("min") << "-2147483648" << true;
    QTest::newRow("above max") << "2147483648" << false;
    QTest::newRow("hex above max") << "$80000000" << false;
    QTest::newRow("letters") << "1a" << false;
    QTest::newRow("decimal point") << "1.5" << false;
    QTest::newRow("inner blank") << "1 2" << false;
    QTest::newRow("sign alone") << "-" << false;
    QTest::newRow("prefix alone") << "$" << false;
    QTest::newRow("0x alone") << "0x" << false;
    QTest::newRow("sign before $") << "-$1F" << true;
    QTest::newRow("sign before 0x") << "+0x10" << true;
    QTest::newRow("hex min") << "-$80000000" << true;
    QTest::newRow("two signs") << "+-1" << false;
    QTest::newRow("sign after $") << "$-1" << false;
    QTest::newRow("hex digit in decimal") << "1F" << false;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("leading zeros") << "-0000000000002147483648" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("full-width digit") << "\uFF17" << false;
}

void tst_Validation::wholeNumberAcceptsInt32WithHexPrefixes()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QCOMPARE(validation::isWholeNumber(text), whole);
}

namespace {

// The form as plain data: header values by field name and the item rows' cells.
std::optional<validation::Fault> checkPlain(const EntryModel &form)
{
    validation::HeaderValues header;
    for (const HeaderField *f : form.fields())
        header.insert(f->name(), f->value());
    QList<QStringList> items;
    for (int r = 1; r < form.grid().rowCount(); ++r)
        items.append(form.grid().itemCells(r));
    return validation::check(header, items);
}

} // namespace

// Each row: header fields filled or not, one item row's cells, the message
// expected ("" = may be saved), its kind and the field that gets the focus.
// The model and the same values as plain data give the same fault.
void tst_Validation::checkReportsFaultMessageAndFocus_data()
{
    QTest::addColumn<bool>("header");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<FaultKind>("kind");
    QTest::addColumn<QString>("focus");

    QTest::newRow("fresh form") << false << 0 << "" << "請輸入完整資料!!" << FaultKind::HeaderMissing << "imp_appl_cust";
    QTest::newRow("empty item row") << true << -1 << "" << "請輸入項次*欄位完整資料!!" << FaultKind::CellEmpty << "";
    QTest::newRow("valid") << true << 0 << "" << "" << FaultKind() << "";
    QTest::newRow("1a") << true << 1 << "1a" << "請輸入項次*欄位資料為數字!!" << FaultKind::NotWholeNumber << "";
    QTest::newRow("blank 7 blank") << true << 1 << " 7 " << "" << FaultKind() << "";
    QTest::newRow("$1F") << true << 1 << "$1F" << "" << FaultKind() << "";
    QTest::newRow("16-byte declaration") << true << 2 << "ABCDEFGHIJKLMNOP" << "" << FaultKind() << "";
    QTest::newRow("17-byte declaration") << true << 2 << "ABCDEFGHIJKLMNOPQ"
                                         << "輸入出口報單*欄位資料過長!!,\n\r請輸入16碼即可" << FaultKind::CellTooLong << "";
    QTest::newRow("13-byte CCC code") << true << 3 << "1234567890123"
                                      << "輸入CCC碼*欄位資料過長!!,\n\r請輸入12碼即可" << FaultKind::CellTooLong << "";
    QTest::newRow("31 Chinese characters are 62 bytes")
        << true << 4 << QString(31, QChar(0x96fb)) << "輸入CCC碼中文名稱*欄位資料過長!!,\n\r請輸入60碼即可" << FaultKind::CellTooLong << "";
    QTest::newRow("long 規格 is never tested") << true << 5 << QString(300, QLatin1Char('x')) << "" << FaultKind() << "";
    QTest::newRow("blanks only count as empty") << true << 7 << "   " << "請輸入復退運進口數量*欄位完整資料!!" << FaultKind::CellEmpty << "";
    QTest::newRow("controls are trimmed too") << true << 10 << "\t25\x01" << "" << FaultKind() << "";
    QTest::newRow("unit of 5 bytes") << true << 8 << "SETSS" << "輸入數量單位*欄位資料過長!!,\n\r請輸入4碼即可" << FaultKind::CellTooLong << "";
    QTest::newRow("weight 1.5") << true << 10 << "1.5" << "請輸入重量*欄位資料為數字!!" << FaultKind::NotWholeNumber << "";
    QTest::newRow("cell CP950 cannot hold") << true << 9 << "caf\u00e9" << "輸入廠牌欄位資料含有無法存檔的字元「\u00e9」!!" << FaultKind::Unencodable << "";
    QTest::newRow("cell with a line end") << true << 6 << "a\nb" << "輸入型號欄位資料不可換行!!" << FaultKind::LineBreak << "";
}

void tst_Validation::checkReportsFaultMessageAndFocus()
{
    QFETCH(bool, header);
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(FaultKind, kind);
    QFETCH(QString, focus);
    EntryModel form;
    if (header) {
        form.field("imp_appl_cust")->setValue(QStringLiteral("AA"));
        form.field("appl_regno")->setValue(QStringLiteral("R"));
    }
    if (col >= 0)
        form.grid().setItemCells(1, validItem());
    if (col > 0)
        form.grid().setCell(1, col, text);
    const auto fault = validation::check(form);
    QCOMPARE(fault ? fault->message() : QString(), message);
    const auto plain = checkPlain(form);
    QCOMPARE(plain.has_value(), fault.has_value());
    if (!fault)
        return;
    QCOMPARE(fault->kind, kind);
    QCOMPARE(fault->fieldName, focus);
    QCOMPARE(fault->row, focus.isEmpty() ? 1 : -1);
    QCOMPARE(fault->col, focus.isEmpty() ? qMax(col, 1) : -1);
    QCOMPARE(plain->kind, fault->kind);
    QCOMPARE(plain->fieldName, fault->fieldName);
    QCOMPARE(plain->row, fault->row);
    QCOMPARE(plain->col, fault->col);
    QCOMPARE(plain->message(), fault->message());
}

void tst_Validation::firstFaultWins()
{
    EntryModel form;
    form.grid().setRowCount(4);
    form.grid().setItemCells(1, validItem());
    form.grid().setItemCells(2, validItem());
    form.grid().setCell(2, 8, QStringLiteral("TOOLONG"));
    form.grid().setCell(2, 3, QString());
    form.grid().setCell(3, 1, QStringLiteral("x"));
    form.field("appl_regno")->setValue(QStringLiteral("R"));
    form.field("appl_name")->setValue(QStringLiteral("caf\u00e9"));

    QCOMPARE(validation::check(form)->fieldName, QStringLiteral("imp_appl_cust"));
    form.field("imp_appl_cust")->setValue(QStringLiteral("AA"));
    auto fault = validation::check(form);  // row 2 before row 3, column 3 before column 8
    QCOMPARE(fault->message(), QStringLiteral("請輸入CCC碼*欄位完整資料!!"));
    QCOMPARE(fault->row, 2);
    form.grid().setCell(2, 3, QStringLiteral("1"));
    QCOMPARE(validation::check(form)->message(), validation::tooLongMessage(QStringLiteral("數量單位*"), 4));
    form.grid().setCell(2, 8, QStringLiteral("SET"));
    QCOMPARE(validation::check(form)->message(), validation::notNumberMessage(QStringLiteral("項次*")));
    form.grid().setCell(3, 1, QStringLiteral("3"));
    form.grid().setItemCells(3, validItem());
    fault = validation::check(form);  // the CP950 check comes last and names the label
    QCOMPARE(fault->message(), QStringLiteral("輸入申請人名稱欄位資料含有無法存檔的字元「\u00e9」!!"));
    QCOMPARE(fault->fieldName, QStringLiteral("appl_name"));
}

QTEST_GUILESS_MAIN(tst_Validation)
#include "tst_validation.moc"
