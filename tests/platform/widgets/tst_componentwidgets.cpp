#include "platform/Component.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

class TForm : public QWidget, public Component {
public:
    TForm() : QWidget(nullptr), Component(this, nullptr) {}
    ~TForm() override { Destroying(); }
};

class TZEdit : public QLineEdit, public Component {
public:
    TZEdit(Component *owner, QWidget *parent) : QLineEdit(parent), Component(this, owner) {}
};

} // namespace

// Widgets that are components: the owner (the form) is not the visual parent.
class TestComponentWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formOwnsFieldsOnItsPanels_data()
    {
        QTest::addColumn<bool>("panelFirst");
        QTest::newRow("form destroyed") << false;
        QTest::newRow("panel destroyed first") << true;
    }
    void formOwnsFieldsOnItsPanels()
    {
        QFETCH(bool, panelFirst);
        auto *form = new TForm;
        auto *panel = new QFrame(form);  // a plain panel, no component
        auto *code = new TZEdit(form, panel);
        auto *name = new TZEdit(form, panel);
        auto *loose = new TZEdit(form, nullptr);  // owned, but in no window of the form
        QCOMPARE(form->componentCount(), 3);
        QCOMPARE(code->owner(), form);
        QCOMPARE(name->parentWidget(), panel);
        QPointer<QObject> watchCode(code), watchLoose(loose);
        if (panelFirst) {
            delete panel;  // takes its fields along; they leave the form's list
            QVERIFY(watchCode.isNull());
            QCOMPARE(form->componentCount(), 1);
            QCOMPARE(form->componentAt(0), loose);
        }
        delete form;  // each field destroyed exactly once
        QVERIFY(watchCode.isNull());
        QVERIFY(watchLoose.isNull());
    }
};

QTEST_MAIN(TestComponentWidgets)
#include "tst_componentwidgets.moc"
