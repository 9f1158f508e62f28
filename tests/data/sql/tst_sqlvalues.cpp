// The date form the direct read paths parse themselves ("yyyy-MM-dd", as
// SQLite's date functions and PostgreSQL write it): the same day as Qt's
// ISO form for every day it covers, and no date for anything else.
#include "data/sql/SqlValues.h"

#include <QTest>

class tst_SqlValues : public QObject {
    Q_OBJECT
private slots:
    void isoDateReadsEveryDayAsQt();
    void isoDateRefusesWhatIsNoDate_data();
    void isoDateRefusesWhatIsNoDate();
};

void tst_SqlValues::isoDateReadsEveryDayAsQt()
{
    // Every day of the years 1 to 9999, written by Qt and by writeIsoDate,
    // read back as bytes and as UTF-16.
    const qint64 last = QDate(9999, 12, 31).toJulianDay();
    char written[10];
    for (qint64 day = QDate(1, 1, 1).toJulianDay(); day <= last; ++day) {
        const QDate date = QDate::fromJulianDay(day);
        const QString text = date.toString(Qt::ISODate);
        const QByteArray bytes = text.toLatin1();
        QVERIFY(sqlvalues::writeIsoDate(date, written));
        if (sqlvalues::isoDate(bytes.constData()) != date || sqlvalues::isoDate(text.utf16()) != date
            || QByteArrayView(written, 10) != bytes)
            QFAIL(qPrintable(text));
    }
}

void tst_SqlValues::isoDateRefusesWhatIsNoDate_data()
{
    QTest::addColumn<QString>("text");
    for (const char *text : {"2023-02-29", "1900-02-29", "2024-02-30", "2024-04-31", "2024-13-01", "2024-00-10",
                             "2024-01-00", "2024-01-32", "0000-01-01", "2024/01/05", "2024-01/05", "20x4-01-05",
                             "2024-0a-05", "-024-01-05", "2024 01 05"})
        QTest::newRow(text) << QString::fromLatin1(text);
    QTest::newRow("full-width digits") << QStringLiteral("２０２４-01-05");
}

void tst_SqlValues::isoDateRefusesWhatIsNoDate()
{
    // No such day, another form, or digits that are not ASCII's.
    QFETCH(QString, text);
    QCOMPARE(text.size(), 10);
    QVERIFY(!sqlvalues::isoDate(text.utf16()).isValid());
    const QByteArray utf8 = text.toUtf8();
    QVERIFY(!sqlvalues::isoDate(utf8.constData()).isValid());
}

QTEST_GUILESS_MAIN(tst_SqlValues)
#include "tst_sqlvalues.moc"
