#include "datacore/Zt3USER.h"

#include "platform/Cp950.h"

#include <QMetaProperty>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two site keys whose letters tell every position 1 to 37 apart when both
// are tried: A repeats a..k at 27..37, B runs z down to p there.
const QByteArray kKeyA = "abcdefghijklmnopqrstuvwxyzabcdefghijk";
// For example, position 1 and position 27 both hold a in A, but in B they hold a and z. Positions
// 26 and 27 are both z in B, but in A they are z and a.
const QByteArray kKeyB = "abcdefghijklmnopqrstuvwxyzzyxwvutsrqp";

// Both ends are included, so range(16, 20) gives five positions. A start above the end gives an
// empty list.
QList<int> range(int from, int to)
{
    QList<int> r;
    for (int p = from; p <= to; ++p)
        r.append(p);
    return r;
}

// Stands for a core: watches the user and reads its role when told it goes.
class Watcher : public QObject, public Component {
public:
    // QObject is the first base and is complete when Component receives this as its object.
    Watcher() : QObject(nullptr), Component(this, nullptr) {}
    TCustomUSER *user = nullptr;
    bool told = false;
    // A non-null start value that is never dereferenced. Without it, a null after the test could
    // mean either that Role() returned null or that it was never asked.
    TUSERRole *roleWhenTold = reinterpret_cast<TUSERRole *>(1);

protected:
    void Notification(Component *component, Operation operation) override
    {
        // Other components and other operations are ignored. The user is already being destroyed
        // at this point, so Role() must still be callable and give null. The pointer is cleared
        // because the object is about to vanish.
        if (operation == opRemove && component == user) {
            told = true;
            roleWhenTold = user->Role();
            user = nullptr;
        }
    }
};

} // namespace

class TstZt3User : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void maskKeyPositions_data();
    void maskKeyPositions();
    void maskKeepsZeroBytes();
    void badKeyRefusesMask_data();
    void badKeyRefusesMask();
    void maskRefusesTextOutsideCp950();

    void newUserDefaults();
    void userPublishesSettingsAndEventsByName();
    void passwordUpperCase_data();
    void passwordUpperCase();

    void addNotifyTwiceKeepsOneAndFiresEachTime();
    void notifyAllInOrderSkippingUnassigned();
    void notifyAllSkipsListenerRemovedMeanwhile();
    void removedNotifyHearsNoMoreChanges();
    void rightsChangedReachesListeners();
    void roleGoneWhenWatchersAreTold();

private:
    void setKey(const QVariant &value);
    std::unique_ptr<QTemporaryDir> m_settingsDir;
};

void TstZt3User::init()
{
    // Every test gets system settings of its own.
    m_settingsDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_settingsDir->isValid());
    // The path counts for QSettings objects created afterwards, so it is set before setKey() or
    // the user opens one. Both formats are redirected, whichever of them the reader uses.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_settingsDir->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, m_settingsDir->path());
}

void TstZt3User::cleanup()
{
    // Deletes the temporary directory and the key stored in it, so no key reaches the next test.
    m_settingsDir.reset();
}

// Invalid: removes the value.
void TstZt3User::setKey(const QVariant &value)
{
    QSettings settings(QSettings::SystemScope, QStringLiteral("Zantor"));
    if (value.isValid())
        settings.setValue(QStringLiteral("PasswordKeyText"), value);
    else
        settings.remove(QStringLiteral("PasswordKeyText"));
    // The user reads the key through a QSettings object of its own, so the value is written out
    // first. A write error shows in the status only after this step.
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

// Each non-empty row fits a start of 3 * length + 1, falling back to 1 when that exceeds 37. So 5
// bytes start at 16 and 12 bytes at 37, while 13 bytes would start at 40 and use 1.
void TstZt3User::maskKeyPositions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("positions");  // key position used for each byte
    QTest::newRow("0 bytes: empty") << QString() << QList<int>{};
    QTest::newRow("5 bytes: 16 to 20") << "abcde" << range(16, 20);
    QTest::newRow("12 bytes: 37, then 1 to 11") << "ABCDEFGHIJKL" << (QList<int>{37} + range(1, 11));
    QTest::newRow("13 bytes: 1 to 13") << "0123456789xyz" << range(1, 13);
    // Two Chinese characters are four bytes in CP950, so the start is 3 * 4 + 1 = 13. Counting
    // characters would give 7.
    QTest::newRow("Big5 counts bytes: 4 bytes, 13 to 16") << "密碼" << range(13, 16);
    QTest::newRow("40 bytes wrap from 37 to 1") << QString(40, QLatin1Char('q')) << (range(1, 37) + range(1, 3));
}

