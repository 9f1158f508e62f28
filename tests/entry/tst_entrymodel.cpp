#include "entry/DataFile.h"
#include "entry/EntryModel.h"
#include "platform/Exceptions.h"

#include <QSignalSpy>
#include <QTest>

class tst_EntryModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerFieldsComeInDesignedTabOrder();
    void codeBoxValue_data();
    void codeBoxValue();
    void codeBoxSignals();
    void maskedFieldSignalsOnlyOnChange();
    void unmaskedMaxLengthCountsBytes();
    void gridAtCreation();
    void gridKeepsHeaderAndOneItemRow();
    void clearKeepsShape();
};

void tst_EntryModel::headerFieldsComeInDesignedTabOrder()
{
    EntryModel form;
    const QStringList names{"kind", "imp_appl_cust", "middle_no", "applno_trov", "exp_appl_cust", "appl_regno",
                            "appl_name", "appl_c_address", "appl_e_address", "appl_tel_1", "appl_tel_2",
                            "appl_tel_3", "appl_fax_1", "appl_fax_2", "return_code", "return_country",
                            "goods_st_addr"};
    QCOMPARE(form.fields().size(), names.size());
    QList<int> tabs;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const HeaderField *f = form.fields().at(i);
        QCOMPARE(f->name(), names.at(i));
        QCOMPARE(f->tabOrder(), int(i));  // component order is the tab order; every position below 17 once
        QVERIFY(f->tabOrder() < datafile::kHeaderLineCount);
        QCOMPARE(f->kind(), i == 0 || i == 14 ? HeaderKind::CodeBox : HeaderKind::MaskedEdit);
    }
    QStringList required;
    for (const HeaderField *f : form.fields())
        if (f->required())
            required << f->name();
    QCOMPARE(required, QStringList({"imp_appl_cust", "appl_regno"}));
    QVERIFY(!form.field("exp_appl_cust")->isVisible());
    QCOMPARE(form.maskedField("applno_trov")->editMask().inputCount(), 14);
    QCOMPARE(form.maskedField("appl_c_address")->maxLength(), 120);
    QCOMPARE(form.field("appl_tel_3")->caption(), QStringLiteral("電話"));
    QCOMPARE(form.field("KIND"), form.field("kind"));
    QCOMPARE(form.codeBox("return_code")->Items().at(3), QStringLiteral("不良品"));
}

void tst_EntryModel::codeBoxValue_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("stored");
    // Indexes count from 0, so code 2 sits at index 1.
    QTest::newRow("known code") << "2" << 1 << "2";
    QTest::newRow("unknown code") << "9" << -1 << "";
    QTest::newRow("exact match only") << " 2" << -1 << "";
    QTest::newRow("empty") << "" << -1 << "";
}

void tst_EntryModel::codeBoxValue()
{
    QFETCH(QString, set);
    QFETCH(int, index);
    QFETCH(QString, stored);
    EntryModel form;
    CodeBoxField *kind = form.codeBox("kind");
    kind->setValue(set);
    // An unknown code is kept for display only: setting 9 leaves shownCode() at 9, ItemIndex() at
    // -1 and value() empty.
    QCOMPARE(kind->shownCode(), set);
    QCOMPARE(kind->ItemIndex(), index);
    QCOMPARE(kind->value(), stored);
    kind->clear();
    QCOMPARE(kind->shownCode(), QString());
    QCOMPARE(kind->ItemIndex(), -1);
}

void tst_EntryModel::codeBoxSignals()
{
    EntryModel form;
    CodeBoxField *box = form.codeBox("return_code");
    QSignalSpy values(box, &HeaderField::valueChanged);
    QSignalSpy indexes(box, &CodeBoxField::itemIndexChanged);
    // Choosing index 3 selects code 4, and this one change emits each of the two signals once.
    box->setItemIndex(3);
    QCOMPARE(box->shownCode(), QStringLiteral("4"));
    QCOMPARE(indexes.size(), 1);
    QCOMPARE(values.size(), 1);
    box->setValue(QStringLiteral("4"));  // the widget writing back: no echo
    QCOMPARE(values.size(), 1);
    QCOMPARE(indexes.size(), 1);
}

void tst_EntryModel::maskedFieldSignalsOnlyOnChange()
{
    EntryModel form;
    MaskedField *f = form.maskedField("imp_appl_cust");
    QSignalSpy spy(f, &HeaderField::valueChanged);
    // The slashes and the unfilled places are not part of the value: AA/NB/ followed by blanks in
    // the mask gives AANB.
    f->setDisplayText(QStringLiteral("AA/NB/___/____/_____"));
    QCOMPARE(f->value(), QStringLiteral("AANB"));
    f->setValue(QStringLiteral("AANB"));
    // The two trailing blanks land on places that are already empty, so nothing changes and the
    // count stays at the one signal from setDisplayText.
    f->setValue(QStringLiteral("AANB  "));  // the same value once placed in the mask
    QCOMPARE(spy.size(), 1);
    QCOMPARE(f->displayText(), QStringLiteral("AA/NB/___/____/_____"));
}

