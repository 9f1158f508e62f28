// The widget side of the launcher contract: the WM_SETAP actions on the
// real application and form, and RepaintControlGrids over the platform's
// data-aware grids (DataPanelGrid, which DBGrid carries). GUI thread only.
#pragma once

#include "baseform/Launcher.h"
#include "data/widgets/DataPanelGrid.h"

#include <QPointer>
#include <QWidget>

// For each direct child widget in child order: first the same for its own
// children, then, when it is a DataPanelGrid, repaint it at once. Grids at
// any depth are repainted, innermost first.
void RepaintControlGrids(QWidget *container);

// The launcher commands on the running application and one form.
class WidgetSetApTarget : public launcher::SetApTarget {
public:
    explicit WidgetSetApTarget(QWidget *form) : m_form(form) {}
    void terminateApplication() override;  // Application::exit(0): every event loop ends, no close question
    void minimizeApplication() override;   // every visible top-level window
    void restoreApplication() override;    // every minimized one back to its state
    void realignForm() override;           // layouts activated, geometry updated
    void repaintControlGrids() override;

private:
    QPointer<QWidget> m_form;
};
