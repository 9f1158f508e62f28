#include "controls/widgets/Zt3Common.h"

#include "platform/Cp950.h"
#include "platform/Exceptions.h"
#include "platform/Properties.h"
#include "resources/Messages.h"

#include <QLineEdit>
#include <QMetaProperty>
#include <QSettings>
#include <QWidget>

namespace {

struct ImeSetting {
    bool read = false;
    TImeMode mode = imChinese;
    QString name = msg(Msg::DefaultImeName);
};

ImeSetting &imeSetting()
{
    static ImeSetting setting;
    return setting;
}

// Enumerations and flags count as integers here, while bool and floating-point properties do not,
// so SetValueProperty leaves those unchanged.
bool isIntegerType(const QMetaProperty &p)
{
    if (p.isEnumType() || p.isFlagType())
        return true;
    switch (p.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isObjectPointer(const QMetaProperty &p)
{
    return p.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

} // namespace

void ReadImeSetting()
{
    ImeSetting &setting = imeSetting();
    setting.read = true;
    setting.mode = imChinese;
    setting.name = msg(Msg::DefaultImeName);
    try {
        const QString key = QStringLiteral("IME_NAME");
        QSettings settings(QSettings::SystemScope, QStringLiteral("Zantor"));
        const QVariant stored = settings.value(key);
        // A value of another type is the site's: "注音" for this run, and
        // the value stays as it is.
        if (stored.isValid() && stored.metaType() != QMetaType::fromType<QString>())
            return;
        if (stored.toString().isEmpty()) {
            settings.setValue(key, msg(Msg::DefaultImeName));
            settings.sync();
            if (settings.status() != QSettings::NoError)
                return;  // no right to write: the fallback stands
        }
        const QString name = settings.value(key).toString();
        if (settings.status() == QSettings::NoError && !name.isEmpty())
            setting.name = name;
    } catch (...) {
        setting.name = msg(Msg::DefaultImeName);
    }
}

TImeMode DefaultImeMode()
{
    if (!imeSetting().read)
        ReadImeSetting();
    return imeSetting().mode;
}

QString DefaultImeName()
{
    if (!imeSetting().read)
        ReadImeSetting();
    return imeSetting().name;
}

QObject *ReadObjectProperty(const QObject *component, const QString &name)
{
    const QMetaProperty p = props::find(component, name);
    if (!p.isValid() || !isObjectPointer(p))
        return nullptr;
    const QVariant value = p.read(component);
    // The variant stores the pointer itself, so constData is the address of that pointer and needs
    // one dereference.
    return value.isValid() ? *static_cast<QObject *const *>(value.constData()) : nullptr;
}

void AssignObjectProperty(QObject *component, const QString &name, const QVariant &object)
{
    const QMetaProperty p = props::find(component, name);
    if (!p.isValid() || !p.isWritable())
        return;
    if (p.metaType() == QMetaType::fromType<QFont>()) {
        // Even an empty variant raises here: a font property has no "none" state to fall back on.
        if (object.metaType() != QMetaType::fromType<QFont>())
            throw EInvalidCast(QStringLiteral("Invalid class typecast"));
        p.write(component, object);
        return;
    }
    if (isObjectPointer(p)) {
        // Stays null for an empty variant, which the overload below then stores, clearing the
        // property.
        QObject *value = nullptr;
        if (object.metaType().flags().testFlag(QMetaType::PointerToQObject))
            value = *static_cast<QObject *const *>(object.constData());
        else if (object.isValid() && !object.isNull())
            return;  // not an object at all
        AssignObjectProperty(component, name, value);
    }
}

void AssignObjectProperty(QObject *component, const QString &name, QObject *object)
{
    const QMetaProperty p = props::find(component, name);
    if (!p.isValid() || !p.isWritable())
        return;
    if (p.metaType() == QMetaType::fromType<QFont>())
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    if (!isObjectPointer(p))
        return;
    const QMetaObject *cls = p.metaType().metaObject();
    // The write below hands over the raw pointer labelled with the property's own type, so nothing
    // after this check would catch a wrong class. A null object passes.
    if (object && cls && !object->metaObject()->inherits(cls))
        return;  // an object of another class is not stored
    p.write(component, QVariant(p.metaType(), &object));
}

void SetValueProperty(QObject *control, const QString &name, const QVariant &value)
{
    const QMetaProperty p = props::find(control, name);
    if (!p.isValid() || !p.isWritable())
        return;
    if (isIntegerType(p)) {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (!ok) {
            // Text above the signed 64-bit range gets a second try as unsigned:
            // "18446744073709551615" fails the first conversion and passes this one.
            const qulonglong unsignedNumber = value.toULongLong(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
            QVariant v = QVariant::fromValue(unsignedNumber);
            v.convert(p.metaType());
            p.write(control, v);
            return;
        }
        QVariant v = QVariant::fromValue(number);
        if (p.isEnumType())
            p.write(control, QVariant(int(number)));
        else if (v.convert(p.metaType()))
            p.write(control, v);
        return;
    }
    if (p.metaType() == QMetaType::fromType<QString>())
        p.write(control, value.toString());
}

QString LeftPad(const QString &text, QChar pad, int length)
{
    QString result = text;
    // At least 1, so the loop always advances. Padding "7" with "0" to 3 gives "007"; a two-byte
    // pad can overshoot, as 1 byte padded to 4 goes 3, then 5.
    const qsizetype padBytes = qMax<qsizetype>(1, cp950::byteLength(QString(pad)));
    qsizetype bytes = cp950::byteLength(result);
    while (bytes < length) {
        result.prepend(pad);
        bytes += padBytes;
    }
    return result;
}

namespace {
// Reaches the window's own (virtual) Tab handling from outside.
struct FocusStepper : QWidget {
    using QWidget::focusNextPrevChild;
};
} // namespace

void StepFocus(QWidget *control, bool backward)
{
    if (!control)
        return;
    QWidget *window = control->window();
    // The window steps from whichever widget has the focus, so the control must hold it first.
    if (!control->hasFocus())
        control->setFocus(Qt::OtherFocusReason);
    // Naming the protected function through FocusStepper yields a plain QWidget member pointer,
    // callable on any window and still dispatched to its override.
    bool (QWidget::*step)(bool) = &FocusStepper::focusNextPrevChild;
    (window->*step)(!backward);
}

EditSelection GetEditSelection(const QLineEdit *edit)
{
    if (!edit)
        return {};
    const QString text = edit->text();
    // Holds one entry per character position plus one for the end. With "注音A" and the caret at the
    // end, character position 3 becomes byte offset 5.
    const QList<qsizetype> offsets = cp950::byteOffsets(text);
    int start = edit->cursorPosition();
    int end = start;
    if (edit->hasSelectedText()) {
        start = edit->selectionStart();
        end = edit->selectionEnd();
    }
    start = qBound(0, start, int(text.size()));
    end = qBound(0, end, int(text.size()));
    return {int(offsets.at(start)), int(offsets.at(end))};
}

// For "AB;C", successive calls starting at pos 1 return "AB" with pos 4, then "C" with pos 5.
// After a trailing ";" pos is already past the end, so a caller stopping there sees no last empty
// field.
QString NextListField(const QString &text, int &pos)
{
    const QList<qsizetype> offsets = cp950::byteOffsets(text);
    const int total = int(offsets.last());
    if (pos < 1)
        pos = 1;
    if (pos > total) {
        pos = total + 1;
        return {};
    }
    // First character starting at or after the byte position.
    qsizetype from = 0;
    while (from < text.size() && offsets.at(from) < pos - 1)
        ++from;
    const qsizetype stop = text.indexOf(QLatin1Char(';'), from);
    if (stop < 0) {
        pos = total + 1;
        return text.mid(from);
    }
    // The offsets are 0-based and pos is 1-based, hence the second + 1; stop + 1 is valid even
    // when ";" is the last character, because of the end entry.
    pos = int(offsets.at(stop + 1)) + 1;
    return text.mid(from, stop - from);
}
