#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>

namespace dialogs {
namespace {

std::function<Answer(const Shown &)> &script()
{
    static std::function<Answer(const Shown &)> s;
    return s;
}

std::function<std::optional<QString>(const FileRequest &)> &fileScript()
{
    static std::function<std::optional<QString>(const FileRequest &)> s;
    return s;
}

QList<Shown> &shownList()
{
    static QList<Shown> list;
    return list;
}

QString applicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

QMessageBox::Icon iconOf(Kind kind)
{
    switch (kind) {
    case Kind::Plain: return QMessageBox::NoIcon;
    case Kind::Information: return QMessageBox::Information;
    case Kind::Confirmation: return QMessageBox::Question;
    case Kind::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// Localised captions for the standard buttons: the program speaks Chinese.
QString captionOf(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok: return QStringLiteral("確定");
    case QMessageBox::Cancel: return QStringLiteral("取消");
    case QMessageBox::Yes: return QStringLiteral("是");
    case QMessageBox::No: return QStringLiteral("否");
    default: return {};
    }
}

} // namespace

Answer show(Kind kind, const QString &text, Buttons buttons, QWidget *parent)
{
    const Shown shown{kind, applicationTitle(), text, buttons};
    shownList().append(shown);
    if (script())
        return script()(shown);

    QMessageBox box(iconOf(kind), shown.title, text, buttons, parent);
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No})
        if (QAbstractButton *button = box.button(b))
            button->setText(captionOf(b));
    if (buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);
    const int result = box.exec();
    return static_cast<Answer>(result);
}

void plain(const QString &text, QWidget *parent)
{
    show(Kind::Plain, text, QMessageBox::Ok, parent);
}

std::optional<QString> chooseFile(const FileRequest &request, QWidget *parent)
{
    if (fileScript())
        return fileScript()(request);

    QFileDialog dialog(parent, request.title, request.directory, request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void setScript(std::function<Answer(const Shown &)> s) { script() = std::move(s); }
void setFileScript(std::function<std::optional<QString>(const FileRequest &)> s) { fileScript() = std::move(s); }
const QList<Shown> &history() { return shownList(); }
void clearHistory() { shownList().clear(); }

} // namespace dialogs
