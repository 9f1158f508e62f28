/*
 * Looks up Qt properties by name through props::find and uses the result to read and write the
 * object. An exact spelling wins; failing that, letter case is ignored and the most derived class
 * comes first. Styled and Shadowing supply the published properties, the second with a name that
 * differs from an inherited one only in case. An unknown name or a null object gives an invalid
 * property, which callers can test with isValid().
 */
#include "platform/Properties.h"

#include <QTest>

class Styled : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color READ color WRITE setColor)
    Q_PROPERTY(QString StyleLink READ link)
public:
    int color() const { return m_color; }
    void setColor(int c) { m_color = c; }
    QString link() const { return QStringLiteral("link"); }

private:
    int m_color = 0;
};

// A control that publishes its own "ObjectName" beside QObject's "objectName".
class Shadowing : public Styled {
    Q_OBJECT
    Q_PROPERTY(QString ObjectName READ ownName)
public:
    QString ownName() const { return QStringLiteral("own"); }
};

class TestProperties : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsPublishedPropertyWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");
        QTest::newRow("exact") << "Color" << "Color";
        QTest::newRow("lower") << "color" << "Color";
        QTest::newRow("upper") << "STYLELINK" << "StyleLink";
        // objectName is declared by QObject, so the search has to cover the base classes too.
        QTest::newRow("inherited") << "objectname" << "objectName";
        QTest::newRow("missing") << "Font" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("not latin1") << "顏色" << "";
    }
    void findsPublishedPropertyWithoutRegardToCase()
    {
        QFETCH(QString, name);
        QFETCH(QString, found);
        Styled object;
        const QMetaProperty p = props::find(&object, name);
        // An invalid result is compared as an empty string, which is what the rows without a match
        // expect.
        QCOMPARE(QString::fromLatin1(p.isValid() ? p.name() : ""), found);
    }

    void caseInsensitiveMatchPrefersTheMostDerivedClass()
    {
        Shadowing object;
        QCOMPARE(props::find(&object, QStringLiteral("objectname")).read(&object).toString(), QStringLiteral("own"));
        // The exact spelling reaches QObject's property although the derived class has a candidate
        // that matches without regard to case.
        QCOMPARE(props::find(&object, QStringLiteral("objectName")).name(), "objectName");
    }

    void readsAndWritesThroughTheFoundProperty()
    {
        Styled object;
        QVERIFY(props::find(&object, QStringLiteral("COLOR")).write(&object, 0x00FFFF));
        QCOMPARE(object.color(), 0x00FFFF);
        QCOMPARE(props::find(&object, QStringLiteral("stylelink")).read(&object).toString(), QStringLiteral("link"));
        QVERIFY(!props::find(nullptr, QStringLiteral("Color")).isValid());
    }
};

QTEST_GUILESS_MAIN(TestProperties)
#include "tst_properties.moc"
