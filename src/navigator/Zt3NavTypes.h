// Record navigator (unit Zt3Nav): the shared types of the toolbar, its
// buttons, visible-button set, data-entry modes and event signatures.
// GUI-free (QtCore only); the Qt adapter lives in navigator/widgets.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>

// The fourteen command buttons; the ordinal is the button's tag, its index
// in every per-button table and its bit in TVisibleButtons.
enum TButtonID : quint8 {
    tbbHelp, tbbAdd, tbbModify, tbbDelete, tbbCopyRecord, tbbOK, tbbEnterQuery,
    tbbExecQuery, tbbPrior, tbbNext, tbbFirst, tbbLast, tbbCancel, tbbClose,
};
inline constexpr int NavButtonCount = 14;

// A set of buttons held in 16 bits (bit n = ordinal n).
class TVisibleButtons {
public:
    constexpr TVisibleButtons() = default;
    constexpr explicit TVisibleButtons(quint16 bits) : m_bits(bits) {}
    constexpr TVisibleButtons(std::initializer_list<TButtonID> ids)
    {
        for (TButtonID id : ids)
            m_bits |= bit(id);
    }
    constexpr bool contains(TButtonID id) const { return m_bits & bit(id); }
    constexpr TVisibleButtons with(TButtonID id) const { return TVisibleButtons(quint16(m_bits | bit(id))); }
    constexpr TVisibleButtons without(TButtonID id) const { return TVisibleButtons(quint16(m_bits & ~bit(id))); }
    constexpr quint16 toInt() const { return m_bits; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    friend constexpr bool operator==(TVisibleButtons, TVisibleButtons) = default;

private:
    static constexpr quint16 bit(TButtonID id) { return quint16(1u << id); }
    quint16 m_bits = 0;
};

// A new navigator shows add, modify, delete, OK, prior, next, first, last,
// cancel and close.
inline constexpr TVisibleButtons NavInitialVisibleButtons{quint16(0x3F2E)};

// The navigator's data-entry mode (one byte).
enum TDBMode : quint8 { dmBrowse, dmAdd, dmModify, dmDelete, dmQuery };

// Glyph position on every button.
enum TButtonLayout : quint8 { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Events: fired only when assigned, with the navigator as Sender.
// CanActive comes in true; false cancels the action.
using TBeforeClick = std::function<void(QObject *sender, TButtonID id, bool &canActive)>;
using TButtonClick = std::function<void(QObject *sender, TButtonID id)>;
using TGetQueryParam = std::function<void(QObject *sender, QString &param)>;
using TDBModeChange = std::function<void(QObject *sender, TDBMode mode)>;
// The navigator's own exit handler, called in the before step with the
// form's focused control as Sender.
using TNotifyEvent = std::function<void(QObject *sender)>;

namespace zt3nav {

// Plain caption of a button ("新增").
QString caption(TButtonID id);
// Name of the glyph bitmap resource ("BN_Add").
QString glyphResource(TButtonID id);
// Default hot key (16-bit shortcut) of a button.
quint16 defaultHotKey(TButtonID id);

} // namespace zt3nav
