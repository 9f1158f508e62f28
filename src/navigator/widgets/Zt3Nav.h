// TZCoreNavigator: the record navigator toolbar as a Qt panel. It owns the
// fourteen flat command buttons (no focus of their own), hosts the extra
// controls a form puts on it, lays everything out on every size change and
// turns hot keys into clicks. Behaviour lives in NavigatorLogic; this class
// maps it onto widgets. GUI thread only.
#pragma once

#include "navigator/NavigatorLogic.h"
#include "platform/Component.h"

#include <QFont>
#include <QFrame>
#include <QPointer>
#include <QTimer>

class QKeyEvent;
class QToolButton;
class TZImageList;

class TZCoreNavigator : public QFrame, public Component, private NavHost {
    Q_OBJECT
    // The fourteen hot keys (HotKey's values, in its persisted order), ahead
    // of ShowCaption and ShowHotKey: a form definition sets them first, so
    // the captions are composed with them.
    Q_PROPERTY(int HotKeyFirst READ HotKeyFirst WRITE setHotKeyFirst)
    Q_PROPERTY(int HotKeyPrior READ HotKeyPrior WRITE setHotKeyPrior)
    Q_PROPERTY(int HotKeyNext READ HotKeyNext WRITE setHotKeyNext)
    Q_PROPERTY(int HotKeyLast READ HotKeyLast WRITE setHotKeyLast)
    Q_PROPERTY(int HotKeyAdd READ HotKeyAdd WRITE setHotKeyAdd)
    Q_PROPERTY(int HotKeyModify READ HotKeyModify WRITE setHotKeyModify)
    Q_PROPERTY(int HotKeyDelete READ HotKeyDelete WRITE setHotKeyDelete)
    Q_PROPERTY(int HotKeyOK READ HotKeyOK WRITE setHotKeyOK)
    Q_PROPERTY(int HotKeyCancel READ HotKeyCancel WRITE setHotKeyCancel)
    Q_PROPERTY(int HotKeyEnterQuery READ HotKeyEnterQuery WRITE setHotKeyEnterQuery)
    Q_PROPERTY(int HotKeyExecQuery READ HotKeyExecQuery WRITE setHotKeyExecQuery)
    Q_PROPERTY(int HotKeyCopyRecord READ HotKeyCopyRecord WRITE setHotKeyCopyRecord)
    Q_PROPERTY(int HotKeyHelp READ HotKeyHelp WRITE setHotKeyHelp)
    Q_PROPERTY(int HotKeyClose READ HotKeyClose WRITE setHotKeyClose)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE setShowCaption)
    Q_PROPERTY(bool ShowHotKey READ ShowHotKey WRITE setShowHotKey)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE setButtonWidth)
    Q_PROPERTY(int ButtonHeight READ ButtonHeight WRITE setButtonHeight)
    Q_PROPERTY(bool ControlSize READ ControlSize WRITE setControlSize)
    Q_PROPERTY(bool Flat READ Flat WRITE setFlat)
    Q_PROPERTY(int Layout READ Layout WRITE setLayout)  // TButtonLayout
    Q_PROPERTY(bool HotKeyUse READ HotKeyUse WRITE setHotKeyUse)
    Q_PROPERTY(int VisibleButtons READ VisibleButtonsBits WRITE setVisibleButtonsBits)
    Q_PROPERTY(bool ConfirmDelete READ ConfirmDelete WRITE setConfirmDelete)
    Q_PROPERTY(QString QueryParam READ QueryParam WRITE setQueryParam)
    Q_PROPERTY(bool FitCaptions READ FitCaptions WRITE setFitCaptions)
    // The references a form definition gives by name (see DataSourceName).
    Q_PROPERTY(QString CoreName READ CoreName WRITE setCoreName)
    Q_PROPERTY(QString DataSourceName READ DataSourceName WRITE setDataSourceName)
    Q_PROPERTY(QString ImagesName READ ImagesName WRITE setImagesName)

