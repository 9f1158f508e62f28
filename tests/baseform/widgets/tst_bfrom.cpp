// The base form started by hand (no command-line parameters): its frame,
// creation steps, message line, key preview, style binding and activation.
#include "baseform/ActionLog.h"
#include "baseform/widgets/BFROM.h"
#include "controls/widgets/Zt3Ctrls.h"
#include "controls/widgets/Zt3StyleSet.h"
#include "data/ProviderServer.h"
#include "navigator/widgets/Zt3Nav.h"
#include "platform/ApplicationComponent.h"
#include "platform/BusyCursor.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

// A minimal styled component of the test's own, for the cases around the
// form's own styled controls (owned by another component, already bound).
class StyledBox : public QLabel, public Component {
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink)
    Q_PROPERTY(quint32 Color READ Color WRITE setColor)
public:
    // Without an owner argument the box passes null to Component. The link is made here and freed
    // in the destructor, so the box owns it.
    explicit StyledBox(QWidget *parent, Component *owner = nullptr)
        : QLabel(parent), Component(this, owner), m_link(new TStyleLink(this))
    {
    }
    // Runs before the Component and QLabel parts are destroyed, so the link goes while its box
    // still has them.
    ~StyledBox() override { delete m_link; }
    TStyleLink *StyleLink() const { return m_link; }
    quint32 Color() const { return m_color; }
    // Only stores the number; the label's look does not change, so a test can read back what was
    // set.
    void setColor(quint32 color) { m_color = color; }

private:
    TStyleLink *m_link;
    quint32 m_color = 0;
};

// A component whose "StyleLink" holds some other object.
class WrongLinkBox : public QLabel, public Component {
    Q_OBJECT
    Q_PROPERTY(QObject *StyleLink READ StyleLink)
public:
    explicit WrongLinkBox(QWidget *parent) : QLabel(parent), Component(this, nullptr) {}
    // Returns the box itself: a valid QObject, but not a TStyleLink. The cast drops the const that
    // the const getter puts on this, as the property type is a plain QObject pointer.
    QObject *StyleLink() const { return const_cast<WrongLinkBox *>(this); }
};

// A data module of the application with a remote-server component that
// fails over when told to.
class DataModule : public QObject, public Component {
public:
    explicit DataModule(Component *owner) : QObject(nullptr), Component(this, owner) {}
    ~DataModule() override { Destroying(); }
};
class FailingServer : public ProviderServer {
public:
    using ProviderServer::ProviderServer;
    Provider *provider(const QString &) override { return nullptr; }
    bool linkLost() const override { return false; }
    bool linkLostInTransaction() const override { return false; }
};

// A derived form: content in panMain, settings before the base creation.
class TestForm : public TfmBase {
    Q_OBJECT
public:
    // Read in FormCreate(), so it must be set before create(). A form from createForm() is already
    // created and would ignore a later change.
    bool keepColors = false;
    bool keepSize = false;
    // Read only when the first activation runs, so it may still be set after createForm().
    bool throwInFirstActivate = false;
    bool wrongLink = false;
    int firstActivations = 0;
    // Starts as the arrow, so a first activation without an override cursor fails the comparison
    // with the wait cursor.
    Qt::CursorShape cursorDuringFirstActivate = Qt::ArrowCursor;
    QLineEdit *edit = nullptr;
    TZEdit *box = nullptr;          // a styled control of the definition, no set yet
    StyledBox *nested = nullptr;    // owned by another component: not visited
    StyledBox *prebound = nullptr;  // already bound to another set
    // As a member of the derived class it is destroyed before the base class deletes the child
    // widgets, so the link of prebound outlives its set.
    std::unique_ptr<TStyleSet> otherSet;
    // Handed to the link of box in setupDerivedUi(), so it too must be chosen before create().
    TControlType role = ctNone;

