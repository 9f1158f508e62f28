// The data-aware edit, check box, radio group and combo box on a real
// client dataset over SQLite and PostgreSQL, driven by key events: what
// they show as the cursor moves and the dataset opens and closes, typing
// that starts the edit, the post and the navigator's flush that write the
// field, leaving a control, Escape, read-only fields, datasets and
// controls, the values of the check box and the radio group, the combo
// box, and a data source that goes away.
#include "DataWidgetsTest.h"

#include "data/widgets/DBCheckBox.h"
#include "data/widgets/DBComboBox.h"
#include "data/widgets/DBEdit.h"
#include "data/widgets/DBRadioGroup.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace datawidgets;

namespace {

const QString PersonSql = QStringLiteral("SELECT * FROM person ORDER BY id");

// A window with one control of each kind on the person table.
struct Form {
    Desk desk;
    QWidget window;
    DBEdit *name = new DBEdit(&window);
    DBEdit *qty = new DBEdit(&window);
    DBCheckBox *active = new DBCheckBox(&window);
    DBCheckBox *vip = new DBCheckBox(&window);
    DBRadioGroup *sex = new DBRadioGroup(&window);
    DBComboBox *city = new DBComboBox(&window);
    QLineEdit *other = new QLineEdit(&window);  // somewhere else to go

    explicit Form(const QString &backend) : desk(backend, QStringLiteral("controls"))
    {
        createPersons(desk.db.get());
        auto *box = new QVBoxLayout(&window);
        for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(qty),
                           static_cast<QWidget *>(active), static_cast<QWidget *>(vip),
                           static_cast<QWidget *>(sex), static_cast<QWidget *>(city), static_cast<QWidget *>(other)})
            box->addWidget(w);
        bind(name, "name");
        bind(qty, "qty");
        bind(active, "active");
        active->setValueChecked(QStringLiteral("Y;y"));
        active->setValueUnchecked(QStringLiteral("N"));
        bind(vip, "vip");
        sex->setItems({QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("其他")});
        sex->setValues({QStringLiteral("M"), QStringLiteral("F")});
        bind(sex, "sex");
        city->setItems({QStringLiteral("Taipei"), QStringLiteral("Taichung"), QStringLiteral("Kaohsiung")});
        bind(city, "city");
        desk.open(PersonSql);
    }
    template <class C> void bind(C *control, const char *field)
    {
        control->setDataSource(desk.source.get());
        control->setDataField(QLatin1String(field));
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }
    void focus(QWidget *w)
    {
        w->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w->hasFocus());
    }
    // What every control shows, in form order.
    QStringList shown() const
    {
        const auto state = [](const QCheckBox *b) {
            return QString::number(int(b->checkState()));
        };
        return {name->text(), qty->text(), state(active), state(vip), sex->Value(), city->currentText()};
    }
    DataSetState state() const { return desk.data->State(); }
};

QStringList shownOf(const char *name, const char *qty, Qt::CheckState active, Qt::CheckState vip, const char *sex,
                    const char *city)
{
    return {QString::fromUtf8(name), QLatin1String(qty), QString::number(int(active)), QString::number(int(vip)),
            QString::fromUtf8(sex), QString::fromUtf8(city)};
}

// A click on the box or button itself (its middle may lie beyond its text).
void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

void addBackendRows(const QList<std::pair<const char *, QVariantList>> &cases)
{
    for (const QString &backend : testdb::backends())
        for (const auto &[name, values] : cases) {
            auto &row = QTest::newRow(qPrintable(backend + QLatin1Char('/') + QLatin1String(name))) << backend;
            for (const QVariant &v : values)
                row << v;
        }
}

} // namespace

