// The applications the register benchmarks register: application `f` of a
// stack, with a header of its own (declaration, applicant, number) and
// `items` goods items, written as the entry program writes its files.
#pragma once

#include "register/RegisterFile.h"

#include <QDir>
#include <QString>

namespace benchdb {

inline ApplicationData benchApplication(int f, int items)
{
    ApplicationData a;
    a.header = {QStringLiteral("2"), QStringLiteral("AANB9%1").arg(f, 11, 10, QLatin1Char('0')), QString(),
                QStringLiteral("1A2B3456789012"), QString(), QStringLiteral("%1").arg(12345678 + f),
                QStringLiteral("示範貿易股份有限公司第%1號").arg(f), QStringLiteral("台北市示範路%1號").arg(f),
                QStringLiteral("NO.%1 SHIFAN RD. TAIPEI").arg(f), QStringLiteral("02"),
                QStringLiteral("12345678"), QStringLiteral("100"), QStringLiteral("02"),
                QStringLiteral("12345679"), QStringLiteral("4"), QStringLiteral("US"), QStringLiteral("基隆港")};
    for (int i = 1; i <= items; ++i)
        a.items.append({QString::number(i), QStringLiteral("BENB89%1").arg(f * 100 + i, 10, 10, QLatin1Char('0')),
                        QStringLiteral("847130000010"), QStringLiteral("筆記型電腦"), QStringLiteral("14吋"),
                        QStringLiteral("NB-%1").arg(i), QString::number(10 + i), QStringLiteral("SET"),
                        i % 3 ? QString() : QStringLiteral("示範牌"), QString::number(25 + i)});
    return a;
}

// Writes application `f` into `dir` and returns its file's path.
inline QString writeBenchApplication(const QDir &dir, const ApplicationData &a, int f)
{
    const QString path = dir.filePath(QStringLiteral("TW%1.RVX").arg(f, 6, 10, QLatin1Char('0')));
    regfile::write(a, path);
    return path;
}

} // namespace benchdb
