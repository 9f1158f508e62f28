/*
 * Turns key presses into 16-bit shortcut values and those values into the text shown on buttons. A
 * key event goes through virtualKeyOfEvent to a virtual key code, to which shortcut() adds the
 * modifier bits, giving a value that can be compared with those a TZNavHotKey holds. The other way
 * round, shortCutToText splits a value into modifiers and key name, and composeCaption appends
 * that text to a button's caption. In the key lookups 0 means no match, and the caller then tries
 * the next table.
 */
#include "navigator/NavHotKeys.h"

TZNavHotKey::TZNavHotKey()
{
    // The array has no initializer of its own, so this loop is what gives each key a defined
    // value.
    for (int id = 0; id < NavButtonCount; ++id)
        m_keys[id] = zt3nav::defaultHotKey(TButtonID(id));
}

namespace {
// Matched with propertyNames() by index alone. The two lists must change together, or a stored key
// would come back on another button.
const TButtonID kPersistOrder[NavButtonCount] = {
    tbbFirst, tbbPrior, tbbNext, tbbLast, tbbAdd, tbbModify, tbbDelete,
    tbbOK, tbbCancel, tbbEnterQuery, tbbExecQuery, tbbCopyRecord, tbbHelp, tbbClose,
};
} // namespace

const QStringList &TZNavHotKey::propertyNames()
{
    // Built on the first call and kept, so the returned reference stays valid between calls.
    static const QStringList names{
        "First", "Prior", "Next", "Last", "Add", "Modify", "Delete",
        "OK", "Cancel", "EnterQuery", "ExecQuery", "CopyRecord", "Help", "Close",
    };
    return names;
}

TButtonID TZNavHotKey::propertyButton(qsizetype index)
{
    // The index is not checked; it must come from a loop over propertyNames().
    return kPersistOrder[index];
}