class tst_DBControls : public QObject {
    Q_OBJECT
private slots:
    void showsTheCurrentRecordAsTheCursorMoves_data() { datatest::addBackends(); }
    void showsTheCurrentRecordAsTheCursorMoves();
    void aChangeStartsTheEditAndThePostWritesIt_data();
    void aChangeStartsTheEditAndThePostWritesIt();
    void flushWritesWhatTheFocusedControlShows_data() { datatest::addBackends(); }
    void flushWritesWhatTheFocusedControlShows();
    void leavingTheControlWritesTheField_data() { datatest::addBackends(); }
    void leavingTheControlWritesTheField();
    void escapeGivesBackTheFieldsValue_data() { datatest::addBackends(); }
    void escapeGivesBackTheFieldsValue();
    void readOnlyTakesNoChange_data();
    void readOnlyTakesNoChange();
    void checkBoxValuesAndNull_data();
    void checkBoxValuesAndNull();
    void checkBoxGreyedWritesNull_data() { datatest::addBackends(); }
    void checkBoxGreyedWritesNull();
    void radioGroupItemsAndValues_data();
    void radioGroupItemsAndValues();
    void comboBoxShowsAndWritesItsText_data() { datatest::addBackends(); }
    void comboBoxShowsAndWritesItsText();
    void missingRequiredValueFocusesItsControl_data() { datatest::addBackends(); }
    void missingRequiredValueFocusesItsControl();
    void dataSourceGoneLeavesTheControlsEmpty_data() { datatest::addBackends(); }
    void dataSourceGoneLeavesTheControlsEmpty();
};

void tst_DBControls::showsTheCurrentRecordAsTheCursorMoves()
{
    QFETCH(QString, backend);
    Form form(backend);
    QVERIFY(form.show());
    QCOMPARE(form.shown(), shownOf("Ann", "10", Qt::Checked, Qt::Checked, "F", "Taipei"));
    QCOMPARE(form.sex->ItemIndex(), 1);
    form.desk.data->Next();
    QCOMPARE(form.shown(), shownOf("Bob", "20", Qt::Unchecked, Qt::Unchecked, "M", "Hualien"));  // not in the list: shown as typed
    form.desk.data->Next();
    QCOMPARE(form.shown(), shownOf("Cho", "", Qt::PartiallyChecked, Qt::PartiallyChecked, "", ""));
    QCOMPARE(form.sex->ItemIndex(), -1);
    form.desk.data->First();
    QCOMPARE(form.sex->ItemIndex(), 1);
    QCOMPARE(form.state(), dsBrowse);  // showing a record is no change
    QVERIFY(!form.sex->Modified());
    form.desk.data->Last();

    form.desk.data->Close();
    QCOMPARE(form.shown(), shownOf("", "", Qt::Unchecked, Qt::Unchecked, "", ""));
    QVERIFY(form.name->isReadOnly());
    QVERIFY(!form.name->field());
    form.desk.data->Open();
    QCOMPARE(form.shown(), shownOf("Ann", "10", Qt::Checked, Qt::Checked, "F", "Taipei"));
    QVERIFY(!form.name->isReadOnly());
    QCOMPARE(form.name->field(), form.desk.f("name"));
}

void tst_DBControls::aChangeStartsTheEditAndThePostWritesIt_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QVariant>("control");  // what the user does
    QTest::addColumn<QVariant>("column");
    QTest::addColumn<QVariant>("expected");  // in the database after the save
    addBackendRows({
        {"edit typed", {"name", "name", "Annxyz"}},
        {"edit input method", {"ime", "name", "Ann台北"}},
        {"edit number", {"qty", "qty", 1075}},
        {"check box Space", {"active", "active", "N"}},
        {"Boolean check box click", {"vip", "vip", false}},
        {"radio group arrow key", {"sex", "sex", "M"}},
        {"radio group click", {"sexClick", "sex", QString::fromUtf8("其他")}},
        {"combo box arrow key", {"city", "city", "Taichung"}},
        {"combo box typed", {"cityTyped", "city", "Tainan"}},
    });
}

