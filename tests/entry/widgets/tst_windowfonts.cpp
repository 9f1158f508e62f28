// The entry program's forms draw in the one installed Ming face: every
// widget of the entry form and of the hidden second base form resolves to
// it, whichever Windows face the form definitions name ("細明體",
// "新細明體", and "System" for the base form's own font), so start-up loads
// no second font file.
#include "baseform/widgets/BFROM.h"
#include "entry/widgets/RVX3401FM.h"
#include "platform/widgets/WindowFonts.h"

#include <QFontInfo>
#include <QTest>

#include <memory>

class tst_WindowFonts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void windowsFacesMapToMing_data();
    void windowsFacesMapToMing();
    void everyWidgetDrawsInMing();
};

namespace {

// The widgets whose font resolves to another face than the Ming face.
QStringList notInMing(QWidget *window)
{
    QStringList found;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (const QWidget *w : std::as_const(widgets)) {
        const QString family = QFontInfo(w->font()).family();
        if (family != QLatin1String(fonts::MingFace))
            found.append(QStringLiteral("%1 %2: %3 (asked for %4)")
                             .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), family,
                                  w->font().family()));
    }
    return found;
}

} // namespace

void tst_WindowFonts::initTestCase()
{
    fonts::installFontSubstitutions();
    fonts::installFontSubstitutions();  // a second call adds nothing
}

void tst_WindowFonts::windowsFacesMapToMing_data()
{
    QTest::addColumn<QString>("face");
    for (const char *face : {"細明體", "新細明體", "MingLiU", "PMingLiU", "System"})
        QTest::newRow(face) << QString::fromUtf8(face);
}

void tst_WindowFonts::windowsFacesMapToMing()
{
    QFETCH(QString, face);
    QCOMPARE(QFont::substitutes(face).size(), 1);
    QFont font(face);
    font.setPixelSize(16);
    QCOMPARE(QFontInfo(font).family(), QString::fromLatin1(fonts::MingFace));
}

void tst_WindowFonts::everyWidgetDrawsInMing()
{
    std::unique_ptr<TFORM_RPT> form(TfmBase::createForm<TFORM_RPT>());
    std::unique_ptr<TfmBase> second(TfmBase::createForm<TfmBase>());
    QVERIFY2(notInMing(form.get()).isEmpty(), qPrintable(notInMing(form.get()).join(QLatin1Char('\n'))));
    QVERIFY2(notInMing(second.get()).isEmpty(), qPrintable(notInMing(second.get()).join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_WindowFonts)
#include "tst_windowfonts.moc"
