// Shows the register window on a fresh embedded database with the given
// application data files registered, the first one current, and saves a
// picture of it (run it on a real X server, e.g. under Xvfb):
//   regshot OUT.png FILE.RVX...   [width height]  (RVX3402SHOT_SIZE=WxH)
#include "controls/widgets/Zt3Common.h"
#include "navigator/widgets/Zt3Nav.h"
#include "platform/ApplicationComponent.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/WindowFonts.h"
#include "register/DatabaseTarget.h"
#include "register/RVX3402DM.h"
#include "register/widgets/RVX3402FM.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    if (argc < 3) {
        std::fputs("usage: regshot OUT.png FILE.RVX...\n", stderr);
        return 2;
    }
    ReadImeSetting();
    fonts::installFontSubstitutions();
    fonts::preferUnhintedText();
    QTemporaryDir dir;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QSize size(1024, 640);
    if (const QStringList wh = qEnvironmentVariable("RVX3402SHOT_SIZE").split(QLatin1Char('x')); wh.size() == 2)
        size = QSize(wh[0].toInt(), wh[1].toInt());

    auto dm = std::make_unique<RVX3402DM>(ApplicationComponent::instance());
    dm->setName(QStringLiteral("DM"));
    std::unique_ptr<TRVX3402FM> form(TfmBase::createForm<TRVX3402FM>(dm.get(), ApplicationComponent::instance()));
    form->OpenMaximized = false;
    try {
        dm->OpenDatabase(DatabaseTarget::parse(dir.filePath(QStringLiteral("register.sqlite"))));
        dm->LoadUser(loginName());
        dm->OpenAll();
        for (int i = 2; i < argc; ++i)
            dm->RegisterFile(QString::fromLocal8Bit(argv[i]));
        form->NAV->ClickButton(tbbFirst);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "regshot: %s\n", e.what());
        return 1;
    }
    form->resize(size);
    form->show();
    QTimer::singleShot(500, [&] {
        form->grab().save(out);
        app.quit();
    });
    const int code = app.exec();
    form.reset();
    dm.reset();
    return code;
}
