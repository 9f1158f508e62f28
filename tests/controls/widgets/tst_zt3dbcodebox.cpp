// The data-aware code box on a real client dataset over SQLite and
// PostgreSQL: the field's code shown as the cursor moves (a code the list
// lacks shown with no entry selected, and never refused), what the user
// types or picks going into the field at once as the stored value (the
// code of the selected entry, nothing for an unknown code), the edit that
// the first change starts, and a box that takes no change while the field,
// the link or the data source does not.
#include "DataWidgetsTest.h"
#include "ScriptedUser.h"

#include "controls/widgets/Zt3DBCodeBox.h"
#include "platform/Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>

using namespace datawidgets;

namespace {

const QStringList kCodes = {"1", "2"};
const QStringList kTexts = {"國貨", "洋貨"};
const QString kRefusal = QStringLiteral("代碼不存在，請重新輸入！");

// A window with the box on app.kind and an edit to move the focus to.
struct Form {
    Desk desk;
    QWidget window;
    TZDBCodeBox *box = new TZDBCodeBox(&window);
    QLineEdit *other = new QLineEdit(&window);
    testsupport::Boxes user;  // closes every box with OK; what was shown, in order

    explicit Form(const QString &backend) : desk(backend, QStringLiteral("dbcodebox"))
    {
        datatest::exec(desk.db.get(), QStringLiteral("CREATE TABLE app (id INTEGER PRIMARY KEY, kind VARCHAR(2))"));
        datatest::exec(desk.db.get(), QStringLiteral("INSERT INTO app VALUES (1, '2')"));
        datatest::exec(desk.db.get(), QStringLiteral("INSERT INTO app VALUES (2, '9')"));
        datatest::exec(desk.db.get(), QStringLiteral("INSERT INTO app VALUES (3, NULL)"));
        window.resize(300, 100);
        box->setGeometry(5, 5, 185, 29);
        other->setGeometry(5, 50, 100, 24);
        box->setItems(kTexts);
        box->setValues(kCodes);
        box->setDataSource(desk.source.get());
        box->setDataField(QStringLiteral("kind"));
        desk.open(QStringLiteral("SELECT * FROM app ORDER BY id"));
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }
    void focusEdit()
    {
        box->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box->EditPart()));
    }
    void pick(int index)
    {
        box->ListPart()->showPopup();
        QAbstractItemView *view = box->ListPart()->view();
        view->setCurrentIndex(view->model()->index(index, 0));
        QTest::keyClick(view, Qt::Key_Return);
    }
    QVariant field() const { return desk.f("kind")->value(); }
};

} // namespace

class tst_Zt3DBCodeBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheFieldsCodeAsTheCursorMoves_data() { datatest::addBackends(); }
    void showsTheFieldsCodeAsTheCursorMoves();
    void whatTheUserGivesGoesIntoTheFieldAtOnce_data();
    void whatTheUserGivesGoesIntoTheFieldAtOnce();
    void noChangeWhereTheFieldTakesNone_data();
    void noChangeWhereTheFieldTakesNone();
};

void tst_Zt3DBCodeBox::showsTheFieldsCodeAsTheCursorMoves()
{
    QFETCH(QString, backend);
    Form f(backend);
    QVERIFY(f.show());
    QCOMPARE(f.box->Text(), QStringLiteral("2"));
    QCOMPARE(f.box->ListPart()->currentText(), QStringLiteral("洋貨"));
    f.desk.data->Next();
    QCOMPARE(f.box->Text(), QStringLiteral("9"));  // not in the list: shown, nothing selected
    QCOMPARE(f.box->ItemIndex(), -1);
    // Passing through the box leaves a code the program showed alone.
    f.focusEdit();
    f.other->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.other));
    QVERIFY(f.user.texts().isEmpty());
    f.desk.data->Next();
    QCOMPARE(f.box->Text(), QString());
    QCOMPARE(f.desk.data->State(), dsBrowse);  // showing a record is no change

    f.desk.data->Close();
    QCOMPARE(f.box->Text(), QString());
    QVERIFY(f.box->EditPart()->isReadOnly());
    f.desk.data->Open();
    QCOMPARE(f.box->Text(), QStringLiteral("2"));
    QVERIFY(!f.box->EditPart()->isReadOnly());
}

