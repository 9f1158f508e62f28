// The base form (unit BFROM): the window every program of the family derives
// from. Navigator strip on top, title strip (program id, message line, data
// mode), main panel for the derived form; one style set bound to every styled
// control the form owns; the launcher contract (parameters, window class
// name, WM_SETAP, shared block) and the action log.
// GUI thread only.
//
// Creation is two-phase so a derived form can add its own form definition
// before the loaded pass and before the creation handler runs:
//
//     auto *form = TfmBase::createForm<TFORM_RPT>();   // or form->create()
//
// create() runs, once:
//   1. beginLoading(); the base form's definition (BFROM.ui) is applied;
//   2. setupDerivedUi() (virtual, empty here): a derived form applies its own
//      definition, filling panMain and putting extra controls on NAV, and may
//      change NAV's hot keys and visible buttons;
//   3. every component in the form's widget tree that has no owner yet is made
//      owned by the form, in document (creation) order; finishLoading() runs
//      Loaded() on every owned component;
//   4. FormCreate() (virtual): the creation steps. A derived form that
//      overrides it sets KeepDesignColors / KeepDesignFontSize first if it
//      wants them, calls TfmBase::FormCreate() and then does its own steps.
//      An exception leaving create() leaves the form unusable: delete it
//      (createForm does).
//   5. The first form whose creation finishes becomes mainForm(); forms
//      created while there is one skip the first-form steps (application
//      title, server set-up).
// The constructor calls nothing virtual and builds no component.
//
// The last creation step (after FormCreate) hears every remote-server
// component of the form and of the application's modules then present:
// while one reconnects to the database (failing over), the busy cursor is
// on and the message line says so; both go when it ends.
//
// The window-creation steps (trim Action.Log; when launched: WM_CLASS from
// parameter 6, the logging exception handler, the start entry) run each time
// the native window is created (QEvent::WinIdChange; creation does not make
// one, the first show does; the form opens maximized then, see OpenMaximized). FormActivate runs on every window activation and calls
// FirstActivate() once. The key preview sees every key press aimed at a
// widget of this window before that widget does, after the application's
// shortcuts (a derived form's QAction short-cuts win). Destruction writes the
// end entry (when launched), then FormDestroy() releases the style set and the
// shared block, then the owned components go.
#pragma once

#include "navigator/Zt3NavTypes.h"
#include "platform/Component.h"
#include "platform/Dialogs.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>

class BusyCursor;
class QCloseEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QSplitter;
class TStyleSet;
class TSharedMemory;
class TZCoreNavigator;

namespace Ui {
class fmBase;
}

class TfmBase : public QWidget, public Component {
    Q_OBJECT
public:
    // owner: the component that owns the form (none for a main window).
    explicit TfmBase(Component *owner = nullptr, QWidget *parent = nullptr);
    ~TfmBase() override;

    // Builds a form of class T (a TfmBase) and runs its creation; the form is
    // deleted again when its creation raises. Caller owns the result (or its
    // owner component does).
    template<class T, class... Args>
    static T *createForm(Args &&...args)
    {
        std::unique_ptr<T> form(new T(std::forward<Args>(args)...));
        form->create();
        return form.release();
    }
    // The two-phase creation above; runs once (a second call does nothing).
    void create();
    bool isCreated() const { return m_created; }

    // The application's main form: the first TfmBase whose creation finished,
    // unless the program sets another. Forms created while there is none run
    // the first-form steps (application title, server set-up).
    static TfmBase *mainForm();
    static void setMainForm(TfmBase *form);

    // The message line: shows the text and repaints panMsg at once, only when
    // it differs from what panMsg shows; an empty text clears the line.
    void ShowMessageLine(const QString &text);
    // Message dialogs of the confirmation (question) and information kinds.
    dialogs::Answer ConfirmBox(const QString &text, dialogs::Buttons buttons);
    dialogs::Answer InfoBox(const QString &text, dialogs::Buttons buttons);

    // The application's title (message boxes, task bar): the application
    // name, which QGuiApplication::applicationDisplayName() reports while no
    // display name is set; a set display name would be appended to every
    // native window title and so change the captions.
    static QString applicationTitle();
    static void setApplicationTitle(const QString &title);

