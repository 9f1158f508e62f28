// What a program creates at start-up is released last first, with the
// steps it added at their places, also when the start-up stops halfway:
// a form lets go of the dialog it uses before the dialog goes, and the
// register's form (its end entry) goes before its data module.
#include "baseform/widgets/ProgramStart.h"

#include <QTest>

#include <memory>
#include <stdexcept>

class tst_ProgramStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void releasesInReverseOrder();
    void releasesWhatWasMadeWhenCreationStops();
};

namespace {

// Records its name in `log` when it goes.
struct Recorded {
    Recorded(QStringList &log, QString name) : log(log), name(std::move(name)) {}
    ~Recorded() { log.append(name); }
    QStringList &log;
    QString name;
};

} // namespace

void tst_ProgramStart::releasesInReverseOrder()
{
    QStringList log;
    {
        ProgramForms forms;
        Recorded *form = forms.keep(std::make_unique<Recorded>(log, QStringLiteral("form")));
        forms.keep(new Recorded(log, QStringLiteral("second")));
        forms.keep(std::make_unique<Recorded>(log, QStringLiteral("dialog")));
        forms.onRelease([&log, form] { log.append(form->name + QStringLiteral(" lets go")); });
        QVERIFY(log.isEmpty());
    }
    QCOMPARE(log, (QStringList{"form lets go", "dialog", "second", "form"}));
}

void tst_ProgramStart::releasesWhatWasMadeWhenCreationStops()
{
    QStringList log;
    {
        ProgramForms forms;
        const auto create = [&] {
            forms.keep(std::make_unique<Recorded>(log, QStringLiteral("module")));
            forms.keep(std::make_unique<Recorded>(log, QStringLiteral("form")));
            throw std::runtime_error("the database cannot be opened");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, create());
        QVERIFY(log.isEmpty());  // kept until the failure has been shown
    }
    QCOMPARE(log, (QStringList{"form", "module"}));
}

QTEST_GUILESS_MAIN(tst_ProgramStart)
#include "tst_programstart.moc"