void tst_EntryModel::unmaskedMaxLengthCountsBytes()
{
    EntryModel form;
    const MaskedField *f = form.maskedField("goods_st_addr");  // 40
    QVERIFY(f->fitsMaxLength(QString(20, QChar(0x6e2f))));     // 20 Chinese characters = 40 bytes
    QVERIFY(!f->fitsMaxLength(QString(21, QChar(0x6e2f))));
    // 500 one-byte letters pass here, so this field does not share the 40-byte limit.
    QVERIFY(form.maskedField("appl_name")->fitsMaxLength(QString(500, QLatin1Char('x'))));
    // The text is 1 + 20 * 2 = 41 bytes. A plain cut at 40 would split the last character, so that
    // character goes whole and 1 + 19 * 2 = 39 bytes remain.
    QCOMPARE(f->clipToMaxLength(QStringLiteral("a") + QString(20, QChar(0x6e2f))),
             QStringLiteral("a") + QString(19, QChar(0x6e2f)));  // never half a character
}

void tst_EntryModel::gridAtCreation()
{
    EntryModel form;
    const DetailGrid &grid = form.grid();
    // A new grid has the heading row 0 and one item row; column 0 is extra, beside the ten item
    // columns.
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.columnCount(), 11);
    QCOMPARE(grid.headerText(0), QString());
    QCOMPARE(grid.headerText(1), QStringLiteral("項次*"));
    QCOMPARE(grid.headerText(7), QStringLiteral("復退運進口數量*"));
    QCOMPARE(grid.headerText(10), QStringLiteral("重量*"));
    QCOMPARE(DetailGrid::columnWidth(0), 38);
    QCOMPARE(DetailGrid::columnWidth(10), 89);
    QCOMPARE(grid.currentRow(), 1);
    QCOMPARE(grid.currentCol(), 1);
    // Row 0 and column 0 are fixed, so item cells start at (1, 1), which is also where the current
    // cell starts.
    QVERIFY(!(grid.flags(grid.index(0, 3)) & Qt::ItemIsEditable));
    QVERIFY(!(grid.flags(grid.index(1, 0)) & Qt::ItemIsEditable));
    QVERIFY(grid.flags(grid.index(1, 3)) & Qt::ItemIsEditable);
    QCOMPARE(grid.data(grid.index(0, 2)).toString(), QStringLiteral("出口報單*"));
}

void tst_EntryModel::gridKeepsHeaderAndOneItemRow()
{
    EntryModel form;
    DetailGrid &grid = form.grid();
    grid.setRowCount(5);
    grid.setCell(4, 2, QStringLiteral("last"));
    grid.setCurrentCell(4, 3);
    QVERIFY(grid.removeRows(3, 2));
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.currentRow(), 2);  // moved up to the new last row
    QCOMPARE(grid.currentCol(), 3);
    QVERIFY(!grid.removeRows(0, 1));  // the header row stays
    QVERIFY(!grid.removeRows(1, 2));  // so does one item row
    grid.setRowCount(0);
    QCOMPARE(grid.rowCount(), 2);
    QVERIFY(grid.insertRows(1, 2));
    QCOMPARE(grid.rowCount(), 4);
    QCOMPARE(grid.headerText(1), QStringLiteral("項次*"));
    QVERIFY_THROWS_EXCEPTION(EListError, grid.setCell(4, 1, QStringLiteral("x")));
    QVERIFY(grid.setData(grid.index(2, 5), QStringLiteral("14吋")));
    QCOMPARE(grid.cell(2, 5), QStringLiteral("14吋"));
    QVERIFY(!grid.setData(grid.index(0, 5), QStringLiteral("x")));
}

void tst_EntryModel::clearKeepsShape()
{
    EntryModel form;
    form.grid().setRowCount(4);
    form.grid().setCell(3, 9, QStringLiteral("ACME"));
    form.grid().setCurrentCell(3, 9);
    form.codeBox("kind")->setValue(QStringLiteral("2"));
    form.field("appl_name")->setValue(QStringLiteral("x"));
    form.clear();
    // clear() empties values but keeps the row count, the headings and the current cell.
    QCOMPARE(form.grid().rowCount(), 4);
    QCOMPARE(form.grid().cell(3, 9), QString());
    QCOMPARE(form.grid().headerText(9), QStringLiteral("廠牌"));
    QCOMPARE(form.grid().currentRow(), 3);
    QCOMPARE(form.codeBox("kind")->shownCode(), QString());
    QCOMPARE(form.codeBox("kind")->ItemIndex(), -1);
    QCOMPARE(form.field("appl_name")->value(), QString());
}

QTEST_GUILESS_MAIN(tst_EntryModel)
#include "tst_entrymodel.moc"