void tst_DBControls::aChangeStartsTheEditAndThePostWritesIt()
{
    QFETCH(QString, backend);
    QFETCH(QVariant, control);
    QFETCH(QVariant, column);
    QFETCH(QVariant, expected);
    Form form(backend);
    QVERIFY(form.show());
    QList<DataSetState> states;
    form.desk.source->OnStateChange = [&](DataSource *s) { states.append(s->State()); };

    const QString what = control.toString();
    if (what == u"name") {
        form.focus(form.name);
        QTest::keyClick(form.name, Qt::Key_End);
        QTest::keyClicks(form.name, QStringLiteral("xyz"));
        QCOMPARE(form.name->text(), QStringLiteral("Annxyz"));  // the first key is not lost to the edit's start
    } else if (what == u"ime") {
        form.focus(form.name);
        QTest::keyClick(form.name, Qt::Key_End);
        QInputMethodEvent compose(QStringLiteral("台"), {});
        QApplication::sendEvent(form.name, &compose);
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("台北"));
        QApplication::sendEvent(form.name, &commit);
    } else if (what == u"qty") {
        form.focus(form.qty);
        QTest::keyClick(form.qty, Qt::Key_End);
        QTest::keyClick(form.qty, Qt::Key_Backspace);
        QTest::keyClicks(form.qty, QStringLiteral("075"));
    } else if (what == u"active") {
        form.focus(form.active);
        QTest::keyClick(form.active, Qt::Key_Space);
        QCOMPARE(form.active->checkState(), Qt::Unchecked);
    } else if (what == u"vip") {
        click(form.vip);
        QCOMPARE(form.vip->checkState(), Qt::Unchecked);
    } else if (what == u"sex") {
        form.focus(form.sex->button(1));
        QTest::keyClick(form.sex->button(1), Qt::Key_Up);  // moves to 男 and checks it
        QCOMPARE(form.sex->ItemIndex(), 0);
    } else if (what == u"sexClick") {
        click(form.sex->button(2));
        QCOMPARE(form.sex->Value(), QString::fromUtf8("其他"));
    } else if (what == u"city") {
        form.focus(form.city);
        QTest::keyClick(form.city, Qt::Key_Down);
        QCOMPARE(form.city->currentText(), QStringLiteral("Taichung"));
    } else if (what == u"cityTyped") {
        form.focus(form.city);
        form.city->lineEdit()->selectAll();
        QTest::keyClicks(form.city, QStringLiteral("Tainan"));
        QCOMPARE(form.city->currentText(), QStringLiteral("Tainan"));
    }

    QCOMPARE(form.state(), dsEdit);  // started by the change, as a navigator then shows
    QCOMPARE(states, QList<DataSetState>{dsEdit});
    Field *field = form.desk.f(column.toByteArray().constData());
    QCOMPARE_NE(field->value(), expected);  // still in the control, not yet in the field
    form.desk.save();
    QCOMPARE(form.state(), dsBrowse);
    const QVariant stored = form.desk.stored(QStringLiteral("SELECT %1 FROM person WHERE id = 1").arg(column.toString()));
    if (expected.typeId() == QMetaType::Bool)
        QCOMPARE(stored.toBool(), expected.toBool());
    else
        QCOMPARE(stored.toString(), expected.toString());
    QVERIFY(!form.name->Modified());
}

