// A desk of the register in a window test: a site of its own (SQLite or a
// PostgreSQL test server), the data module and the register window on it,
// shown and active with a user's rights, and what every such test reads
// or presses. Each test adds what only it needs.
#pragma once

#include "RegisterTestKit.h"

#include "navigator/widgets/Zt3Nav.h"
#include "register/RVX3402DM.h"
#include "register/widgets/RVX3402FM.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

namespace regtest {

struct RegisterDesk {
    Site site;
    std::unique_ptr<RVX3402DM> dm;
    std::unique_ptr<TRVX3402FM> form;

    RegisterDesk(const QString &backend, const QString &name) : site(backend, name) {}
    explicit RegisterDesk(const testdb::DatabaseInfo &database) : site(database) {}
    ~RegisterDesk()
    {
        form.reset();
        dm.reset();
    }
    RegisterDesk(const RegisterDesk &) = delete;
    RegisterDesk &operator=(const RegisterDesk &) = delete;

    // The window at 1280x720 on the site's database, with `login`'s rights.
    bool start(const QString &login = QStringLiteral("clerk"))
    {
        dm = std::make_unique<RVX3402DM>();
        form.reset(TfmBase::createForm<TRVX3402FM>(dm.get()));
        form->OpenMaximized = false;
        dm->OpenDatabase(site.targetFor(login));
        dm->LoadUser(login);
        dm->OpenAll();
        form->resize(1280, 720);
        form->show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }

    TZrQuery *applications() const { return dm->coreApplication()->dataSet(); }
    QString message() const { return form->panMsg->text(); }
    QString indicator() const { return form->panDBMode->text(); }
    // The button's hot key, pressed where the focus is.
    void hotKey(TButtonID id)
    {
        const quint16 key = form->NAV->HotKey().value(id);
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : form.get(), Qt::Key(Qt::Key_F1 + (key & 0xFF) - 112),
                        (key & 0x2000) ? Qt::ShiftModifier : Qt::NoModifier);
    }
};

} // namespace regtest