public:
    // For forms built in code.
    TZCoreNavigator(Component *owner, QWidget *parent);
    // For Qt Designer forms (uic); call setOwner() afterwards to make the
    // form the owning component.
    explicit TZCoreNavigator(QWidget *parent = nullptr);
    ~TZCoreNavigator() override;

    NavigatorLogic &logic() { return m_logic; }
    const NavigatorLogic &logic() const { return m_logic; }

    bool AutoSize() const { return m_logic.AutoSize(); }
    void setAutoSize(bool on) { m_logic.setAutoSize(on); }
    bool ShowCaption() const { return m_logic.ShowCaption(); }
    void setShowCaption(bool on) { m_logic.setShowCaption(on); }
    bool ShowHotKey() const { return m_logic.ShowHotKey(); }
    void setShowHotKey(bool on) { m_logic.setShowHotKey(on); }
    int ButtonWidth() const { return m_logic.ButtonWidth(); }
    void setButtonWidth(int w) { m_logic.setButtonWidth(w); }
    bool FitCaptions() const { return m_logic.FitCaptions(); }
    void setFitCaptions(bool on) { m_logic.setFitCaptions(on); }
    int ButtonHeight() const { return m_logic.ButtonHeight(); }
    void setButtonHeight(int h) { m_logic.setButtonHeight(h); }
    bool ControlSize() const { return m_logic.ControlSize(); }
    void setControlSize(bool on) { m_logic.setControlSize(on); }
    bool Flat() const { return m_logic.Flat(); }
    void setFlat(bool on) { m_logic.setFlat(on); }
    int Layout() const { return m_logic.Layout(); }
    void setLayout(int layout) { m_logic.setLayout(TButtonLayout(layout)); }
    bool HotKeyUse() const { return m_logic.HotKeyUse(); }
    void setHotKeyUse(bool on) { m_logic.setHotKeyUse(on); }
    TVisibleButtons VisibleButtons() const { return m_logic.VisibleButtons(); }
    void setVisibleButtons(TVisibleButtons v) { m_logic.setVisibleButtons(v); }
    void setVisibleButtons(int bits) { setVisibleButtonsBits(bits); }  // for uic
    int VisibleButtonsBits() const { return m_logic.VisibleButtons().toInt(); }
    void setVisibleButtonsBits(int bits) { m_logic.setVisibleButtons(TVisibleButtons(quint16(bits))); }
    bool ConfirmDelete() const { return m_logic.ConfirmDelete(); }
    void setConfirmDelete(bool on) { m_logic.setConfirmDelete(on); }
    QString QueryParam() const { return m_logic.QueryParam(); }
    void setQueryParam(const QString &p) { m_logic.setQueryParam(p); }
    TZNavHotKey &HotKey() { return m_logic.HotKey(); }
#define RVX_NAV_HOTKEY_PROPERTY(Name)                                       \
    int HotKey##Name() const { return m_logic.HotKey().Name(); }            \
    void setHotKey##Name(int key) { m_logic.HotKey().set##Name(quint16(key)); }
    RVX_NAV_HOTKEY_PROPERTY(First)
    RVX_NAV_HOTKEY_PROPERTY(Prior)
    RVX_NAV_HOTKEY_PROPERTY(Next)
    RVX_NAV_HOTKEY_PROPERTY(Last)
    RVX_NAV_HOTKEY_PROPERTY(Add)
    RVX_NAV_HOTKEY_PROPERTY(Modify)
    RVX_NAV_HOTKEY_PROPERTY(Delete)
    RVX_NAV_HOTKEY_PROPERTY(OK)
    RVX_NAV_HOTKEY_PROPERTY(Cancel)
    RVX_NAV_HOTKEY_PROPERTY(EnterQuery)
    RVX_NAV_HOTKEY_PROPERTY(ExecQuery)
    RVX_NAV_HOTKEY_PROPERTY(CopyRecord)
    RVX_NAV_HOTKEY_PROPERTY(Help)
    RVX_NAV_HOTKEY_PROPERTY(Close)