void tst_DBControls::flushWritesWhatTheFocusedControlShows()
{
    QFETCH(QString, backend);
    Form form(backend);
    QVERIFY(form.show());

    // Browsing: nothing to write.
    form.focus(form.name);
    QVERIFY(DBControl::Flush(form.name));
    QCOMPARE(form.state(), dsBrowse);
    QVERIFY(!DBControl::Flush(form.other));

    // Typed, still in the control (a hot key comes before any focus change).
    QTest::keyClick(form.name, Qt::Key_End);
    QTest::keyClicks(form.name, QStringLiteral("ie"));
    QCOMPARE(form.desk.f("name")->asString(), QStringLiteral("Ann"));
    DBControl::Flush(QApplication::focusWidget());
    QCOMPARE(form.desk.f("name")->asString(), QStringLiteral("Annie"));
    QCOMPARE(form.state(), dsEdit);
    QVERIFY(form.name->hasFocus());
    QCOMPARE(form.name->text(), QStringLiteral("Annie"));

    // An emptied edit clears the field.
    form.focus(form.qty);
    QTest::keyClick(form.qty, Qt::Key_End);
    QTest::keyClick(form.qty, Qt::Key_Backspace);
    QTest::keyClick(form.qty, Qt::Key_Backspace);
    DBControl::Flush(QApplication::focusWidget());
    QVERIFY(form.desk.f("qty")->isNull());

    // The focus on a radio button: the group is the control.
    form.focus(form.sex->button(1));
    QTest::keyClick(form.sex->button(1), Qt::Key_Down);
    QCOMPARE(DBControl::of(QApplication::focusWidget()), static_cast<DBControl *>(form.sex));
    DBControl::Flush(QApplication::focusWidget());
    QCOMPARE(form.desk.f("sex")->asString(), QString::fromUtf8("其他"));
    // The combo box's edit part stands for the box.
    QCOMPARE(DBControl::of(form.city->lineEdit()), static_cast<DBControl *>(form.city));

    // A control the user did not change leaves the record as it is.
    form.desk.data->Cancel();
    form.desk.data->Edit();
    form.focus(form.name);
    DBControl::Flush(QApplication::focusWidget());
    QVERIFY(!form.desk.data->Modified());

    // A read-only field is not written, whatever the control holds.
    form.focus(form.city);
    form.city->lineEdit()->selectAll();
    QTest::keyClicks(form.city, QStringLiteral("Keelung"));
    form.desk.f("city")->setReadOnly(true);
    form.city->FlushToField();
    QCOMPARE(form.desk.f("city")->asString(), QStringLiteral("Taipei"));
}

void tst_DBControls::leavingTheControlWritesTheField()
{
    QFETCH(QString, backend);
    Form form(backend);
    ErrorLog errors;
    auto *twin = new DBEdit(&form.window);  // the same field in another control
    form.window.layout()->addWidget(twin);
    form.bind(twin, "name");
    QVERIFY(form.show());

    form.focus(form.name);
    QTest::keyClick(form.name, Qt::Key_End);
    QTest::keyClicks(form.name, QStringLiteral("a"));
    QCOMPARE(twin->text(), QStringLiteral("Ann"));
    QTest::keyClick(form.name, Qt::Key_Tab);
    QTRY_VERIFY(!form.name->hasFocus());
    QCOMPARE(form.desk.f("name")->asString(), QStringLiteral("Anna"));
    QCOMPARE(twin->text(), QStringLiteral("Anna"));

    // A value the field refuses: the message, and the text stays to be put right.
    form.focus(form.qty);
    form.qty->selectAll();
    QTest::keyClicks(form.qty, QStringLiteral("12x"));
    form.focus(form.other);
    QCOMPARE(errors.take().size(), 1);
    QCOMPARE(form.qty->text(), QStringLiteral("12x"));
    QVERIFY(form.qty->Modified());
    QVERIFY_THROWS_EXCEPTION(EConvertError, form.desk.data->Post());
    QCOMPARE(form.state(), dsEdit);
    form.focus(form.qty);
    QTest::keyClick(form.qty, Qt::Key_End);
    QTest::keyClick(form.qty, Qt::Key_Backspace);
    form.desk.save();
    QCOMPARE(form.desk.stored(QStringLiteral("SELECT qty FROM person WHERE id = 1")).toInt(), 12);
    QCOMPARE(form.desk.stored(QStringLiteral("SELECT name FROM person WHERE id = 1")).toString(), QStringLiteral("Anna"));
    QVERIFY(errors.take().isEmpty());
}