namespace zt3nav {

quint16 shortcut(quint16 key, Qt::KeyboardModifiers modifiers)
{
    // The modifier bits lie above the low byte, so a key code up to 0xFF cannot collide with them:
    // Shift with F7 is 118 | 0x2000 = 0x2076.
    quint16 s = key;
    if (modifiers & Qt::ShiftModifier)
        s |= scShift;
    if (modifiers & Qt::ControlModifier)
        s |= scCtrl;
    if (modifiers & Qt::AltModifier)
        s |= scAlt;
    return s;
}

namespace {

// Only code 0 gives an empty name. A code without a name of its own is shown by number, so 226
// gives "#226".
QString keyName(quint8 vk)
{
    // 112 - 111 gives F1 and 135 - 111 gives F24.
    if (vk >= 112 && vk <= 135)
        return QStringLiteral("F%1").arg(vk - 111);
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return QString(QChar(vk));
    if (vk >= 96 && vk <= 105)
        return QStringLiteral("Num %1").arg(vk - 96);
    switch (vk) {
    case 106: return QStringLiteral("Num *");
    case 107: return QStringLiteral("Num +");
    case 109: return QStringLiteral("Num -");
    case 110: return QStringLiteral("Num Del");
    case 111: return QStringLiteral("Num /");
    case 186: return QStringLiteral(";");
    case 187: return QStringLiteral("=");
    case 188: return QStringLiteral(",");
    case 189: return QStringLiteral("-");
    case 190: return QStringLiteral(".");
    case 191: return QStringLiteral("/");
    case 192: return QStringLiteral("`");
    case 219: return QStringLiteral("[");
    case 220: return QStringLiteral("\\");
    case 221: return QStringLiteral("]");
    case 222: return QStringLiteral("'");
    case 8: return QStringLiteral("BkSp");
    case 9: return QStringLiteral("Tab");
    case 13: return QStringLiteral("Enter");
    case 27: return QStringLiteral("Esc");
    case 32: return QStringLiteral("Space");
    case 33: return QStringLiteral("PgUp");
    case 34: return QStringLiteral("PgDn");
    case 35: return QStringLiteral("End");
    case 36: return QStringLiteral("Home");
    case 37: return QStringLiteral("Left");
    case 38: return QStringLiteral("Up");
    case 39: return QStringLiteral("Right");
    case 40: return QStringLiteral("Down");
    case 45: return QStringLiteral("Ins");
    case 46: return QStringLiteral("Del");
    default: return vk ? QStringLiteral("#%1").arg(vk) : QString();
    }
}

} // namespace

QString shortCutToText(quint16 s)
{
    // Only the low byte names the key. A value with modifier bits but no key, such as 0x2000,
    // therefore gives empty text and not a dangling "Shift+".
    const QString name = keyName(quint8(s & 0xFF));
    if (name.isEmpty())
        return {};
    QString text;
    if (s & scShift)
        text += QStringLiteral("Shift+");
    if (s & scCtrl)
        text += QStringLiteral("Ctrl+");
    if (s & scAlt)
        text += QStringLiteral("Alt+");
    return text + name;
}

QString composeCaption(TButtonID id, bool showHotKey, quint16 hotKey)
{
    // No separator is added, and a hot key of 0 adds nothing because its text is empty.
    return showHotKey ? caption(id) + shortCutToText(hotKey) : caption(id);
}

namespace {

// Virtual keys of the keys whose symbol changes with Shift.
constexpr quint16 VkOem1 = 186, VkOemPlus = 187, VkOemComma = 188, VkOemMinus = 189, VkOemPeriod = 190,
                  VkOem2 = 191, VkOem3 = 192, VkOem4 = 219, VkOem5 = 220, VkOem6 = 221, VkOem7 = 222,
                  VkOem102 = 226;

// The keypad's digits and operators (NumLock on).
quint16 keypadKey(int k)
{
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return quint16(96 + (k - Qt::Key_0));
    switch (k) {
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    // The decimal key types a period or a comma depending on the layout; both lead to the same
    // code.
    case Qt::Key_Period: case Qt::Key_Comma: return 110;
    case Qt::Key_Slash: return 111;
    default: return 0;
    }
}

// Symbols and the key they are on, unshifted or with Shift (US layout).
quint16 symbolKey(int k)
{
    switch (k) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VkOem1;
    case Qt::Key_Equal: case Qt::Key_Plus: return VkOemPlus;
    case Qt::Key_Comma: case Qt::Key_Less: return VkOemComma;
    case Qt::Key_Minus: case Qt::Key_Underscore: return VkOemMinus;
    case Qt::Key_Period: case Qt::Key_Greater: return VkOemPeriod;
    case Qt::Key_Slash: case Qt::Key_Question: return VkOem2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VkOem3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VkOem4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return VkOem5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VkOem6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VkOem7;
    default: return 0;
    }
}

// The digit row and the punctuation keys by X key code (evdev code + 8),
// which names the physical key whatever the layout and shift state.
quint16 x11Key(quint32 code)
{
    // Code 10 gives '1' and code 18 gives '9'. The 0 key follows 9 in the row, so it needs its own
    // case.
    if (code >= 10 && code <= 18)
        return quint16('1' + (code - 10));
    switch (code) {
    case 19: return '0';
    case 20: return VkOemMinus;
    case 21: return VkOemPlus;
    case 34: return VkOem4;
    case 35: return VkOem6;
    case 47: return VkOem1;
    case 48: return VkOem7;
    case 49: return VkOem3;
    case 51: return VkOem5;
    case 59: return VkOemComma;
    case 60: return VkOemPeriod;
    case 61: return VkOem2;
    case 94: return VkOem102;
    // Letters and other keys end here; the caller then goes by the Qt key.
    default: return 0;
    }
}

} // namespace

quint16 virtualKeyFromQt(int k, Qt::KeyboardModifiers modifiers)
{
    // Must come before the other tables, since the keypad shares its symbols with them: "*" is 106
    // with KeypadModifier, but symbolKey would give '8'. Keypad keys that keypadKey does not know,
    // such as Enter, fall through to the tables below.
    if (modifiers & Qt::KeypadModifier)
        if (const quint16 vk = keypadKey(k))
            return vk;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return quint16(112 + (k - Qt::Key_F1));
    // Qt's values for digits and letters are their ASCII codes, which are also the virtual key
    // codes.
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return quint16(k);
    if (const quint16 vk = symbolKey(k))
        return vk;
    switch (k) {
    case Qt::Key_Backspace: return 8;
    // Qt reports Shift+Tab as Key_Backtab; it is the same physical key.
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

quint16 virtualKeyOfEvent(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode,
                          quint32 nativeVirtualKey, NativeKeys native)
{
    switch (native) {
    case NativeKeys::Windows:
        // A code of 0 or one beyond a byte does not fit the shortcut encoding, so the Qt key
        // decides instead.
        if (nativeVirtualKey > 0 && nativeVirtualKey <= 0xFF)
            return quint16(nativeVirtualKey);
        break;
    case NativeKeys::X11:
        // The keypad follows NumLock (the Qt key with KeypadModifier); letters
        // follow the layout (the Qt key). The X key code settles the keys
        // whose symbol Shift changes.
        if (!(modifiers & Qt::KeypadModifier))
            if (const quint16 vk = x11Key(nativeScanCode))
                return vk;
        break;
    case NativeKeys::None:
        break;
    }
    return virtualKeyFromQt(qtKey, modifiers);
}

} // namespace zt3nav