    void FormCreate() override
    {
        // Both flags are copied before the base call so that everything done there already sees
        // them.
        KeepDesignColors = keepColors;
        KeepDesignFontSize = keepSize;
        TfmBase::FormCreate();
    }

protected:
    void setupDerivedUi() override
    {
        edit = new QLineEdit(panMain);
        edit->setObjectName("edit");
        box = new TZEdit(panMain);
        box->setObjectName("box");
        // The role is given while the link follows no set yet; styleBinding() then checks that the
        // colour of this role arrives once the form has bound it.
        box->StyleLink()->setControlType(role);
        auto *holder = new StyledBox(panMain);
        // The holder is both parent widget and owner. That makes nested a descendant of panMain
        // but not a component of the form.
        nested = new StyledBox(holder, holder);
        otherSet = std::make_unique<TStyleSet>();
        prebound = new StyledBox(panMain);
        // Bound during setup, so that the form meets a link already in use and must leave it
        // alone.
        prebound->StyleLink()->setStyleSet(otherSet.get());
        if (wrongLink)
            new WrongLinkBox(panMain);
    }
    void FirstActivate() override
    {
        // Counted before the possible throw, so a failing first activation counts as a run too.
        ++firstActivations;
        // overrideCursor() is null when no override is active; the field then keeps its arrow.
        if (const QCursor *cursor = QGuiApplication::overrideCursor())
            cursorDuringFirstActivate = cursor->shape();
        if (throwInFirstActivate)
            throw EInvalidOperation("first activation failed");
    }
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget, so counting does not change how it paints.
        return false;
    }
};

// Records the key presses a widget receives (modifier keys left out).
class KeyRecorder : public QObject {
public:
    QList<int> keys;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        // QTest::keyClick() sends the modifier as a key press of its own. For Shift+F7 the widget
        // gets Shift and then F7, and the list must hold F7 alone.
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt)
            keys.append(key);
        return false;
    }
};