void tst_DBControls::escapeGivesBackTheFieldsValue()
{
    QFETCH(QString, backend);
    Form form(backend);
    QVERIFY(form.show());
    form.focus(form.name);
    QTest::keyClicks(form.name, QStringLiteral("Zed"));
    QVERIFY(form.name->Modified());
    QTest::keyClick(form.name, Qt::Key_Escape);
    QCOMPARE(form.name->text(), QStringLiteral("Ann"));
    QVERIFY(!form.name->Modified());
    form.focus(form.city);
    QTest::keyClick(form.city, Qt::Key_Down);
    QTest::keyClick(form.city, Qt::Key_Escape);
    QCOMPARE(form.city->currentText(), QStringLiteral("Taipei"));
    form.desk.save();
    QCOMPARE(form.desk.stored(QStringLiteral("SELECT name FROM person WHERE id = 1")).toString(), QStringLiteral("Ann"));
    QCOMPARE(form.desk.stored(QStringLiteral("SELECT city FROM person WHERE id = 1")).toString(), QStringLiteral("Taipei"));
}

void tst_DBControls::readOnlyTakesNoChange_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QVariant>("how");
    addBackendRows({
        {"read-only fields", {"field"}},
        {"read-only dataset", {"dataset"}},
        {"read-only controls", {"control"}},
        {"data source without AutoEdit", {"autoEdit"}},
    });
}

void tst_DBControls::readOnlyTakesNoChange()
{
    QFETCH(QString, backend);
    QFETCH(QVariant, how);
    Form form(backend);
    QVERIFY(form.show());
    const QString what = how.toString();
    const QList<DBControl *> controls{form.name, form.active, form.sex, form.city};
    if (what == u"field") {
        for (const char *name : {"name", "active", "sex", "city"})
            form.desk.f(name)->setReadOnly(true);
    } else if (what == u"dataset") {
        form.desk.data->setReadOnly(true);
    } else if (what == u"control") {
        for (DBControl *c : controls)
            c->setReadOnly(true);
    } else {
        form.desk.source->setAutoEdit(false);
    }
    form.desk.data->Next();  // the controls look at the fields again
    form.desk.data->Prior();
    const QStringList before = form.shown();

    form.focus(form.name);
    QTest::keyClicks(form.name, QStringLiteral("xyz"));
    QTest::keyClick(form.name, Qt::Key_Backspace);
    QTest::keyClick(form.active, Qt::Key_Space);
    click(form.sex->button(0));
    form.focus(form.city);
    QTest::keyClick(form.city, Qt::Key_Down);
    QTest::keyClicks(form.city, QStringLiteral("xyz"));
    form.city->showPopup();
    QVERIFY(!form.city->view()->isVisible());

    QCOMPARE(form.shown(), before);
    QCOMPARE(form.state(), dsBrowse);
    for (DBControl *c : controls) {
        QCOMPARE(c->CanModify(), what == u"autoEdit");  // AutoEdit is asked when the user changes something
        QVERIFY(!c->Modified());
    }
    QCOMPARE(form.name->isReadOnly(), what != u"autoEdit");  // without AutoEdit a key is refused when typed
}

void tst_DBControls::checkBoxValuesAndNull_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QVariant>("column");
    QTest::addColumn<QVariant>("value");  // stored in record 1
    QTest::addColumn<QVariant>("state");  // shown
    QTest::addColumn<QVariant>("clicked");  // stored after one click and a save
    addBackendRows({
        {"first checked value", {"active", "Y", Qt::Checked, "N"}},
        {"checked value in lower case", {"active", "y", Qt::Checked, "N"}},
        {"unchecked value", {"active", "N", Qt::Unchecked, "Y"}},
        {"null", {"active", QVariant(), Qt::PartiallyChecked, "Y"}},
        {"neither value", {"active", "X", Qt::PartiallyChecked, "Y"}},
        {"Boolean true", {"vip", true, Qt::Checked, false}},
        {"Boolean false", {"vip", false, Qt::Unchecked, true}},
        {"Boolean null", {"vip", QVariant(), Qt::PartiallyChecked, true}},
    });
}

