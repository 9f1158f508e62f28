#include "entry/widgets/Help.h"

#include "platform/widgets/WindowFonts.h"
#include "resources/Messages.h"
#include "ui_Help.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

TAboutBox1::TAboutBox1(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TAboutBox1>())
{
    m_ui->setupUi(this);
    Panel1 = m_ui->Panel1;
    Memo1 = m_ui->Memo1;
    OKButton = m_ui->OKButton;

    // Fixed dialog border with the close box only, always on top.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(513, 499);
    setModal(true);

    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    QPalette tip = Memo1->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::Text, tip.color(QPalette::ToolTipText));
    Memo1->setPalette(tip);
    fonts::setPixelFont(Memo1, msg(Msg::MingFace), 16);
    fonts::setPixelFont(OKButton, msg(Msg::MingFace), 16);
    Memo1->setPlainText(instructionLines().join(QLatin1Char('\n')));

    connect(OKButton, &QPushButton::clicked, this, &TAboutBox1::OKButtonClick);
}

// Defined here because unique_ptr needs the complete Ui::TAboutBox1 to delete it, and the header
// only declares that type.
TAboutBox1::~TAboutBox1() = default;

QStringList TAboutBox1::instructionLines()
{
    QFile file(QStringLiteral(":/entry/Help.txt"));
    // If the resource cannot be opened the list is empty, and the dialog shows no text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and ""; only that last empty entry goes, so blank lines inside
    // the text stay.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();  // the file's final line end
    return lines;
}

void TAboutBox1::OKButtonClick()
{
    close();
}

void TAboutBox1::showEvent(QShowEvent *event)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}
