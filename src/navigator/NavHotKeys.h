// Hot keys of the record navigator: TZNavHotKey (fourteen 16-bit shortcut
// values), the shortcut encoding and its text, and the caption composed
// with hot-key text ("新增F9", "首筆Shift+F7"). GUI-free.
#pragma once

#include "navigator/Zt3NavTypes.h"

#include <QStringList>

// Shortcut encoding: low byte = virtual key code (F1 = 112 .. F12 = 123),
// plus these modifier bits.
inline constexpr quint16 scShift = 0x2000;
inline constexpr quint16 scCtrl = 0x4000;
inline constexpr quint16 scAlt = 0x8000;

// The navigator's persistent hot-key set. Writing a value only stores it
// (captions are composed again only when ShowCaption or ShowHotKey change).
class TZNavHotKey {
public:
    TZNavHotKey();

    quint16 value(TButtonID id) const { return m_keys[id]; }
    void setValue(TButtonID id, quint16 key) { m_keys[id] = key; }
    void assign(const TZNavHotKey &other) { m_keys = other.m_keys; }

    // Property names in the order in which they are persisted
    // (First, Prior, Next, Last, Add, ...), with their buttons.
    static const QStringList &propertyNames();
    static TButtonID propertyButton(qsizetype index);

#define RVX_NAV_HOTKEY(Name, Id)                                   \
    quint16 Name() const { return m_keys[Id]; }                    \
    void set##Name(quint16 key) { m_keys[Id] = key; }
    RVX_NAV_HOTKEY(First, tbbFirst)
    RVX_NAV_HOTKEY(Prior, tbbPrior)
    RVX_NAV_HOTKEY(Next, tbbNext)
    RVX_NAV_HOTKEY(Last, tbbLast)
    RVX_NAV_HOTKEY(Add, tbbAdd)
    RVX_NAV_HOTKEY(Modify, tbbModify)
    RVX_NAV_HOTKEY(Delete, tbbDelete)
    RVX_NAV_HOTKEY(OK, tbbOK)
    RVX_NAV_HOTKEY(Cancel, tbbCancel)
    RVX_NAV_HOTKEY(EnterQuery, tbbEnterQuery)
    RVX_NAV_HOTKEY(ExecQuery, tbbExecQuery)
    RVX_NAV_HOTKEY(CopyRecord, tbbCopyRecord)
    RVX_NAV_HOTKEY(Help, tbbHelp)
    RVX_NAV_HOTKEY(Close, tbbClose)
#undef RVX_NAV_HOTKEY

private:
    std::array<quint16, NavButtonCount> m_keys;
};

namespace zt3nav {

// Shortcut of a key press: key code plus the modifier bits; mouse-button
// flags are ignored.
quint16 shortcut(quint16 key, Qt::KeyboardModifiers modifiers);
// Text of a shortcut: "Shift+", "Ctrl+", "Alt+" in this order, then the key
// name (F1..F12, letters, digits, a few named keys); "" for 0.
QString shortCutToText(quint16 shortcut);
// Caption of a button: the plain caption, followed directly by the hot-key
// text when showHotKey is true.
QString composeCaption(TButtonID id, bool showHotKey, quint16 hotKey);
// Virtual key code of a Qt key (Qt::Key_F1 -> 112, Qt::Key_A -> 65, ...);
// 0 for a key without one. With Qt::KeypadModifier the keypad's digits and
// operators give the keypad codes (VK_NUMPAD0 = 96 .. VK_DIVIDE = 111). A
// symbol typed with Shift gives the key it is on (US layout: "!" -> '1',
// "?" -> the "/" key 191), so Shift+1 matches whatever the event carries.
quint16 virtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers = {});

// What the native fields of a key event mean on the platform that sent it.
enum class NativeKeys {
    None,     // nothing to rely on (offscreen): the Qt key alone
    X11,      // nativeScanCode is the X key code (evdev code + 8) of the physical key
    Windows,  // nativeVirtualKey is the Windows virtual key of the physical key
};
// The virtual key of the physical key of a key event, whatever the shift
// state: from the native fields where the platform gives the physical key,
// else from the Qt key (virtualKeyFromQt).
quint16 virtualKeyOfEvent(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode,
                          quint32 nativeVirtualKey, NativeKeys native);

} // namespace zt3nav
