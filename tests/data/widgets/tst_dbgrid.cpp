// The data-aware grid on a real client dataset over SQLite and PostgreSQL:
// fields as columns and records as rows, the record being edited and a new
// one, packets fetched as it scrolls (PacketRecords 5 on 1,000 rows, one
// cursor), the current line and the dataset's cursor following each other
// (a failed move puts the line back), RepaintControlGrids reaching a
// grid inside panels, and the headers' sizes.
#include "../CountingProvider.h"
#include "DataWidgetsTest.h"

#include "baseform/widgets/LauncherWidgets.h"
#include "data/widgets/DBEdit.h"
#include "data/widgets/DBGrid.h"
#include "data/widgets/DBGridModel.h"

#include <QFrame>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

using datatest::CountingProvider;
using namespace datawidgets;

namespace {

// A window with a grid (and an edit on the same data source) on item.
struct GridForm {
    Desk desk;
    CountingProvider counting{desk.provider.get()};
    QWidget window;
    DBGrid *grid = new DBGrid(&window);
    DBEdit *code = new DBEdit(&window);

    GridForm(const QString &backend, int rows, int packet) : desk(backend, QStringLiteral("grid"))
    {
        createItems(desk.db.get(), rows);
        desk.data->setProvider(&counting);
        desk.data->setPacketRecords(packet);
        auto *box = new QVBoxLayout(&window);
        box->addWidget(grid);
        box->addWidget(code);
        grid->setDataSource(desk.source.get());
        code->setDataSource(desk.source.get());
        code->setDataField(QStringLiteral("code"));
        window.resize(400, 320);
        desk.open(QStringLiteral("SELECT * FROM item ORDER BY id"));
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }
    DBGridModel *model() const { return grid->gridModel(); }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    int line() const { return grid->currentIndex().row(); }
    int fetched() const { return desk.data->RecordCount(); }
    // Rows the viewport shows at once.
    int visibleRows() const { return grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize(); }
};

} // namespace

class tst_DBGrid : public QObject {
    Q_OBJECT
private slots:
    void fieldsAreColumnsRecordsAreRows_data() { datatest::addBackends(); }
    void fieldsAreColumnsRecordsAreRows();
    void titlesHiddenColumnsAndEditing_data() { datatest::addBackends(); }
    void titlesHiddenColumnsAndEditing();
    void fetchesPacketsAsItScrolls_data() { datatest::addBackends(); }
    void fetchesPacketsAsItScrolls();
    void currentLineFollowsTheCursorBothWays_data() { datatest::addBackends(); }
    void currentLineFollowsTheCursorBothWays();
    void failedMovePutsTheLineBack_data() { datatest::addBackends(); }
    void failedMovePutsTheLineBack();
    void repaintControlGridsReachesANestedGrid_data() { datatest::addBackends(); }
    void repaintControlGridsReachesANestedGrid();
    void headersSizeByTheirTitles_data();
    void headersSizeByTheirTitles();
};

