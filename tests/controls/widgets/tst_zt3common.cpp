#include "controls/widgets/Zt3Common.h"
#include "controls/widgets/Zt3Ctrls.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

class TstZt3Common : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void imeSettingUsesSiteTextElsePhonetic_data();
    void imeSettingUsesSiteTextElsePhonetic();
    void leftPadFillsToByteLength_data();
    void leftPadFillsToByteLength();
    void splitFieldListDropsEmptiesChangesOnce_data();
    void splitFieldListDropsEmptiesChangesOnce();
    void nextListFieldCountsBytes();
    void propertiesByName();
    void fontPropertyNeedsFont();
    void stepFocusFollowsTabOrder();
    void editSelectionInBytes();
};

void TstZt3Common::imeSettingUsesSiteTextElsePhonetic_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QVariant>("stored");  // invalid: no value
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QVariant>("afterwards");  // what the settings hold then
    const QVariant phonetic(QStringLiteral("注音"));
    QTest::newRow("missing value is created") << true << QVariant() << "注音" << phonetic;
    QTest::newRow("empty value is replaced") << true << QVariant(QString()) << "注音" << phonetic;
    const QVariant site(QStringLiteral("新注音"));
    QTest::newRow("site value is used") << true << site << "新注音" << site;
    QTest::newRow("unwritable settings fall back") << false << QVariant() << "注音" << QVariant();
    // A value of another type: "注音" for this run, the site's value stays.
    QTest::newRow("number kept") << true << QVariant(42) << "注音" << QVariant(42);
    const QVariant list(QStringList{QStringLiteral("新注音"), QStringLiteral("倉頡")});
    QTest::newRow("list kept") << true << list << "注音" << list;
    const QVariant empty{QStringList()};
    QTest::newRow("empty list kept") << true << empty << "注音" << empty;
    const QVariant bytes(QByteArray("\xb7\x73\xaa\x60\xad\xb5"));  // 新注音 in Big5, as bytes
    QTest::newRow("bytes kept") << true << bytes << "注音" << bytes;
}

void TstZt3Common::imeSettingUsesSiteTextElsePhonetic()
{
    QFETCH(bool, writable);
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    QFETCH(QVariant, afterwards);
    QTemporaryDir dir;
    QString path = dir.path();
    if (!writable) {
        // A folder below a plain file can never be created, whoever we run as.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        path = blocker.fileName() + QStringLiteral("/etc");
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, path);
    if (stored.isValid()) {
        QSettings s(QSettings::SystemScope, QStringLiteral("Zantor"));
        s.setValue(QStringLiteral("IME_NAME"), stored);
    }
    ReadImeSetting();
    QCOMPARE(DefaultImeName(), expected);
    QCOMPARE(DefaultImeMode(), imChinese);
    QSettings check(QSettings::SystemScope, QStringLiteral("Zantor"));
    const QVariant held = check.value(QStringLiteral("IME_NAME"));
    QCOMPARE(held.metaType(), afterwards.metaType());
    QCOMPARE(held, afterwards);
}

void TstZt3Common::leftPadFillsToByteLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two digits to five") << "12" << 5 << "00012";
    QTest::newRow("longer text unchanged") << "123456" << 5 << "123456";
    QTest::newRow("exact length unchanged") << "12345" << 5 << "12345";
    QTest::newRow("Big5 counts two bytes") << "中" << 4 << "00中";
    QTest::newRow("zero length") << "12" << 0 << "12";
}

void TstZt3Common::leftPadFillsToByteLength()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QCOMPARE(LeftPad(text, QLatin1Char('0'), length), expected);
}

void TstZt3Common::splitFieldListDropsEmptiesChangesOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("no empty fields") << "A;B;C" << QStringList{"A", "B", "C"};
    QTest::newRow("empty, leading, trailing") << ";A;;B;" << QStringList{"A", "B"};
    QTest::newRow("blank stays with next field") << "A; B" << QStringList{"A", " B"};
    QTest::newRow("separators only") << ";;;" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("Big5 fields") << "甲;;乙丙" << QStringList{"甲", "乙丙"};
}

void TstZt3Common::splitFieldListDropsEmptiesChangesOnce()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(NormalizeFieldList(text), fields.join(QLatin1Char(';')));
    StringList list;
    list.append(QStringLiteral("old"));
    int changes = 0;
    connect(&list, &StringList::changed, this, [&] { ++changes; });
    SplitFieldList(text, list);
    QCOMPARE(list.strings(), fields);
    QCOMPARE(changes, 1);
}

