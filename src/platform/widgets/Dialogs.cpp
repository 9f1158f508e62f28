#include "Dialogs.h"
#include "LoginBox.h"

#include "resources/Messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

namespace dialogs {
namespace {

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

// The buttons of the interface, their Qt counterparts and their captions:
// the program speaks Chinese.
struct ButtonOf {
    Button button;
    QMessageBox::StandardButton standard;
    Msg caption;
};
constexpr ButtonOf kButtons[] = {
    {Ok, QMessageBox::Ok, Msg::ButtonOk},
    {Cancel, QMessageBox::Cancel, Msg::Cancel},
    {Yes, QMessageBox::Yes, Msg::ButtonYes},
    {No, QMessageBox::No, Msg::ButtonNo},
};

// The window a box or dialog belongs to: the one the user works in.
QWidget *ownerWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The window manager puts the title between its buttons, in a title font
// of its own, often bold: a box as narrow as a short message would have
// its title shortened. It is made wide enough for the title in a bold
// version of its font plus room for an icon and three buttons.
void fitTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid || box.windowTitle().isEmpty())
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int decoration = 8 * metrics.height();
    int width = metrics.horizontalAdvance(box.windowTitle()) + decoration;
    if (const QScreen *screen = box.screen())
        width = qMin(width, screen->availableGeometry().width() * 3 / 4);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// The detail view of the file dialogs speaks the program's language
// whatever the system's locale: sizes in bytes or KB, the type from the
// extension (the system's file types would call an ".RVX" file a video),
// dates as the applicant writes them.
class FileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    enum Column { Name, Size, Type, Modified };

    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || index.column() == Name || !files)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (info.isRoot())
            return QIdentityProxyModel::data(index, role);
        switch (index.column()) {
        case Size: return info.isDir() ? QString() : sizeText(info.size());
        case Type: return typeText(info);
        case Modified: return info.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
        default: return QIdentityProxyModel::data(index, role);
        }
    }

    static QString sizeText(qint64 bytes)
    {
        if (bytes < 1024)
            return msg(Msg::FileSizeBytes).arg(bytes);
        const char *const units[] = {"KB", "MB", "GB", "TB"};
        double size = double(bytes) / 1024;
        int unit = 0;
        for (; size >= 1024 && unit < 3; ++unit)
            size /= 1024;
        return QString::number(size, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
    }

    static QString typeText(const QFileInfo &info)
    {
        if (info.isDir())
            return msg(Msg::FileTypeFolder);
        const QString suffix = info.suffix().toUpper();
        return suffix.isEmpty() ? msg(Msg::FileTypeFile) : msg(Msg::FileTypeOf).arg(suffix);
    }
};

// Size, type and date take the width their texts need; the name the rest.
void fitColumns(QFileDialog &dialog)
{
    dialog.setProxyModel(new FileColumns(&dialog));
    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details)
        return;
    QHeaderView *header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(FileColumns::Name, QHeaderView::Stretch);
    for (int c : {FileColumns::Size, FileColumns::Type, FileColumns::Modified})
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    dialog.resize(qMax(dialog.width(), 720), qMax(dialog.height(), 440));
}

} // namespace

Answer WidgetPresenter::showBox(const Shown &shown)
{
    QMessageBox box(iconOf(shown.kind), shown.title, shown.text, QMessageBox::NoButton, ownerWindow());
    for (const ButtonOf &b : kButtons)
        if (shown.buttons & b.button)
            box.addButton(b.standard)->setText(msg(b.caption));
    const Answer escape = escapeAnswer(shown.buttons);
    for (const ButtonOf &b : kButtons)
        if (b.button == escape && (shown.buttons & escape))
            box.setEscapeButton(b.standard);
    fitTitle(box);
    const int result = box.exec();
    for (const ButtonOf &b : kButtons)
        if (result == b.standard)
            return b.button;
    return escape;
}

std::optional<QString> WidgetPresenter::chooseFile(const FileRequest &request)
{
    QFileDialog dialog(ownerWindow(), request.title, request.directory, request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    fitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QStringList> WidgetPresenter::chooseFiles(const FileRequest &request)
{
    QFileDialog dialog(ownerWindow(), request.title, request.directory, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    fitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles();
}

std::optional<QString> WidgetPresenter::askPassword(const LoginRequest &request)
{
    LoginBox box(request, ownerWindow());
    return box.ask();
}

} // namespace dialogs