void TstZt3User::maskKeyPositions()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, positions);
    const QByteArray bytes = cp950::encode(text);
    // Checked before the loop, which reads one position per byte and would run past the list if
    // the counts differed.
    QCOMPARE(bytes.size(), positions.size());
    TCustomUSER user;
    for (const QByteArray &key : {kKeyA, kKeyB}) {
        // The user exists before either key is stored, so this also shows that the key is read
        // when masking and not when the user is created.
        setKey(QString::fromLatin1(key));
        QByteArray expected;
        // Positions count from 1 and the byte array from 0, hence the subtraction. With key A the
        // first byte of abcde meets position 16, the letter p: 0x61 XOR 0x70 is 0x11.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            expected.append(char(bytes.at(i) ^ key.at(positions.at(i) - 1)));
        const QByteArray mask = user.MaskPassword(text);
        QCOMPARE(mask, expected);
        // The same length means the same positions: a peer unmasks by masking again.
        QCOMPARE(TCustomUSER::MaskBytes(mask, key), bytes);
    }
}

void TstZt3User::maskKeepsZeroBytes()
{
    // A byte equal to its key letter becomes zero: in xh, x against g gives 0x1f and h against h
    // gives 0. The expected array states its length, because a plain C string would end at that
    // zero.
    setKey(QString::fromLatin1(kKeyA));
    TCustomUSER user;
    // Two bytes use positions 7 and 8 ('g', 'h'); five bytes start at 16 ('p').
    QCOMPARE(user.MaskPassword(QStringLiteral("xh")), QByteArray("\x1f\0", 2));
    const QByteArray mask = user.MaskPassword(QStringLiteral("pqrst"));
    // The text equals the key letters at 16 to 20, so all five bytes are zero. The size shows that
    // the mask was not cut off at the first one.
    QCOMPARE(mask.size(), 5);
    QCOMPARE(mask, QByteArray(5, '\0'));
}

void TstZt3User::badKeyRefusesMask_data()
{
    QTest::addColumn<QVariant>("stored");  // invalid: no value at all
    QTest::addColumn<QString>("text");
    // One letter short of the required 37. The rows below add a single character, so the length is
    // right and only that character is at fault, or they leave the length itself wrong.
    const QString letters36 = QString::fromLatin1(kKeyA.left(36));
    QTest::newRow("missing") << QVariant() << "secret";
    // Even an empty text, which would need no key letter at all, is refused without a key.
    QTest::newRow("missing, empty text") << QVariant() << QString();
    QTest::newRow("empty") << QVariant(QString()) << "secret";
    QTest::newRow("36 letters") << QVariant(letters36) << "secret";
    QTest::newRow("38 letters") << QVariant(letters36 + QStringLiteral("ab")) << "secret";
    QTest::newRow("an upper-case letter") << QVariant(letters36 + QStringLiteral("K")) << "secret";
    QTest::newRow("a digit") << QVariant(letters36 + QStringLiteral("7")) << "secret";
    QTest::newRow("a blank") << QVariant(letters36 + QStringLiteral(" ")) << "secret";
    QTest::newRow("a letter outside ASCII") << QVariant(letters36 + QStringLiteral("é")) << "secret";
    // The parts add up to 37 small letters, so joining them would form an acceptable key. The
    // stored value has to be a plain string.
    QTest::newRow("a list") << QVariant(QStringList{letters36, QStringLiteral("a")}) << "secret";
}

void TstZt3User::badKeyRefusesMask()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, text);
    setKey(stored);
    TCustomUSER user;
    // The setter turns the password into capitals, which is why the message is later searched for
    // it without regard to case.
    user.setPassword(text);
    QString message;
    try {
        user.MaskPassword(user.Password());
        QFAIL("the mask was made without a valid key");
    } catch (const EPasswordKeyError &e) {
        message = e.message();
    }
    QVERIFY(message.contains(QStringLiteral("PasswordKeyText")));
    QVERIFY(message.contains(QStringLiteral("系統管理員")));
    // Neither the password nor the stored key shows in the message.
    if (!text.isEmpty())
        QVERIFY(!message.contains(text, Qt::CaseInsensitive));
    // Leaves out the missing and the empty value, and the list, whose toString() is empty. Every
    // string contains the empty string, so the check could not pass for them.
    if (stored.toString().size() > 1)
        QVERIFY(!message.contains(stored.toString()));
    // Reading the key directly fails in the same way, so the refusal does not depend on a password
    // being masked.
    QVERIFY_THROWS_EXCEPTION(EPasswordKeyError, TCustomUSER::PasswordKeyText());
}

