// Prints the widget tree that a program's compiled form (uic) builds: one
// line per widget, "depth class name", parents first. The plugin's test
// compares it with the tree a form loader builds from the same .ui.
//   designer_formtree RVX3401FM|RVX3402FM
#include "platform/widgets/Application.h"
#include "ui_RVX3401FM.h"
#include "ui_RVX3402FM.h"

#include <QTextStream>

namespace {

void print(QTextStream &out, const QWidget *widget, int depth)
{
    out << depth << ' ' << widget->metaObject()->className() << ' ' << widget->objectName() << '\n';
    for (const QObject *child : widget->children())
        if (child->isWidgetType())
            print(out, static_cast<const QWidget *>(child), depth + 1);
}

template <typename Ui>
int printForm()
{
    QWidget form;
    Ui ui;
    ui.setupUi(&form);
    QTextStream out(stdout);
    print(out, &form, 0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    const QString form = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (form == QLatin1String("RVX3401FM"))
        return printForm<Ui::TFORM_RPT>();
    if (form == QLatin1String("RVX3402FM"))
        return printForm<Ui::TRVX3402FM>();
    QTextStream(stderr) << "usage: designer_formtree RVX3401FM|RVX3402FM\n";
    return 2;
}