void tst_DBControls::checkBoxValuesAndNull()
{
    QFETCH(QString, backend);
    QFETCH(QVariant, column);
    QFETCH(QVariant, value);
    QFETCH(QVariant, state);
    QFETCH(QVariant, clicked);
    Form form(backend);
    QSqlQuery set(form.desk.db->database());
    set.prepare(QStringLiteral("UPDATE person SET %1 = ? WHERE id = 1").arg(column.toString()));
    set.addBindValue(value);
    QVERIFY2(set.exec(), qPrintable(set.lastError().text()));
    form.desk.data->Close();
    form.desk.data->Open();
    QVERIFY(form.show());
    DBCheckBox *box = column.toString() == u"vip" ? form.vip : form.active;
    QCOMPARE(int(box->checkState()), state.toInt());
    click(box);
    form.desk.save();
    const QVariant stored = form.desk.stored(QStringLiteral("SELECT %1 FROM person WHERE id = 1").arg(column.toString()));
    if (clicked.typeId() == QMetaType::Bool)
        QCOMPARE(stored.toBool(), clicked.toBool());
    else
        QCOMPARE(stored.toString(), clicked.toString());
}

void tst_DBControls::checkBoxGreyedWritesNull()
{
    QFETCH(QString, backend);
    Form form(backend);
    QVERIFY(form.show());
    form.desk.data->Next();  // Bob: N, false
    form.active->setAllowGrayed(true);
    form.vip->setAllowGrayed(true);
    click(form.active);
    click(form.vip);
    QCOMPARE(form.active->checkState(), Qt::PartiallyChecked);
    QCOMPARE(form.vip->checkState(), Qt::PartiallyChecked);
    form.desk.save();
    QVERIFY(form.desk.stored(QStringLiteral("SELECT active FROM person WHERE id = 2")).isNull());
    QVERIFY(form.desk.stored(QStringLiteral("SELECT vip FROM person WHERE id = 2")).isNull());
    // Greyed -> checked -> unchecked -> greyed.
    click(form.active);
    QCOMPARE(form.active->checkState(), Qt::Checked);
    click(form.active);
    QCOMPARE(form.active->checkState(), Qt::Unchecked);
    click(form.active);
    QCOMPARE(form.active->checkState(), Qt::PartiallyChecked);
}

void tst_DBControls::radioGroupItemsAndValues_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QVariant>("value");  // stored in record 1
    QTest::addColumn<QVariant>("index");  // the button checked
    addBackendRows({
        {"a value", {"M", 0}},
        {"another value", {"F", 1}},
        {"a caption stands for an item without a value", {QString::fromUtf8("其他"), 2}},
        {"a caption of an item with a value is no value", {QString::fromUtf8("男"), -1}},
        {"no such value", {"X", -1}},
        {"values are compared exactly", {"m", -1}},
        {"null", {QVariant(), -1}},
    });
}

void tst_DBControls::radioGroupItemsAndValues()
{
    QFETCH(QString, backend);
    QFETCH(QVariant, value);
    QFETCH(QVariant, index);
    Form form(backend);
    QSqlQuery set(form.desk.db->database());
    set.prepare(QStringLiteral("UPDATE person SET sex = ? WHERE id = 1"));
    set.addBindValue(value);
    QVERIFY2(set.exec(), qPrintable(set.lastError().text()));
    form.desk.data->Close();
    form.desk.data->Open();
    QVERIFY(form.show());
    QCOMPARE(form.sex->ItemIndex(), index.toInt());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(form.sex->button(i)->isChecked(), i == index.toInt());

    // None checked writes null; a checked button writes its value.
    form.desk.data->Edit();
    form.sex->FlushToField();  // nothing changed by the user: nothing written
    QCOMPARE(form.desk.f("sex")->value(), form.desk.f("sex")->OldValue());
    click(form.sex->button(1));
    form.desk.save();
    QCOMPARE(form.desk.stored(QStringLiteral("SELECT sex FROM person WHERE id = 1")).toString(), QStringLiteral("F"));

    // New values are shown at once.
    form.sex->setValues({QStringLiteral("1"), QStringLiteral("F"), QStringLiteral("3")});
    QCOMPARE(form.sex->ItemIndex(), 1);
    form.sex->setValues({QStringLiteral("1"), QStringLiteral("2")});
    QCOMPARE(form.sex->ItemIndex(), -1);
}

