// src/navigator: the record navigator, the toolbar of fourteen commands
// with hot keys that a form binds to a data core; its actions call the
// core's operations. GUI-free here; the Qt panel is in widgets/.
//
// The navigator's behaviour without a window: property setters and their
// effects, persisted settings, the layout pass, hot-key matching, the click
// sequence with its events, data modes and the button-state refresh.
// It owns its data link and core link onto a bound data core
// (NavDataLinks.h). The Qt adapter (TZCoreNavigator) owns one and
// implements NavHost. The delete and cancel questions go to the user
// through dialogs::.
// GUI thread only.
#pragma once

#include "navigator/NavDataSeam.h"
#include "navigator/NavHotKeys.h"
#include "navigator/NavLayout.h"

#include <QVariantMap>

#include <memory>

class DataSource;
class NavLinks;
class TZCustomCore;

// The platform operations the logic needs from its panel. Every function
// has a harmless default so the logic also runs on its own.
class NavHost {
public:
    virtual ~NavHost() = default;
    virtual int navClientWidth() const { return 0; }
    // Current sizes of the extra child controls, in container order.
    virtual QList<QSize> navExtraSizes() const { return {}; }
    // The width a button needs for the caption beside its glyph; 0: unknown.
    virtual int navCaptionWidth(TButtonID /*id*/, const QString & /*caption*/) const { return 0; }
    virtual void navPlaceExtra(qsizetype /*index*/, const QRect & /*bounds*/) {}
    virtual void navSetHeight(int /*height*/) {}
    // AutoSize went off: the height no longer follows the layout and may be
    // set again (the panel keeps its present height).
    virtual void navReleaseHeight() {}
    // The button states (caption, enabled, attached, bounds, flat, layout) changed.
    virtual void navButtonsChanged() {}
    virtual void navRecreateWindow() {}
    virtual bool navEnabled() const { return true; }
    // Before step: when there is a parent form, remember its focused control,
    // run the exit handler with it and flush its value. Returns whether the
    // navigator has a parent form.
    virtual bool navBeforeAction() { return false; }
    // After step: focus ActiveControl when it is set and can take the focus.
    virtual void navFocusActiveControl() {}
    virtual void navCloseParentForm() {}
};

struct NavButton {
    bool enabled = true;
    bool attached = false;
    QString caption;
    QRect bounds{100, 100, 90, 25};
};

class NavigatorLogic {
public:
    explicit NavigatorLogic(NavHost *host = nullptr, QObject *sender = nullptr);
    // Frees the data link first, then detaches the core link from its core.
    ~NavigatorLogic();
    NavigatorLogic(const NavigatorLogic &) = delete;
    NavigatorLogic &operator=(const NavigatorLogic &) = delete;

    void setHost(NavHost *host, QObject *sender) { m_host = host ? host : &m_noHost; m_sender = sender; }

