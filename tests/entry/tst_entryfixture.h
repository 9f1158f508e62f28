// Shared by the entry logic tests: the worked example form and a scripted
// stand-in for the window's services that records what the user was shown.
#pragma once

#include "entry/EntryModel.h"
#include "entry/EntryServices.h"

#include <QFile>
#include <QStringList>

#include <optional>

inline QString entryData(const char *name)
{
    return QStringLiteral(RVX_TEST_DATA "/entry/") + QString::fromLatin1(name);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The application of the worked example: 洋貨, 不良品, one item, no brand.
inline void fillExample(EntryModel &form)
{
    const QList<QPair<const char *, QString>> header{
        {"kind", QStringLiteral("2")},
        {"imp_appl_cust", QStringLiteral("AANB901234567890")},
        {"applno_trov", QStringLiteral("1A2B3456789012")},
        {"appl_regno", QStringLiteral("12345678")},
        {"appl_name", QStringLiteral("示範貿易股份有限公司")},
        {"appl_c_address", QStringLiteral("台北市示範路1號")},
        {"appl_e_address", QStringLiteral("NO.1 SHIFAN RD. TAIPEI")},
        {"appl_tel_1", QStringLiteral("02")},
        {"appl_tel_2", QStringLiteral("12345678")},
        {"appl_tel_3", QStringLiteral("100")},
        {"appl_fax_1", QStringLiteral("02")},
        {"appl_fax_2", QStringLiteral("12345679")},
        {"return_code", QStringLiteral("4")},
        {"return_country", QStringLiteral("US")},
        {"goods_st_addr", QStringLiteral("基隆港")},
    };
    for (const auto &[name, value] : header)
        form.field(QString::fromLatin1(name))->setValue(value);
    form.grid().setItemCells(1, {QStringLiteral("1"), QStringLiteral("BENB890123456789"), QStringLiteral("847130000010"),
                                 QStringLiteral("筆記型電腦"), QStringLiteral("14吋"), QStringLiteral("NB-100"),
                                 QStringLiteral("10"), QStringLiteral("SET"), QString(), QStringLiteral("25")});
}

// A valid item row for tests that need one.
inline QStringList validItem()
{
    return {QStringLiteral("1"), QStringLiteral("BENB890123456789"), QStringLiteral("847130000010"),
            QStringLiteral("筆記型電腦"), QString(), QString(), QStringLiteral("10"), QStringLiteral("SET"),
            QString(), QStringLiteral("25")};
}

class ScriptedServices : public EntryServices {
public:
    // What was shown, each as "plain: text", "info: text", "confirm: text",
    // "save dialog", "open dialog", "focus: name", "panMsg: text", "close".
    QStringList log;
    QList<Answer> answers;                  // confirmation answers, in order
    QList<std::optional<QString>> files;    // dialog results, in order

    void plainMessage(const QString &text) override { log << QStringLiteral("plain: ") + text; }
    void InfoBox(const QString &text) override { log << QStringLiteral("info: ") + text; }
    Answer confirm(const QString &text) override
    {
        log << QStringLiteral("confirm: ") + text;
        return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
    }
    std::optional<QString> saveFileName() override
    {
        log << QStringLiteral("save dialog");
        return files.isEmpty() ? std::nullopt : files.takeFirst();
    }
    std::optional<QString> openFileName() override
    {
        log << QStringLiteral("open dialog");
        return files.isEmpty() ? std::nullopt : files.takeFirst();
    }
    void focusField(const QString &name) override { log << QStringLiteral("focus: ") + name; }
    void setMessage(const QString &text) override { log << QStringLiteral("panMsg: ") + text; }
    void closeForm() override { log << QStringLiteral("close"); }
};