// The emoji has no CP950 form, so the whole text is refused with a valid key in place. The message
// may show neither that character nor the part that could be encoded.
void TstZt3User::maskRefusesTextOutsideCp950()
{
    setKey(QString::fromLatin1(kKeyA));
    TCustomUSER user;
    const QString text = QStringLiteral("ab😀");
    try {
        user.MaskPassword(text);
        QFAIL("text outside CP950 was masked");
    } catch (const EEncodingError &e) {
        QVERIFY(!e.message().contains(QStringLiteral("😀")));
        QVERIFY(!e.message().contains(QStringLiteral("ab")));
    }
}

void TstZt3User::newUserDefaults()
{
    TCustomUSER user;
    QVERIFY(user.Role());
    // The four rights together fill the lowest four bits, which gives 15. A new user therefore
    // starts with every one of them until setRights() narrows it.
    QCOMPARE(user.Role()->Rights(), TUserRights(urAdd | urModify | urDelete | urQuery));
    QCOMPARE(user.Role()->Rights().toInt(), 15);
    QVERIFY(user.Role()->Notifies().isEmpty());
    QCOMPARE(user.ErrorHalt(), true);
    QCOMPARE(user.LoginPrompt(), false);
    QVERIFY(user.TableName().isEmpty() && user.ID_FIELD().isEmpty() && user.PASSWORD_FIELD().isEmpty());
    QVERIFY(user.ID().isEmpty() && user.Password().isEmpty());
    QVERIFY(!user.OnLogon() && !user.OnLogonSuccess() && !user.OnUserData());
    // The rights byte's bit values, as navigators read it.
    QCOMPARE(TUserRights(urModify | urQuery).toInt(), 10);
}

void TstZt3User::userPublishesSettingsAndEventsByName()
{
    TCustomUSER user;
    const QMetaObject *meta = user.metaObject();
    QStringList names;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names.append(QString::fromLatin1(meta->property(i).name()));
    QCOMPARE(names, (QStringList{"TableName", "ID_FIELD", "PASSWORD_FIELD", "ID", "Password", "LoginPrompt",
                                 "ErrorHalt", "OnLogon", "OnLogonSuccess", "OnUserData"}));
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        QCOMPARE(p.isStored(), qstrcmp(p.name(), "Password") != 0);
    }

    // A form definition reaches the settings and the events by name.
    QVERIFY(user.setProperty("Password", QStringLiteral("pw")));
    QCOMPARE(user.Password(), QStringLiteral("PW"));
    int logons = 0;
    QObject *sender = nullptr;
    const TNotifyEvent handler = [&](QObject *s) { ++logons; sender = s; };
    QVERIFY(user.setProperty("OnLogon", QVariant::fromValue(handler)));
    QVERIFY(user.OnLogon());
    user.property("OnLogon").value<TNotifyEvent>()(&user);
    QCOMPARE(logons, 1);
    QCOMPARE(sender, &user);
}

void TstZt3User::passwordUpperCase_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::newRow("small letters") << "secret" << "SECRET";
    QTest::newRow("mixed with digits") << "Pass1234word" << "PASS1234WORD";
    QTest::newRow("Chinese kept as written") << "密碼ab" << "密碼AB";
    QTest::newRow("empty") << "" << "";
}

void TstZt3User::passwordUpperCase()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    TCustomUSER user;
    user.setPassword(written);
    QCOMPARE(user.Password(), read);
    // The byte count must survive the change to capitals, because the mask derives its first key
    // position from it.
    QCOMPARE(cp950::encode(user.Password()).size(), cp950::encode(written).size());
}

void TstZt3User::addNotifyTwiceKeepsOneAndFiresEachTime()
{
    TUSERRole role;
    TUSERRoleNotify notify;
    int fired = 0;
    notify.OnChange = [&](TUSERRole *sender) {
        QCOMPARE(sender, &role);
        ++fired;
    };
    // AddNotify calls the listener immediately, so it learns the current state without waiting for
    // a change. Adding it again calls it again but keeps a single entry.
    role.AddNotify(&notify);
    QCOMPARE(fired, 1);
    role.AddNotify(&notify);
    QCOMPARE(fired, 2);
    QCOMPARE(role.Notifies(), QList<TUSERRoleNotify *>{&notify});
    role.AddNotify(nullptr);
    QCOMPARE(role.Notifies().size(), 1);
    role.NotifyAll();
    QCOMPARE(fired, 3);  // one entry, one call
}

