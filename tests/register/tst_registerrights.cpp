// Who may do what in the register: rights come from rvx_user (SQLite),
// everyone has all four while the table is empty, a user it does not list
// may query only; on PostgreSQL from the role's privileges. The rights reach the navigator's buttons and the client queries,
// which refuse a post with the rights message and store nothing.
#include "NavFind.h"
#include "RegisterTestKit.h"

#include "data/Field.h"
#include "register/RegisterUsers.h"
#include "resources/Messages.h"

#include <QTest>

using namespace regtest;

class tst_RegisterRights : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rightsOfAUser_data();
    void rightsOfAUser();
    void queryOnlyUser_data() { addBackends(); }
    void queryOnlyUser();
    void rightsTextRoundTripsOrRefuses_data();
    void rightsTextRoundTripsOrRefuses();
};

void tst_RegisterRights::rightsOfAUser_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("listOthers");    // the table lists another user
    QTest::addColumn<QString>("own");        // the user's own entry, "" for none
    QTest::addColumn<int>("rights");
    // The table's rule, on SQLite (PostgreSQL keeps no user table: tst_registerroles).
    for (const QString &b : {QStringLiteral("QSQLITE")}) {
        const QByteArray t = b.toLatin1();
        QTest::addRow("%s empty table", t.data()) << b << false << QString() << int(AllUserRights);
        QTest::addRow("%s not listed", t.data()) << b << true << QString() << int(urQuery);
        QTest::addRow("%s listed", t.data()) << b << true << QStringLiteral("add,query") << int(urAdd | urQuery);
        QTest::addRow("%s listed without rights", t.data()) << b << false << QStringLiteral("none") << 0;
    }
}

void tst_RegisterRights::rightsOfAUser()
{
    QFETCH(QString, backend);
    QFETCH(bool, listOthers);
    QFETCH(QString, own);
    QFETCH(int, rights);
    Site site(backend, QStringLiteral("rights"));
    auto admin = site.desk(QStringLiteral("admin"));
    // The first user set on an empty table brings the one who set it along.
    if (listOthers)
        QCOMPARE(admin->SetUserRights(QStringLiteral("boss"), AllUserRights),
                 (QStringList{QStringLiteral("admin"), QStringLiteral("boss")}));
    if (!own.isEmpty())
        admin->SetUserRights(QStringLiteral("clerk"), regusers::parseRights(own));
    QCOMPARE(admin->RightsOf(QStringLiteral("admin")), AllUserRights);

    auto dm = site.desk(QStringLiteral("clerk"));
    QCOMPARE(dm->USER()->ID(), QStringLiteral("clerk"));
    QCOMPARE(int(dm->USER()->Role()->Rights()), rights);
    // Setting a user again changes its rights, not the number of users.
    admin->SetUserRights(QStringLiteral("clerk"), TUserRights(urDelete));
    dm->LoadUser(QStringLiteral("clerk"));
    QCOMPARE(int(dm->USER()->Role()->Rights()), int(urDelete));
    QCOMPARE(site.count(regschema::kUserTable), (listOthers ? 1 : 0) + 2);
}