void tst_DBControls::comboBoxShowsAndWritesItsText()
{
    QFETCH(QString, backend);
    Form form(backend);
    QVERIFY(form.show());
    QCOMPARE(form.city->currentIndex(), 0);
    form.desk.data->Next();  // Hualien: not in the list
    QCOMPARE(form.city->currentText(), QStringLiteral("Hualien"));
    QCOMPARE(form.city->currentIndex(), -1);

    // Picked from the open list.
    form.focus(form.city);
    form.city->showPopup();
    QTRY_VERIFY(form.city->view()->isVisible());
    QCOMPARE(form.state(), dsEdit);  // opening the list starts the edit
    QAbstractItemView *list = form.city->view();
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(form.city->currentText(), QStringLiteral("Kaohsiung"));
    form.desk.save();
    QCOMPARE(form.desk.stored(QStringLiteral("SELECT city FROM person WHERE id = 2")).toString(),
             QStringLiteral("Kaohsiung"));

    // Emptied, the field is cleared.
    form.city->lineEdit()->selectAll();
    QTest::keyClick(form.city, Qt::Key_Delete);
    form.desk.save();
    QVERIFY(form.desk.stored(QStringLiteral("SELECT city FROM person WHERE id = 2")).isNull());

    // Not editable: only the items; a text not in the list shows nothing.
    form.city->setEditable(false);
    form.desk.data->Prior();
    QCOMPARE(form.city->currentText(), QStringLiteral("Taipei"));
    form.desk.data->Next();
    QCOMPARE(form.city->currentIndex(), -1);
    QTest::keyClick(form.city, Qt::Key_Down);
    QCOMPARE(form.city->currentText(), QStringLiteral("Taipei"));
    form.desk.save();
    QCOMPARE(form.desk.stored(QStringLiteral("SELECT city FROM person WHERE id = 2")).toString(), QStringLiteral("Taipei"));

    // The wheel over a box without the focus changes nothing.
    form.focus(form.other);
    QWheelEvent wheel(QPointF(5, 5), form.city->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.city, &wheel);
    QCOMPARE(form.city->currentText(), QStringLiteral("Taipei"));
    QCOMPARE(form.state(), dsBrowse);
}

void tst_DBControls::missingRequiredValueFocusesItsControl()
{
    QFETCH(QString, backend);
    Form form(backend);
    QVERIFY(form.show());
    form.focus(form.other);
    form.desk.data->Append();
    form.desk.f("id")->setValue(9);
    QCOMPARE(form.name->text(), QString());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, form.desk.data->Post());
    QTRY_VERIFY(form.name->hasFocus());
    QTest::keyClicks(form.name, QStringLiteral("Dee"));
    form.desk.save();
    QCOMPARE(form.desk.stored(QStringLiteral("SELECT name FROM person WHERE id = 9")).toString(), QStringLiteral("Dee"));
}

void tst_DBControls::dataSourceGoneLeavesTheControlsEmpty()
{
    QFETCH(QString, backend);
    Form form(backend);
    QVERIFY(form.show());
    form.desk.source.reset();
    QVERIFY(!form.name->dataSource());
    QCOMPARE(form.shown(), shownOf("", "", Qt::Unchecked, Qt::Unchecked, "", ""));
    form.focus(form.name);
    QTest::keyClicks(form.name, QStringLiteral("x"));
    QCOMPARE(form.name->text(), QString());
    QVERIFY(!DBControl::Flush(form.other));
    form.name->FlushToField();
    QCOMPARE(form.desk.data->State(), dsBrowse);
}

DATAWIDGETS_TEST_MAIN(tst_DBControls)
#include "tst_dbcontrols.moc"