class tst_BFROM : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString logPath() const { return m_dir.filePath("Action.Log"); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Sends the log to the temporary folder, so captionWithoutParameters() can tell from the
        // missing file that nothing was written.
        SetActionLogPath(logPath());
    }
    // Runs after each test and each data row, also after a failed one. A main form left over would
    // keep the next test's first form from taking that place.
    void cleanup() { TfmBase::setMainForm(nullptr); }

    void frameFromDefinition()
    {
        std::unique_ptr<TestForm> form(TfmBase::createForm<TestForm>());
        QCOMPARE(form->objectName(), QString("fmBase"));
        QCOMPARE(form->NAV->objectName(), QString("NAV"));
        QCOMPARE(form->NAV->ButtonWidth(), 112);
        QCOMPARE(form->NAV->ButtonHeight(), 25);
        QVERIFY(form->NAV->AutoSize());
        QVERIFY(form->NAV->ShowHotKey());
        const TVisibleButtons shown{tbbAdd, tbbModify, tbbDelete, tbbOK, tbbEnterQuery,
                                    tbbExecQuery, tbbPrior, tbbNext, tbbCancel, tbbClose};
        // The sets are compared as integers, so an extra button fails the test just as a missing
        // one does.
        QCOMPARE(form->NAV->VisibleButtons().toInt(), shown.toInt());
        QCOMPARE(form->NAV->HotKey().First(), quint16(8310));
        QCOMPARE(form->NAV->HotKey().Last(), quint16(8311));
        QCOMPARE(form->NAV->HotKey().Close(), quint16(123));
        QCOMPARE(form->panDBMode->text(), QString("瀏覽"));
        QCOMPARE(form->panMsg->text(), QString());
        QCOMPARE(form->panMsg->font().family(), QString("新細明體"));
        QCOMPARE(form->panMsg->palette().color(QPalette::WindowText), QColor(128, 0, 0));
        QCOMPARE(form->panProgID->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(form->panMain->font().family(), QString("細明體"));
        QCOMPARE(form->panProgID->parentWidget(), form->TrovSplitter1);
        QCOMPARE(form->TrovSplitter1->parentWidget(), form->panTitle);
        QCOMPARE(form->panDBMode->parentWidget(), form->panTitle);
        // internalWinId() only looks; winId() would create the native window and defeat the check.
        QVERIFY(!form->internalWinId());  // no window before the first showing
        form->show();
        QVERIFY(form->windowState() & Qt::WindowMaximized);
        // The navigator and the derived form's components are the form's.
        QCOMPARE(form->NAV->owner(), static_cast<Component *>(form.get()));
        // The cast gives both sides of QCOMPARE the same pointer type, and compares the Component
        // part of the form.
        QCOMPARE(form->box->owner(), static_cast<Component *>(form.get()));
        QVERIFY(form->components().indexOf(form->NAV) < form->components().indexOf(form->box));
        QVERIFY(form->nested->owner() != static_cast<Component *>(form.get()));
        QVERIFY(form->SharedBlock);
        // Showing the form does not use up the first activation; that waits for FormActivate().
        QVERIFY(form->FirstActivatePending);
        QVERIFY(form->ShowModeIndicator);
    }

    void captionWithoutParameters()
    {
        // Taken before creation, to show below that a form without parameters leaves the
        // application title as it was.
        const QString title = TfmBase::applicationTitle();
        std::unique_ptr<TestForm> form(TfmBase::createForm<TestForm>());
        // The caption is Param6, a space, Param7, six spaces, the label and Param3. With all three
        // empty, one space, six spaces and the label remain.
        QCOMPARE(form->windowTitle(), QString(" ") + QString(6, ' ') + QString("作業人員："));
        QCOMPARE(form->Param3, QString());
        QCOMPARE(TfmBase::applicationTitle(), title);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(!TfmBase::launched());
        QCOMPARE(form->windowClassName(), QString());
        // The form must be gone before the log is checked, since a launched form writes its end
        // entry on destruction.
        form.reset();
        QVERIFY(!QFile::exists(logPath()));  // nothing written when not launched
    }

    void messageLineRepaintsOnlyOnChange()
    {
        std::unique_ptr<TestForm> form(TfmBase::createForm<TestForm>());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Handles the events left from showing the form, so that their paints are not counted
        // below.
        QCoreApplication::processEvents();
        PaintCounter counter;
        form->panMsg->installEventFilter(&counter);

        form->ShowMessageLine("資料儲存中");
        QCOMPARE(form->panMsg->text(), QString("資料儲存中"));
        // No events are processed between the call and this check, so the paint must have happened
        // inside ShowMessageLine(). A caller busy with long work relies on that.
        QCOMPARE(counter.paints, 1);  // painted before returning
        form->ShowMessageLine("資料儲存中");
        // Gives a repaint that was merely scheduled the chance to arrive; the count staying at 1
        // shows there was none.
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1);
        form->ShowMessageLine(QString());
        QCOMPARE(form->panMsg->text(), QString());
        QCOMPARE(counter.paints, 2);
    }

    // While a connection of the application's data module reconnects, the
    // line says so under the busy cursor; then the text before comes back.
    void failingOverShownOnTheMessageLine()
    {
        DataModule module(ApplicationComponent::instance());
        auto *server = new FailingServer(&module);
        std::unique_ptr<TestForm> form(TfmBase::createForm<TestForm>());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->ShowMessageLine("資料儲存中");
        PaintCounter counter;
        form->panMsg->installEventFilter(&counter);

        Q_EMIT server->failingOver(true);
        QCOMPARE(form->panMsg->text(), QString("主機切換中，請稍候…"));
        QCOMPARE(counter.paints, 1);  // painted at once: the reconnect blocks
        QVERIFY(busycursor::isBusy());
        Q_EMIT server->failingOver(false);
        QCOMPARE(form->panMsg->text(), QString("資料儲存中"));
        QVERIFY(!busycursor::isBusy());
        form.reset();
        Q_EMIT server->failingOver(true);  // a form that is gone hears nothing
        QVERIFY(!busycursor::isBusy());
        Q_EMIT server->failingOver(false);
    }

    void keyPreview_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // True when the form lets the key through to the focused edit, false when the navigator
        // takes it. Only a button that is shown and enabled, with exactly matching modifiers,
        // takes its key.
        QTest::addColumn<bool>("reachesControl");
        QTest::newRow("letter") << int(Qt::Key_A) << Qt::KeyboardModifiers() << true;
        QTest::newRow("F3 copy record hidden") << int(Qt::Key_F3) << Qt::KeyboardModifiers() << true;
        QTest::newRow("F1 help hidden") << int(Qt::Key_F1) << Qt::KeyboardModifiers() << true;
        QTest::newRow("Shift+F7 first hidden") << int(Qt::Key_F7) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
        QTest::newRow("F9 add shown, disabled") << int(Qt::Key_F9) << Qt::KeyboardModifiers() << true;
        QTest::newRow("Ctrl+F12 other modifier") << int(Qt::Key_F12) << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
        QTest::newRow("F12 close shown, enabled") << int(Qt::Key_F12) << Qt::KeyboardModifiers() << false;
    }
    void keyPreview()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, reachesControl);
        std::unique_ptr<TestForm> form(TfmBase::createForm<TestForm>());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        form->edit->setFocus();
        // Activation and focus arrive through the event loop, so the test waits for them before
        // sending the key.
        QTRY_COMPARE(QApplication::focusWidget(), form->edit);
        KeyRecorder recorder;
        form->edit->installEventFilter(&recorder);

        QTest::keyClick(form->edit, Qt::Key(key), modifiers);

        // For F12 the list must be empty: the form took the key before the edit's event filter
        // could see it.
        QCOMPARE(recorder.keys, reachesControl ? QList<int>{key} : QList<int>{});
        // Closing only hides the form here; the object must survive, as this check and the
        // unique_ptr still use it.
        QCOMPARE(form->isVisible(), reachesControl);  // the close button's click closes the form
    }

    void styleBinding_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("keepColors");
        QTest::addColumn<bool>("keepSize");
        QTest::addColumn<quint32>("color");
        QTest::addColumn<int>("points");
        // The casts matter: QFETCH needs the column type exactly, and the colour column is
        // quint32.
        QTest::newRow("none") << int(ctNone) << false << false << quint32(clWindow) << 14;
        QTest::newRow("must key in") << int(ctMustKeyin) << false << false << quint32(clAqua) << 14;
        QTest::newRow("display") << int(ctDisplay) << false << false << quint32(clInfoBk) << 14;
        QTest::newRow("code") << int(ctCode) << false << false << quint32(clLime) << 14;
        QTest::newRow("ignore") << int(ctIgnore) << false << false << quint32(clBtnFace) << 14;
        QTest::newRow("design colours kept") << int(ctMustKeyin) << true << false << quint32(clWindow) << 14;
        // The two settings work separately: the design size of 12 points stays while the role
        // still gives its colour.
        QTest::newRow("design size kept") << int(ctMustKeyin) << false << true << quint32(clAqua) << 12;
    }
    void styleBinding()
    {
        QFETCH(int, role);
        QFETCH(bool, keepColors);
        QFETCH(bool, keepSize);
        QFETCH(quint32, color);
        QFETCH(int, points);
        // Built without createForm(), because the role and both flags have to be in place before
        // create() runs.
        auto form = std::make_unique<TestForm>();
        form->role = TControlType(role);
        form->keepColors = keepColors;
        form->keepSize = keepSize;
        form->create();

        QCOMPARE(form->box->StyleLink()->StyleSet(), form->FormStyleSet);
        QCOMPARE(form->box->Color(), color);
        QCOMPARE(form->box->font().family(), QString("細明體"));
        QCOMPARE(form->box->font().pointSize(), points);
        // Keeping the design colours also reaches the set's query colour: clWindow in that row,
        // clYellow in the others.
        QCOMPARE(form->FormStyleSet->InQuery()->Color(), keepColors ? clWindow : clYellow);
        // Only links the form owns directly and that follow no set yet.
        QCOMPARE(form->nested->StyleLink()->StyleSet(), nullptr);
        QCOMPARE(form->prebound->StyleLink()->StyleSet(), form->otherSet.get());
        // The form's set goes first: the link is left unbound, not dangling.
        TStyleLink *link = form->box->StyleLink();
        // Called directly, so the set goes while box and its link still exist to be looked at; the
        // form itself follows at the end of the test.
        form->FormDestroy();
        QCOMPARE(link->StyleSet(), nullptr);
    }

    void styleLinkOfWrongClassStopsCreation()
    {
        auto form = std::make_unique<TestForm>();
        form->wrongLink = true;
        QVERIFY_THROWS_EXCEPTION(EInvalidCast, form->create());
        // A form whose creation failed must not stay behind as main form, since the pointer would
        // dangle once it is deleted.
        QCOMPARE(TfmBase::mainForm(), nullptr);
    }

    void firstActivateOnce_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("returns") << false;
        QTest::newRow("raises") << true;
    }
    void firstActivateOnce()
    {
        QFETCH(bool, throws);
        std::unique_ptr<TestForm> form(TfmBase::createForm<TestForm>());
        form->throwInFirstActivate = throws;
        // FormActivate() is called directly, so the form needs no window and the exception reaches
        // the test instead of passing through the event loop.
        if (throws)
            QVERIFY_THROWS_EXCEPTION(EInvalidOperation, form->FormActivate());
        else
            form->FormActivate();
        QCOMPARE(form->firstActivations, 1);
        QCOMPARE(form->cursorDuringFirstActivate, Qt::WaitCursor);
        // The wait cursor must be taken back on both paths; after an exception it would otherwise
        // stay over the whole application.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // The pending flag is cleared even when the first activation raises, so the second call
        // below does not try again.
        QVERIFY(!form->FirstActivatePending);
        form->FormActivate();
        QCOMPARE(form->firstActivations, 1);
    }

    void firstActivateOnRealActivation()
    {
        std::unique_ptr<TestForm> form(TfmBase::createForm<TestForm>());
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(form->firstActivations, 1);
        // Hiding and showing brings a second real activation, which must not raise the count.
        form->hide();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(form->firstActivations, 1);
    }

    void firstFormBecomesMainForm()
    {
        std::unique_ptr<TestForm> first(TfmBase::createForm<TestForm>());
        QCOMPARE(TfmBase::mainForm(), first.get());
        std::unique_ptr<TestForm> second(TfmBase::createForm<TestForm>());
        QCOMPARE(TfmBase::mainForm(), first.get());
        // Destroying the main form clears the pointer; the second form, though still alive, does
        // not move up.
        first.reset();
        QCOMPARE(TfmBase::mainForm(), nullptr);
    }

    // Without a data core only the fixed texts appear; the indicator empties.
    void dataReactionsWithoutCore_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("indicator");
        const QString kept = "前文";
        QTest::newRow("before OK") << "before" << int(tbbOK) << "資料儲存中" << "瀏覽";
        QTest::newRow("before exec query") << "before" << int(tbbExecQuery) << "資料查詢中" << "瀏覽";
        QTest::newRow("before add") << "before" << int(tbbAdd) << kept << "瀏覽";
        QTest::newRow("after OK") << "after" << int(tbbOK) << kept << "瀏覽";
        QTest::newRow("after exec query") << "after" << int(tbbExecQuery) << kept << "瀏覽";
        QTest::newRow("after enter query") << "after" << int(tbbEnterQuery) << "請輸入查詢欄位資料" << "瀏覽";
        QTest::newRow("after prior") << "after" << int(tbbPrior) << "" << "瀏覽";
        QTest::newRow("after cancel") << "after" << int(tbbCancel) << "" << "瀏覽";
        QTest::newRow("mode add") << "mode" << int(dmAdd) << "請輸入新增的資料" << "";
        QTest::newRow("mode modify") << "mode" << int(dmModify) << "請輸入修改的資料" << "";
        QTest::newRow("mode delete") << "mode" << int(dmDelete) << kept << "";
        QTest::newRow("mode query") << "mode" << int(dmQuery) << kept << "";
        QTest::newRow("mode browse") << "mode" << int(dmBrowse) << "" << "";
    }
    void dataReactionsWithoutCore()
    {
        QFETCH(QString, event);
        QFETCH(int, value);
        QFETCH(QString, message);
        QFETCH(QString, indicator);
        const dialogs::Recording recording;
        std::unique_ptr<TestForm> form(TfmBase::createForm<TestForm>());
        form->ShowMessageLine("前文");
        bool canActive = true;
        if (event == "before")
            form->NAVBeforeActive(form->NAV, TButtonID(value), canActive);
        else if (event == "after")
            form->NAVAfterActive(form->NAV, TButtonID(value));
        else
            form->NavDBModeChange(form->NAV, TDBMode(value));
        QVERIFY(canActive);
        QCOMPARE(form->panMsg->text(), message);
        QCOMPARE(form->panDBMode->text(), indicator);
        bool canClose = true;
        form->FormCloseQuery(canClose);
        QVERIFY(canClose);
        QVERIFY(dialogs::history().isEmpty());
    }
};

// Supplies main() with the application object. The include after it is needed because classes with
// Q_OBJECT are declared in this source file itself.
QTEST_MAIN(tst_BFROM)
#include "tst_bfrom.moc"