    // Published settings; each setter does nothing when the value is unchanged.
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool ShowCaption() const { return m_showCaption; }
    void setShowCaption(bool on);
    bool ShowHotKey() const { return m_showHotKey; }
    void setShowHotKey(bool on);
    int ButtonWidth() const { return m_buttonWidth; }
    void setButtonWidth(int width);
    int ButtonHeight() const { return m_buttonHeight; }
    void setButtonHeight(int height);
    bool ControlSize() const { return m_controlSize; }
    // Off (the default): every button ButtonWidth wide. On: each as wide as
    // its caption needs, fewer rows where captions differ in length.
    bool FitCaptions() const { return m_fitCaptions; }
    void setFitCaptions(bool on);
    void setControlSize(bool on);
    bool Flat() const { return m_flat; }
    void setFlat(bool on);
    TButtonLayout Layout() const { return m_layout; }
    void setLayout(TButtonLayout layout);
    bool HotKeyUse() const { return m_hotKeyUse; }
    void setHotKeyUse(bool on) { m_hotKeyUse = on; }
    TVisibleButtons VisibleButtons() const { return m_visible; }
    void setVisibleButtons(TVisibleButtons visible);
    bool ConfirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool on) { m_confirmDelete = on; }
    // Off (the default): a dataset back in browse state ends any mode. On:
    // not while the core holds unsaved changes (a record posted whose save
    // is under way or was refused stays in 修改 or 新增).
    bool KeepsUnsavedMode() const { return m_keepsUnsavedMode; }
    void setKeepsUnsavedMode(bool on) { m_keepsUnsavedMode = on; }
    QString QueryParam() const { return m_queryParam; }
    void setQueryParam(const QString &param) { m_queryParam = param; }
    TZNavHotKey &HotKey() { return m_hotKey; }
    const TZNavHotKey &HotKey() const { return m_hotKey; }

    // Persisted settings: the writer omits every value equal to its persisted
    // default (ButtonHeight's is 22, so 25 is written and 22 is not);
    // VisibleButtons and the fourteen hot keys ("HotKey.First", ...) are
    // always written. The reader runs the setters and then Loaded().
    void writeSettings(QVariantMap &settings) const;
    void readSettings(const QVariantMap &settings);
    // End of loading: layout pass, then the full refresh unless designing.
    void Loaded(bool designing = false);

    const NavButton &button(TButtonID id) const { return m_buttons[id]; }
    void setButtonEnabled(TButtonID id, bool enabled);
    bool isShown(TButtonID id) const { return m_buttons[id].attached; }

    void LayoutButtons();
    // True when the key became a click of a shown, enabled button.
    bool PerformHotKey(quint16 key, Qt::KeyboardModifiers shift);
    // The click sequence; a disabled button does nothing and fires nothing.
    void ClickButton(TButtonID id);
    TDBMode DBMode() const { return m_dbMode; }
    void SetDBMode(TDBMode mode);

    // Binding to a real data core or data source: the navigator's core
    // link moves to the core (whose later changes of data source, user or
    // rights reach the navigator) and its data link onto the core's data
    // source, whose active, data set and editing notifications refresh the
    // buttons between clicks. Both are references; when the bound core or
    // data source is destroyed the navigator unbinds it (a core: DataSource
    // none too). bindCore does nothing for the bound core; otherwise it
    // binds the core's DataSource and applies the user's rights. Both
    // refresh the buttons unless loading.
    TZCustomCore *boundCore() const;
    void bindCore(TZCustomCore *core, bool loading = false);
    ::DataSource *boundDataSource() const;
    void bindDataSource(::DataSource *source, bool loading = false);

    // What the actions and the refresh see: the seam of the bound core and
    // data source (the real ones above, or a test's own through setCore and
    // setDataSource, which unbind the real ones). A seam is a reference;
    // its owner unbinds it before destroying it.
    NavCore *Core() const { return m_core; }
    void setCore(NavCore *core);
    NavDataSource *DataSource() const { return m_dataSource; }
    void setDataSource(NavDataSource *source, bool loading = false);

    // Button-state refresh; the data link calls these on its notifications.
    void UpdateButtons();
    void UpdateNavButtons();
    void UpdateEditButtons(bool designing = false);
    void ApplyUserRights();

    TBeforeClick BeforeActive;
    TButtonClick AfterActive;
    TButtonClick OnDone;
    TDBModeChange OnDBModeChange;
    TGetQueryParam OnQueryParam;

private:
    void composeCaptions();
    void changed() { m_host->navButtonsChanged(); }
    void runAction(TButtonID id);
    bool beforeAction(TButtonID id);
    void afterAction(TButtonID id);
    void enable(TButtonID id, bool on) { m_buttons[id].enabled = on; }

    NavHost m_noHost;
    NavHost *m_host;
    QObject *m_sender;
    std::array<NavButton, NavButtonCount> m_buttons;
    TZNavHotKey m_hotKey;
    bool m_autoSize = false;
    bool m_showCaption = true;
    bool m_showHotKey = false;
    int m_buttonWidth = 90;
    int m_buttonHeight = 25;
    bool m_controlSize = false;
    bool m_fitCaptions = false;
    bool m_flat = true;
    TButtonLayout m_layout = blGlyphLeft;
    bool m_hotKeyUse = true;
    TVisibleButtons m_visible = NavInitialVisibleButtons;
    bool m_confirmDelete = true;
    bool m_keepsUnsavedMode = false;
    QString m_queryParam;
    TDBMode m_dbMode = dmBrowse;
    NavCore *m_core = nullptr;
    NavDataSource *m_dataSource = nullptr;
    std::unique_ptr<NavLinks> m_links;
};
