#include "LauncherWidgets.h"

#include "platform/widgets/Application.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLayout>

void RepaintControlGrids(QWidget *container)
{
    if (!container)
        return;
    const QList<QWidget *> children = container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (!child->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
            RepaintControlGrids(child);
        if (dynamic_cast<DataPanelGrid *>(child)) {
            child->repaint();
            // A scrolling grid draws its records in its viewport, which a
            // repaint of the grid itself leaves as it is.
            if (auto *area = qobject_cast<QAbstractScrollArea *>(child))
                area->viewport()->repaint();
        }
    }
}

void WidgetSetApTarget::terminateApplication()
{
    // exit, not quit: quit() would first ask every window to close, and
    // the launcher ends the program without the close question. Asked for
    // before the event loop runs, the end waits for Application::exec.
    Application::exit(0);
}

void WidgetSetApTarget::minimizeApplication()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->isVisible() && !w->isMinimized())
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
}

void WidgetSetApTarget::restoreApplication()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->isVisible() && w->isMinimized())  // back to normal or maximized, as before
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
}

void WidgetSetApTarget::realignForm()
{
    if (!m_form)
        return;
    const QList<QLayout *> layouts = m_form->findChildren<QLayout *>();
    for (QLayout *layout : layouts)
        layout->invalidate();
    if (QLayout *top = m_form->layout())
        top->activate();
    m_form->updateGeometry();
    m_form->update();
}

void WidgetSetApTarget::repaintControlGrids()
{
    if (m_form)
        RepaintControlGrids(m_form);
}