void tst_RegisterRights::queryOnlyUser()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("queryonly"));
    Boxes boxes;
    const qint64 key = site.desk()->RegisterFile(example());
    auto admin = site.desk(QStringLiteral("admin"));
    if (!site.postgres())
        admin->SetUserRights(QStringLiteral("admin"), AllUserRights);
    else  // a role that may only SELECT
        site.clerk(QStringLiteral("visitor"), urQuery);

    auto dm = site.desk(QStringLiteral("visitor"));
    QCOMPARE(dm->USER()->Role()->Rights(), TUserRights(urQuery));
    dm->OpenAll();
    NavigatorLogic nav;
    nav.bindCore(dm->coreApplication());
    const TVisibleButtons visible = nav.VisibleButtons();
    for (TButtonID hidden : {tbbAdd, tbbModify, tbbDelete, tbbOK})
        QVERIFY2(!visible.contains(hidden), qPrintable(QString::number(hidden)));
    for (TButtonID shown : {tbbCancel, tbbFirst, tbbNext, tbbClose})
        QVERIFY2(visible.contains(shown), qPrintable(QString::number(shown)));

    // Registering is a post of a new application: refused, nothing stored.
    try {
        dm->RegisterFile(exampleWith(site, QStringLiteral("new.RVX"), [](ApplicationData &a) {
            a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = QStringLiteral("AANB901234567899");
        }));
        QFAIL("registered without the add right");
    } catch (const ERegisterRefused &e) {
        QCOMPARE(e.message(), msg(Msg::NoAddRight));
        QCOMPARE(e.reason(), ERegisterRefused::Reason::NoRight);
    }
    QCOMPARE(site.count(regschema::kApplicationTable), 1);
    QCOMPARE(site.count(regschema::kItemTable), 1);
    QVERIFY(!dm->coreApplication()->HasChanges());

    // Changing is refused too, on the header and on the items.
    QVERIFY_THROWS_EXCEPTION(EUserRole, dm->coreApplication()->EditRecord());
    QVERIFY_THROWS_EXCEPTION(EUserRole, dm->coreItem()->EditRecord());
    QVERIFY_THROWS_EXCEPTION(EUserRole, dm->coreItem()->DeleteRecord());
    QCOMPARE(site.value(QStringLiteral("SELECT appl_name FROM rvx_application")), QStringLiteral("示範貿易股份有限公司"));

    // Nor may the user hand out rights, also not to itself (on PostgreSQL the server refuses).
    if (site.postgres()) {
        QVERIFY_THROWS_EXCEPTION(ERoleAdmin, dm->SetUserRights(dm->USER()->ID(), AllUserRights));
        QCOMPARE(dm->RightsOf(dm->USER()->ID()), TUserRights(urQuery));
    } else {
        QVERIFY_THROWS_EXCEPTION(EUserRole, dm->SetUserRights(QStringLiteral("visitor"), AllUserRights));
        QCOMPARE(dm->RightsOf(QStringLiteral("visitor")), TUserRights(urQuery));
    }
    // A user without the query right finds nothing and writes nothing back.
    if (site.postgres())
        site.clerk(QStringLiteral("adder"), TUserRights(urAdd));
    else
        admin->SetUserRights(QStringLiteral("adder"), TUserRights(urAdd));
    auto adder = site.desk(QStringLiteral("adder"));
    QVERIFY_THROWS_EXCEPTION(EUserRole, adder->Find({{QStringLiteral("appl_name"), QStringLiteral("示範")}}));
    QVERIFY_THROWS_EXCEPTION(EUserRole, adder->ExportApplication(key, site.file(QStringLiteral("no.RVX"))));
    QVERIFY(!QFile::exists(site.file(QStringLiteral("no.RVX"))));

    // Query by form and writing a file back are what the user may do.
    QCOMPARE(findThrough(nav, *dm, {{QStringLiteral("appl_name"), QStringLiteral("示範")}}), QList<qint64>{key});
    dm->ExportCurrent(site.file(QStringLiteral("back.RVX")));
    QCOMPARE(bytesOf(site.file(QStringLiteral("back.RVX"))), bytesOf(example()));
    QCOMPARE(boxes.texts(), QStringList{});
}

void tst_RegisterRights::rightsTextRoundTripsOrRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rights");  // -1: refused
    QTest::addColumn<QString>("back");
    QTest::newRow("all four") << "add,modify,delete,query" << int(AllUserRights) << "add,modify,delete,query";
    QTest::newRow("any order, blanks") << " query , add" << int(urAdd | urQuery) << "add,query";
    QTest::newRow("all") << "ALL" << int(AllUserRights) << "add,modify,delete,query";
    QTest::newRow("none") << "none" << 0 << "none";
    QTest::newRow("unknown") << "add,drop" << -1 << "";
    QTest::newRow("empty") << "" << -1 << "";
}

void tst_RegisterRights::rightsTextRoundTripsOrRefuses()
{
    QFETCH(QString, text);
    QFETCH(int, rights);
    QFETCH(QString, back);
    if (rights < 0) {
        QVERIFY_THROWS_EXCEPTION(EConvertError, regusers::parseRights(text));
        return;
    }
    const TUserRights parsed = regusers::parseRights(text);
    QCOMPARE(int(parsed), rights);
    QCOMPARE(regusers::rightsText(parsed), back);
}

QTEST_GUILESS_MAIN(tst_RegisterRights)
#include "tst_registerrights.moc"