void tst_DBGrid::fieldsAreColumnsRecordsAreRows()
{
    QFETCH(QString, backend);
    GridForm form(backend, 3, -1);
    QVERIFY(form.show());
    DBGridModel *m = form.model();
    QCOMPARE(m->columnCount(), 3);
    QCOMPARE(m->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < 3; ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, QStringList({"id", "code", "qty"}));
    QCOMPARE(form.cell(1, 1), QStringLiteral("C2"));
    QCOMPARE(form.cell(2, 2), QStringLiteral("30"));
    QVERIFY(Qt::Alignment(m->index(0, 2).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    QCOMPARE(form.line(), 0);

    // The record being edited shows what its fields hold now.
    form.desk.data->Next();
    form.desk.data->Edit();
    form.desk.f("code")->setValue(QStringLiteral("X2"));
    QCOMPARE(form.cell(1, 1), QStringLiteral("X2"));
    form.desk.data->Cancel();
    QCOMPARE(form.cell(1, 1), QStringLiteral("C2"));

    // A new record has its own line where it goes, until it is dropped.
    form.desk.data->Insert();
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(form.line(), 1);
    QCOMPARE(m->headerData(1, Qt::Vertical).toString(), QStringLiteral("*"));
    QCOMPARE(form.cell(2, 1), QStringLiteral("C2"));  // the records below move down one
    form.desk.f("id")->setValue(7);
    form.desk.f("code")->setValue(QStringLiteral("N7"));
    QCOMPARE(form.cell(1, 1), QStringLiteral("N7"));
    form.desk.data->Cancel();
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(form.cell(1, 1), QStringLiteral("C2"));

    // Closed: nothing; opened again: everything.
    form.desk.data->Close();
    QCOMPARE(m->rowCount(), 0);
    QCOMPARE(m->columnCount(), 0);
    form.desk.data->Open();
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(form.line(), 0);
}

// Titles and hidden columns by field name, kept across a reopen; with
// Editing on, the first key typed into a cell starts the record's edit,
// Enter puts the text into the field, the next line posts it, a read-only
// field's cell does not open; off, no cell opens.
void tst_DBGrid::titlesHiddenColumnsAndEditing()
{
    QFETCH(QString, backend);
    GridForm form(backend, 3, -1);
    QVERIFY(form.show());
    DBGridModel *m = form.model();
    form.grid->setColumnVisible(QStringLiteral("ID"), false);
    form.grid->setColumnTitle(QStringLiteral("qty"), QStringLiteral("數量"));
    const auto headers = [m] {
        QStringList h;
        for (int c = 0; c < m->columnCount(); ++c)
            h << m->headerData(c, Qt::Horizontal).toString();
        return h;
    };
    QCOMPARE(headers(), QStringList({"code", "數量"}));
    QCOMPARE(form.cell(2, 1), QStringLiteral("30"));
    form.desk.data->Close();
    form.desk.data->Open();
    QCOMPARE(headers(), QStringList({"code", "數量"}));

    // Off: a key on a cell opens nothing.
    QTest::mouseClick(form.grid->viewport(), Qt::LeftButton, {},
                      form.grid->visualRect(m->index(1, 1)).center());
    QTRY_COMPARE(form.desk.f("id")->asInteger(), 2);
    QTest::keyClicks(form.grid, QStringLiteral("5"));
    QCOMPARE(form.desk.data->State(), dsBrowse);

    form.grid->setEditing(true);
    QTest::keyClick(form.grid, Qt::Key_5);  // opens the cell with the key
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != form.grid);
    QCOMPARE(form.desk.data->State(), dsEdit);  // the first change starts the edit
    QTest::keyClick(editor, Qt::Key_5);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(form.desk.f("qty")->asInteger(), 55);
    QCOMPARE(form.desk.f("qty")->asInteger(), 55);
    QCOMPARE(form.cell(1, 1), QStringLiteral("55"));
    QCOMPARE(QApplication::focusWidget(), form.grid);
    QTest::keyClick(form.grid, Qt::Key_Down);  // the next line posts it
    QTRY_COMPARE(form.desk.data->State(), dsBrowse);
    QCOMPARE(form.desk.f("id")->asInteger(), 3);
    form.desk.data->Prior();
    QCOMPARE(form.desk.f("qty")->asInteger(), 55);

    // A text the field refuses goes to the application; the cell keeps its value.
    ErrorLog errors;
    QVERIFY(!m->setData(m->index(1, 1), QStringLiteral("many")));
    QCOMPARE(errors.take().size(), 1);
    QCOMPARE(form.desk.f("qty")->asInteger(), 55);
    form.desk.data->Cancel();

    form.desk.f("code")->setReadOnly(true);
    QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
}

void tst_DBGrid::fetchesPacketsAsItScrolls()
{
    QFETCH(QString, backend);
    GridForm form(backend, 1000, 5);
    QCOMPARE(form.fetched(), 5);
    QVERIFY(form.show());
    // The grid asks for packets until its window is full, and no more.
    QTRY_VERIFY(form.fetched() >= form.visibleRows());
    QTest::qWait(50);
    const int filled = form.fetched();
    QVERIFY2(filled < form.visibleRows() + 10, qPrintable(QString::number(filled)));
    QCOMPARE(filled % 5, 0);
    QCOMPARE(form.model()->rowCount(), filled);

    // Scrolled to the end: the next packet.
    QScrollBar *bar = form.grid->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCOMPARE(form.fetched(), filled + 5);
    QCOMPARE(form.model()->rowCount(), filled + 5);
    QCOMPARE(form.cell(filled + 4, 1), QStringLiteral("C%1").arg(filled + 5));

    // Going down line by line fetches whenever the end is reached; the
    // cursor follows.
    form.grid->setFocus();
    form.grid->setCurrentIndex(form.model()->index(0, 0));
    QTRY_COMPARE(form.desk.data->RecNo(), 1);
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(form.grid, Qt::Key_Down);
    QCOMPARE(form.line(), 40);
    QTRY_COMPARE(form.desk.data->RecNo(), 41);
    QVERIFY(form.fetched() > 41 && form.fetched() < 100);
    QCOMPARE(form.code->text(), QStringLiteral("C41"));

    // Ctrl+End: the last record, everything fetched.
    QTest::keyClick(form.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(form.fetched(), 1000);
    QCOMPARE(form.model()->rowCount(), 1000);
    QTRY_COMPARE(form.line(), 999);
    QCOMPARE(form.desk.data->RecNo(), 1000);
    QCOMPARE(form.cell(999, 1), QStringLiteral("C1000"));
    QVERIFY(!form.model()->canFetchMore(QModelIndex()));
    QCOMPARE(form.counting.opens, 1);  // every packet from the one cursor
}

void tst_DBGrid::currentLineFollowsTheCursorBothWays()
{
    QFETCH(QString, backend);
    GridForm form(backend, 30, 10);
    QVERIFY(form.show());
    ErrorLog errors;

    // The cursor moves the line, also past what was fetched.
    form.desk.data->Next();
    QCOMPARE(form.line(), 1);
    form.desk.data->MoveBy(12);
    QCOMPARE(form.fetched(), 20);
    QCOMPARE(form.model()->rowCount(), 20);
    QCOMPARE(form.line(), 13);
    form.desk.data->First();
    QCOMPARE(form.line(), 0);
    QVERIFY(form.grid->selectionModel()->isRowSelected(0, QModelIndex()));

    // A click or a key moves the cursor.
    const QRect third = form.grid->visualRect(form.model()->index(2, 1));
    QTest::mouseClick(form.grid->viewport(), Qt::LeftButton, {}, third.center());
    QTRY_COMPARE(form.desk.data->RecNo(), 3);
    QCOMPARE(form.code->text(), QStringLiteral("C3"));
    QTest::keyClick(form.grid, Qt::Key_Up);
    QTRY_COMPARE(form.desk.data->RecNo(), 2);

    // Leaving a record being edited posts it first, as every move does.
    form.code->setFocus();
    QTRY_VERIFY(form.code->hasFocus());
    form.code->selectAll();
    QTest::keyClicks(form.code, QStringLiteral("Z2"));
    QCOMPARE(form.desk.data->State(), dsEdit);
    const QRect fifth = form.grid->visualRect(form.model()->index(4, 1));
    QTest::mouseClick(form.grid->viewport(), Qt::LeftButton, {}, fifth.center());
    QTRY_COMPARE(form.desk.data->RecNo(), 5);
    QCOMPARE(form.desk.data->State(), dsBrowse);
    QCOMPARE(form.cell(1, 1), QStringLiteral("Z2"));
    QCOMPARE(form.line(), 4);
    QCOMPARE(form.desk.data->ChangeCount(), 1);

    // A new record that was left untouched goes away; the line picked is
    // still the record picked.
    form.desk.data->Insert();  // at line 4
    QCOMPARE(form.model()->rowCount(), 21);
    const QRect eighth = form.grid->visualRect(form.model()->index(7, 1));  // C7, below the new one
    QTest::mouseClick(form.grid->viewport(), Qt::LeftButton, {}, eighth.center());
    QTRY_COMPARE(form.desk.data->State(), dsBrowse);
    QCOMPARE(form.model()->rowCount(), 20);
    QCOMPARE(form.desk.f("code")->asString(), QStringLiteral("C7"));
    QCOMPARE(form.line(), 6);
    QVERIFY(errors.take().isEmpty());
}

void tst_DBGrid::failedMovePutsTheLineBack()
{
    QFETCH(QString, backend);
    GridForm form(backend, 10, -1);
    QVERIFY(form.show());
    ErrorLog errors;
    form.desk.data->Next();
    form.desk.data->Insert();  // at line 1; code is required
    form.desk.f("id")->setValue(99);
    const QRect fourth = form.grid->visualRect(form.model()->index(3, 1));
    QTest::mouseClick(form.grid->viewport(), Qt::LeftButton, {}, fourth.center());
    QTRY_COMPARE(errors.messages.size(), 1);
    QVERIFY2(errors.messages.first().contains(QLatin1String("code")), qPrintable(errors.messages.first()));
    QCOMPARE(form.desk.data->State(), dsInsert);
    QCOMPARE(form.line(), 1);
    QCOMPARE(form.desk.f("id")->asInteger(), 99);  // nothing lost
    QTRY_VERIFY(form.code->hasFocus());            // the field that needs a value
}

void tst_DBGrid::repaintControlGridsReachesANestedGrid()
{
    QFETCH(QString, backend);
    GridForm form(backend, 3, -1);
    // The grid two panels deep, beside a plain table view.
    auto *outer = new QFrame(&form.window);
    auto *inner = new QFrame(outer);
    auto *nested = new DBGrid(inner);
    nested->setDataSource(form.desk.source.get());
    (new QVBoxLayout(inner))->addWidget(nested);
    (new QVBoxLayout(outer))->addWidget(inner);
    auto *plain = new QTableView(&form.window);
    form.window.layout()->addWidget(outer);
    form.window.layout()->addWidget(plain);
    nested->setMinimumHeight(80);
    plain->setMinimumHeight(80);
    form.window.resize(400, 600);
    QVERIFY(form.show());

    struct PaintCounter : QObject {
        QMap<QObject *, int> paints;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints[watched];
            return false;
        }
    } counter;
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(nested), static_cast<QAbstractItemView *>(form.grid),
                                    static_cast<QAbstractItemView *>(plain)})
        view->viewport()->installEventFilter(&counter);
    QTest::qWait(50);
    counter.paints.clear();
    RepaintControlGrids(&form.window);
    QVERIFY(counter.paints.value(nested->viewport()) > 0);
    QVERIFY(counter.paints.value(form.grid->viewport()) > 0);
    QCOMPARE(counter.paints.value(plain->viewport()), 0);  // not a data-aware grid
    QCOMPARE(nested->gridModel()->rowCount(), 3);
}

