#include "navigator/NavHotKeys.h"

TZNavHotKey::TZNavHotKey()
{
    for (int id = 0; id < NavButtonCount; ++id)
        m_keys[id] = zt3nav::defaultHotKey(TButtonID(id));
}

namespace {
const TButtonID kPersistOrder[NavButtonCount] = {
    tbbFirst, tbbPrior, tbbNext, tbbLast, tbbAdd, tbbModify, tbbDelete,
    tbbOK, tbbCancel, tbbEnterQuery, tbbExecQuery, tbbCopyRecord, tbbHelp, tbbClose,
};
} // namespace

const QStringList &TZNavHotKey::propertyNames()
{
    static const QStringList names{
        "First", "Prior", "Next", "Last", "Add", "Modify", "Delete",
        "OK", "Cancel", "EnterQuery", "ExecQuery", "CopyRecord", "Help", "Close",
    };
    return names;
}

TButtonID TZNavHotKey::propertyButton(qsizetype index)
{
    return kPersistOrder[index];
}

namespace zt3nav {

quint16 shortcut(quint16 key, Qt::KeyboardModifiers modifiers)
{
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

QString keyName(quint8 vk)
{
    if (vk >= 112 && vk <= 135)
        return QStringLiteral("F%1").arg(vk - 111);
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return QString(QChar(vk));
    if (vk >= 96 && vk <= 105)
        return QStringLiteral("Num %1").arg(vk - 96);
    switch (vk) {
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
    return showHotKey ? caption(id) + shortCutToText(hotKey) : caption(id);
}

quint16 virtualKeyFromQt(int k)
{
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return quint16(112 + (k - Qt::Key_F1));
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return quint16(k);
    switch (k) {
    case Qt::Key_Backspace: return 8;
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

} // namespace zt3nav