// The position starts at 1 and counts bytes. In "AB;中文;;C" the separators are bytes 3, 8 and 9, so
// the calls leave it at 4, 9 and 10, one past the separator just read, and at last at 11, one past
// the end. Unlike the two list helpers above, this one returns the empty field between two
// separators.
void TstZt3Common::nextListFieldCountsBytes()
{
    const QString text = QStringLiteral("AB;中文;;C");
    int pos = 1;
    QCOMPARE(NextListField(text, pos), QStringLiteral("AB"));
    QCOMPARE(pos, 4);
    QCOMPARE(NextListField(text, pos), QStringLiteral("中文"));
    QCOMPARE(pos, 9);
    QCOMPARE(NextListField(text, pos), QString());
    QCOMPARE(pos, 10);
    QCOMPARE(NextListField(text, pos), QStringLiteral("C"));
    QCOMPARE(pos, 11);
}

// Names match in any letter case, as "stylelink" and "COLOR" show. Reading yields only object
// properties, so an integer property and an unknown name both give null. Writing converts between
// text and integer.
void TstZt3Common::propertiesByName()
{
    TZEdit edit;
    QCOMPARE(ReadObjectProperty(&edit, QStringLiteral("stylelink")), edit.StyleLink());
    QCOMPARE(ReadObjectProperty(&edit, QStringLiteral("MaxLength")), nullptr);  // an integer
    QCOMPARE(ReadObjectProperty(&edit, QStringLiteral("NoSuch")), nullptr);

    SetValueProperty(&edit, QStringLiteral("MaxLength"), QStringLiteral("7"));
    QCOMPARE(edit.MaxLength(), 7);
    SetValueProperty(&edit, QStringLiteral("COLOR"), QVariant::fromValue(clAqua));
    QCOMPARE(edit.Color(), clAqua);
    SetValueProperty(&edit, QStringLiteral("ImeName"), 12);
    QCOMPARE(edit.ImeName(), QStringLiteral("12"));
    SetValueProperty(&edit, QStringLiteral("NoSuch"), 1);  // nothing happens
    SetValueProperty(&edit, QStringLiteral("font"), 1);    // not integer or text: unchanged
    // A text that is no number throws before the property is touched, so the 7 set earlier is
    // still there afterwards.
    QVERIFY_THROWS_EXCEPTION(EConvertError, SetValueProperty(&edit, QStringLiteral("MaxLength"), QStringLiteral("x")));
    QCOMPARE(edit.MaxLength(), 7);
}

void TstZt3Common::fontPropertyNeedsFont()
{
    QLabel label;
    QFont font(QStringLiteral("細明體"), 14);
    font.setBold(true);
    AssignObjectProperty(&label, QStringLiteral("Font"), QVariant::fromValue(font));
    QCOMPARE(label.font().family(), QStringLiteral("細明體"));
    QCOMPARE(label.font().pointSize(), 14);
    QVERIFY(label.font().bold());
    // A wrong value throws only if the control has the property: both an object that is no font
    // and a plain integer are refused for "Font", while the same object under an unknown name is
    // ignored.
    QObject notAFont;
    QVERIFY_THROWS_EXCEPTION(EInvalidCast, AssignObjectProperty(&label, QStringLiteral("Font"), &notAFont));
    QVERIFY_THROWS_EXCEPTION(EInvalidCast, AssignObjectProperty(&label, QStringLiteral("Font"), QVariant(3)));
    AssignObjectProperty(&label, QStringLiteral("NoSuch"), &notAFont);  // nothing happens
}

void TstZt3Common::stepFocusFollowsTabOrder()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QLineEdit *edits[4];
    // The loop variable is a reference to the array slot, so the assignment inside the call fills
    // the array. Creation order is also the tab order.
    for (auto *&e : edits)
        layout->addWidget(e = new QLineEdit(&window));
    edits[2]->setEnabled(false);
    window.show();
    // Qt reports a focus widget only while a window of the program is active, so the checks below
    // have to wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edits[0]->setFocus();
    StepFocus(edits[0], false);
    QCOMPARE(QApplication::focusWidget(), edits[1]);
    StepFocus(edits[1], false);  // the disabled one is no tab stop
    QCOMPARE(QApplication::focusWidget(), edits[3]);
    // True steps backwards. From the last edit it passes over the disabled one too and lands on
    // the second.
    StepFocus(edits[3], true);
    QCOMPARE(QApplication::focusWidget(), edits[1]);
}

// Offsets here start at 0 and count Big5 bytes. Qt's cursor position 1 lies behind the two-byte
// character and becomes 2, with start and end equal when nothing is selected. Selecting the two
// letters after it gives 2 to 4.
void TstZt3Common::editSelectionInBytes()
{
    QLineEdit edit(QStringLiteral("中AB"));
    edit.setCursorPosition(1);
    EditSelection sel = GetEditSelection(&edit);
    QCOMPARE(sel.start, 2);
    QCOMPARE(sel.end, 2);
    edit.setSelection(1, 2);
    sel = GetEditSelection(&edit);
    QCOMPARE(sel.start, 2);
    QCOMPARE(sel.end, 4);
}

QTEST_MAIN(TstZt3Common)
#include "tst_zt3common.moc"