void tst_Zt3DBCodeBox::whatTheUserGivesGoesIntoTheFieldAtOnce_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QVariant>("stored");  // in the field before the box is left, and in the database
    QTest::addColumn<bool>("refused");     // leaving shows the refusal and keeps the focus
    for (const QString &b : testdb::backends()) {
        const auto row = [&b](const char *name) { return &QTest::newRow(qPrintable(b + QLatin1Char('/') + QLatin1String(name))); };
        *row("typed code") << b << "type 1" << QVariant(QStringLiteral("1")) << false;
        *row("picked from the list") << b << "pick 0" << QVariant(QStringLiteral("1")) << false;
        *row("deleted") << b << "delete" << QVariant() << false;
        *row("typed unknown code") << b << "type 9" << QVariant() << true;
    }
}

void tst_Zt3DBCodeBox::whatTheUserGivesGoesIntoTheFieldAtOnce()
{
    QFETCH(QString, backend);
    QFETCH(QString, action);
    QFETCH(QVariant, stored);
    QFETCH(bool, refused);
    Form f(backend);
    QVERIFY(f.show());
    f.focusEdit();
    f.box->EditPart()->selectAll();
    if (action.startsWith(QLatin1String("type")))
        QTest::keyClicks(f.box->EditPart(), action.mid(5));
    else if (action == QLatin1String("delete"))
        QTest::keyClick(f.box->EditPart(), Qt::Key_Backspace);
    else
        f.pick(action.mid(5).toInt());
    QCOMPARE(f.desk.data->State(), dsEdit);
    // Already in the record: a navigator action, a post or a query reads it
    // without the box having been left.
    QCOMPARE(f.field().isNull(), stored.isNull());
    if (!stored.isNull())
        QCOMPARE(f.field().toString(), stored.toString());

    QTest::keyClick(f.box->EditPart(), Qt::Key_Tab);
    if (refused) {
        QTRY_COMPARE(f.user.texts(), QStringList{kRefusal});
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.box->EditPart()));
        QCOMPARE(f.box->Text(), QStringLiteral("9"));  // kept for the user to correct
    } else {
        QVERIFY(f.user.texts().isEmpty());
    }
    f.desk.save();
    const QVariant inDb = f.desk.stored(QStringLiteral("SELECT kind FROM app WHERE id = 1"));
    QCOMPARE(inDb.isNull(), stored.isNull());
    if (!stored.isNull())
        QCOMPARE(inDb.toString(), stored.toString());
}

void tst_Zt3DBCodeBox::noChangeWhereTheFieldTakesNone_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("blocker");
    for (const QString &b : testdb::backends())
        for (const char *blocker : {"link read-only", "field read-only", "no AutoEdit"})
            QTest::newRow(qPrintable(b + QLatin1Char('/') + QLatin1String(blocker))) << b << QString::fromLatin1(blocker);
}

void tst_Zt3DBCodeBox::noChangeWhereTheFieldTakesNone()
{
    QFETCH(QString, backend);
    QFETCH(QString, blocker);
    Form f(backend);
    QVERIFY(f.show());
    if (blocker == QLatin1String("link read-only"))
        f.box->setReadOnly(true);
    else if (blocker == QLatin1String("field read-only")) {
        f.desk.f("kind")->setReadOnly(true);
        f.desk.data->Next();  // the controls see the field anew with each record
        f.desk.data->Prior();
    } else
        f.desk.source->setAutoEdit(false);
    f.focusEdit();
    f.box->EditPart()->selectAll();
    QTest::keyClick(f.box->EditPart(), Qt::Key_1);
    QTest::keyClick(f.box->EditPart(), Qt::Key_Backspace);
    QCOMPARE(f.box->Text(), QStringLiteral("2"));
    QCOMPARE(f.desk.data->State(), dsBrowse);
    QCOMPARE(f.field().toString(), QStringLiteral("2"));
    QVERIFY(f.user.texts().isEmpty());
}

DATAWIDGETS_TEST_MAIN(tst_Zt3DBCodeBox)
#include "tst_zt3dbcodebox.moc"
