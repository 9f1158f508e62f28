#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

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
            return QStringLiteral("%1 位元組").arg(bytes);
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
            return QStringLiteral("資料夾");
        const QString suffix = info.suffix().toUpper();
        return suffix.isEmpty() ? QStringLiteral("檔案") : suffix + QStringLiteral(" 檔案");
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
    fitTitle(box);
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
    fitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void setScript(std::function<Answer(const Shown &)> s) { script() = std::move(s); }
void setFileScript(std::function<std::optional<QString>(const FileRequest &)> s) { fileScript() = std::move(s); }
const QList<Shown> &history() { return shownList(); }
void clearHistory() { shownList().clear(); }

} // namespace dialogs