void TstZt3User::notifyAllInOrderSkippingUnassigned()
{
    TUSERRole role;
    role.NotifyAll();  // nobody registered: nothing happens
    QStringList heard;
    TUSERRoleNotify a, silent, c;
    a.OnChange = [&](TUSERRole *) { heard << "a"; };
    c.OnChange = [&](TUSERRole *) { heard << "c"; };
    role.AddNotify(&c);
    // A notify object without a handler is registered like the others but causes no call. It keeps
    // its place in the list between the two that have one.
    role.AddNotify(&silent);
    role.AddNotify(&a);
    QCOMPARE(heard, (QStringList{"c", "a"}));  // AddNotify fires the one added
    heard.clear();
    role.NotifyAll();
    QCOMPARE(heard, (QStringList{"c", "a"}));  // registration order
    QCOMPARE(role.Notifies(), (QList<TUSERRoleNotify *>{&c, &silent, &a}));
}

void TstZt3User::notifyAllSkipsListenerRemovedMeanwhile()
{
    TUSERRole role;
    QStringList heard;
    TUSERRoleNotify later;
    later.OnChange = [&](TUSERRole *) { heard << "later"; };
    TUSERRoleNotify first;
    first.OnChange = [&](TUSERRole *r) {
        heard << "first";
        // When first is added it also runs this, but later is not registered yet, so nothing is
        // removed. The entries heard during setup are cleared before the call under test.
        r->RemoveNotify(&later);  // as a core letting its user go, which may then free it
    };
    role.AddNotify(&first);
    role.AddNotify(&later);
    heard.clear();
    role.NotifyAll();
    // NotifyAll must check the list as it goes. Walking a plain copy would still call later, which
    // its owner may already have destroyed.
    QCOMPARE(heard, QStringList{"first"});
    QCOMPARE(role.Notifies(), QList<TUSERRoleNotify *>{&first});
}

void TstZt3User::removedNotifyHearsNoMoreChanges()
{
    TUSERRole role;
    TUSERRoleNotify a, b, absent;
    int heardA = 0, heardB = 0;
    a.OnChange = [&](TUSERRole *) { ++heardA; };
    b.OnChange = [&](TUSERRole *) { ++heardB; };
    role.AddNotify(&a);
    role.AddNotify(&b);
    role.RemoveNotify(&absent);
    role.RemoveNotify(nullptr);
    QCOMPARE(role.Notifies(), (QList<TUSERRoleNotify *>{&a, &b}));
    role.RemoveNotify(&a);
    role.RemoveNotify(&a);  // once more: absent now
    QCOMPARE(role.Notifies(), QList<TUSERRoleNotify *>{&b});
    role.NotifyAll();
    QCOMPARE(heardA, 1);  // only from its AddNotify
    QCOMPARE(heardB, 2);
}

void TstZt3User::rightsChangedReachesListeners()
{
    TCustomUSER user;
    TUSERRoleNotify core1, core2;
    QList<TUserRights> seen1, seen2;
    core1.OnChange = [&](TUSERRole *r) { seen1 << r->Rights(); };
    core2.OnChange = [&](TUSERRole *r) { seen2 << r->Rights(); };
    user.Role()->AddNotify(&core1);
    user.Role()->AddNotify(&core2);
    seen1.clear();
    seen2.clear();

    // Setting the rights only stores them. Listeners see the new value when RightsChanged() is
    // called, so code that changes rights has to make both calls.
    user.Role()->setRights(urQuery);
    QVERIFY(seen1.isEmpty() && seen2.isEmpty());  // writing tells nobody
    user.RightsChanged();
    QCOMPARE(seen1, QList<TUserRights>{urQuery});
    QCOMPARE(seen2, QList<TUserRights>{urQuery});
    // The listeners are declared after the user and so are destroyed before it. They are taken out
    // first, so the role keeps no pointers to objects that are gone.
    user.Role()->RemoveNotify(&core1);
    user.Role()->RemoveNotify(&core2);
}

void TstZt3User::roleGoneWhenWatchersAreTold()
{
    Watcher watcher;
    auto *user = new TCustomUSER;
    watcher.user = user;
    // Registers the watcher to be told when the user is destroyed. It must come before the delete,
    // and the watcher outlives the user because it is a local of this test.
    watcher.FreeNotification(user);
    delete user;
    QVERIFY(watcher.told);
    QCOMPARE(watcher.roleWhenTold, nullptr);  // never a freed role
}

QTEST_GUILESS_MAIN(TstZt3User)
#include "tst_zt3user.moc"