    // Launched by the menu launcher: six or more command-line parameters.
    static bool launched();

    // The window procedure's launcher step: WM_SETAP acts on wParam (0 end
    // the application without the close question, 1 minimize, 2 and 3
    // restore, 4 re-align and repaint the panel grids; others nothing).
    // Returns false: the message still goes on to the normal processing.
    // nativeEvent calls it for the X11 ClientMessage; without a window
    // system a caller passes launcher::WM_SETAP() itself.
    bool WndProc(quint32 message, quint64 wParam);
    // The window class name applied at the last window creation (empty: the
    // platform's default).
    QString windowClassName() const { return m_windowClassName; }

    // Parts of the definition (child widgets of the form; NAV is also owned by it).
    TZCoreNavigator *NAV = nullptr;
    QFrame *panTitle = nullptr;
    QLabel *panProgID = nullptr;
    QSplitter *TrovSplitter1 = nullptr;
    QLabel *panMsg = nullptr;
    QLabel *panDBMode = nullptr;
    QFrame *panMain = nullptr;

    // Fields, in declaration order.
    bool FirstActivatePending = false;
    TStyleSet *FormStyleSet = nullptr;      // created in FormCreate, no owner; the form deletes it
    bool ShowModeIndicator = false;
    TSharedMemory *SharedBlock = nullptr;   // the launcher's block while the form lives
    bool KeepDesignColors = false;          // set before TfmBase::FormCreate to keep design colours
    bool KeepDesignFontSize = false;        // the same for the style font size
    QString Param1, Param2, Param3, Param4, Param5, Param6, Param7, Param8;
    // Design setting: the form opens maximized at its first showing.
    bool OpenMaximized = true;

    // Handlers (the form's events). FormActivate is public so a program or a
    // test can run the activation step itself.
    virtual void FormCreate();
    virtual void FormActivate();
    virtual void FormCloseQuery(bool &canClose);
    virtual void FormDestroy();
    // Key down: true when the key became a navigator click (then swallowed).
    virtual bool FormKeyDown(const QKeyEvent *event);
    virtual void FormKeyUp(const QKeyEvent *event);
    // Navigator events (data reactions). NAVDone repeats a Prior at the
    // first record and a Next at the last fetched one (after fetching the
    // next packet), once, so the navigator finds the edge of the data.
    void NAVBeforeActive(QObject *sender, TButtonID id, bool &canActive);
    void NAVAfterActive(QObject *sender, TButtonID id);
    void NAVDone(QObject *sender, TButtonID id);
    void NavDBModeChange(QObject *sender, TDBMode mode);
    // Sets panDBMode's caption from NAV's data mode (no immediate repaint).
    void RefreshModeIndicator();

    // The logging exception handler installed when launched.
    void LogAppException(QObject *sender, const std::exception &e);

protected:
    // Run once at the first activation; empty here.
    virtual void FirstActivate() {}
    // A derived form applies its own definition here (see create()).
    virtual void setupDerivedUi() {}
    // The window-creation steps; run each time the native window is created.
    virtual void windowCreated();
    // The application-server set-up of the first form (last creation step).
    virtual void SetUpServerBroker();

    void setVisible(bool visible) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void adoptComponents();
    void setupNavigator();
    // The creation steps, in FormCreate's order.
    void openLauncherBlock();
    void createStyleSet();
    void bindStyleLinks();
    void copyLaunchParameters();
    void composeCaption();
    void firstFormSteps();
    void hearFailover();
    void showFailingOver(bool busy);

    std::unique_ptr<Ui::fmBase> m_ui;
    bool m_created = false;
    bool m_ending = false;      // WM_SETAP 0: close without the close question
    bool m_activating = false;  // FirstActivate running
    bool m_repeatingClick = false;  // NAVDone's repeated Prior / Next running
    bool m_shownOnce = false;
    QString m_windowClassName;
    const QEvent *m_previewEvent = nullptr;  // the key press last offered, and where
    QPointer<QWidget> m_previewReceiver;
    int m_failingOver = 0;                        // reconnects under way
    std::unique_ptr<BusyCursor> m_failoverCursor;  // while one is
    QString m_lineBeforeFailover;
};