DATAWIDGETS_TEST_MAIN(tst_DBGrid)
#include "tst_dbgrid.moc"

void tst_DBGrid::headersSizeByTheirTitles_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<bool>("boldWider");
    QTest::newRow("the forms' Ming face") << QStringLiteral("AR PL UMing TW") << false;
    QTest::newRow("a face with a wider bold") << QStringLiteral("DejaVu Sans") << true;
}

// The headers measure their titles in the font they are drawn in for their
// own size, and a section sized to its contents as Qt's own header does
// (in bold, as a highlighted title is drawn); in the forms' Ming face both
// come out as Qt's header makes them. They click and highlight as the
// table view's own.
void tst_DBGrid::headersSizeByTheirTitles()
{
    QFETCH(QString, face);
    QFETCH(bool, boldWider);
    GridForm form(testdb::backends().first(), 3, -1);
    QFont font(face);
    font.setPixelSize(16);
    form.grid->setFont(font);
    form.grid->setColumnTitle(QStringLiteral("code"), QStringLiteral("出口報單*"));
    form.grid->setColumnTitle(QStringLiteral("qty"), QStringLiteral("CCC碼中文名稱*"));
    QVERIFY(form.show());
    for (QHeaderView *header : {form.grid->horizontalHeader(), form.grid->verticalHeader()}) {
        QHeaderView plain(header->orientation());
        plain.setFont(header->font());
        plain.setModel(form.model());
        QVERIFY(header->sectionsClickable());
        QVERIFY(header->highlightSections());
        QCOMPARE(header->defaultAlignment(), form.grid->verticalHeader() == header
                                                 ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                                 : plain.defaultAlignment());
        for (int i = 0; i < header->count(); ++i)
            QCOMPARE(header->sectionSizeHint(i), plain.sectionSizeHint(i));
        if (!boldWider)
            QCOMPARE(header->sizeHint(), plain.sizeHint());
        else if (header->orientation() == Qt::Horizontal)
            QVERIFY(header->sizeHint().width() < plain.sizeHint().width());
    }
}