#undef RVX_NAV_HOTKEY_PROPERTY

    // Glyph source: an image list (image number id per button, drawn at its
    // own size) or none
    // (the fourteen bitmap resources). Always runs, also when unchanged.
    TZImageList *Images() const { return m_images; }
    void setImages(TZImageList *images);
    // Control that gets the focus after an action (not after help).
    QWidget *ActiveControl() const { return m_activeControl; }
    void setActiveControl(QWidget *control) { m_activeControl = control; }

    // The bound data core, or only a data source (references, let go of
    // when they are destroyed). Binding a core binds its data source too.
    TZCustomCore *Core() const { return m_logic.boundCore(); }
    void setCore(TZCustomCore *core) { m_logic.bindCore(core, isLoading()); }
    ::DataSource *DataSource() const { return m_logic.boundDataSource(); }
    void setDataSource(::DataSource *source) { m_logic.bindDataSource(source, isLoading()); }
    // The core, the data source and the image list by the names a form
    // definition gives them: bound at the end of loading to the components
    // of those names that the navigator's owner (or an owner above) owns,
    // each when none is bound yet and the navigator is not being designed.
    QString CoreName() const { return m_coreName; }
    void setCoreName(const QString &name) { m_coreName = name; }
    QString DataSourceName() const { return m_dataSourceName; }
    void setDataSourceName(const QString &name) { m_dataSourceName = name; }
    QString ImagesName() const { return m_imagesName; }
    void setImagesName(const QString &name) { m_imagesName = name; }

    QToolButton *Buttons(TButtonID id) const { return m_buttons[id]; }
    // Virtual key code (F1 = 112 .. F12 = 123) and modifiers; never while
    // the navigator is being designed.
    bool PerformHotKey(quint16 key, Qt::KeyboardModifiers shift);
    bool PerformHotKey(const QKeyEvent *event);
    void ClickButton(TButtonID id) { m_logic.ClickButton(id); }
    TDBMode DBMode() const { return m_logic.DBMode(); }
    void SetDBMode(TDBMode mode) { m_logic.SetDBMode(mode); }
    void LayoutButtons() { m_logic.LayoutButtons(); }

    // The extra controls in the order the layout pass places them
    // (lightweight controls - tool buttons, labels - first, then the
    // others, each group in order of insertion).
    QList<QWidget *> extraControls() const;

    // Events (fired only when assigned, Sender = this navigator).
    TBeforeClick &BeforeActive = m_logic.BeforeActive;
    TButtonClick &AfterActive = m_logic.AfterActive;
    TButtonClick &OnDone = m_logic.OnDone;
    TDBModeChange &OnDBModeChange = m_logic.OnDBModeChange;
    TGetQueryParam &OnQueryParam = m_logic.OnQueryParam;
    TNotifyEvent OnExit;

    // Loads the fourteen glyph resources without an image list ("BN_Help"
    // .. "BN_Close", matched without regard to case): normal and disabled.
    static QPixmap glyphBitmap(const QString &resourceName);

    // Aligned to the top of its parent: the height is the navigator's own
    // (its last height, or the one AutoSize sets), the width follows the parent.
    QSize sizeHint() const override { return QSize(ButtonWidth(), height()); }

protected:
    void Loaded() override;
    void Notification(Component *component, Operation operation) override;
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void construct();
    void clicked(TButtonID id);
    void imagesChanged();
    void setListGlyph(TButtonID id);
    void applyButton(TButtonID id);
    void repeatTick();
    int captionAdvance(TButtonID id, const QString &caption) const;

    // NavHost
    int navClientWidth() const override;
    QList<QSize> navExtraSizes() const override;
    int navCaptionWidth(TButtonID id, const QString &caption) const override;
    void navPlaceExtra(qsizetype index, const QRect &bounds) override;
    void navSetHeight(int height) override;
    void navReleaseHeight() override;
    void navButtonsChanged() override;
    void navRecreateWindow() override;
    bool navEnabled() const override;
    bool navBeforeAction() override;
    void navFocusActiveControl() override;
    void navCloseParentForm() override;

    NavigatorLogic m_logic;
    std::array<QToolButton *, NavButtonCount> m_buttons{};
    TZImageList *m_images = nullptr;
    QPointer<QWidget> m_activeControl;
    QPointer<QWidget> m_rememberedControl;
    QList<QPointer<QWidget>> m_insertOrder;  // child widgets in order of insertion
    QTimer m_repeat;
    QToolButton *m_repeating = nullptr;
    QString m_coreName;
    QString m_dataSourceName;
    QString m_imagesName;
    // Each button's caption as last measured, in the font it was measured in.
    struct MeasuredCaption {
        QString caption;
        QFont font;
        int advance = -1;
    };
    mutable std::array<MeasuredCaption, NavButtonCount> m_measured;
};
