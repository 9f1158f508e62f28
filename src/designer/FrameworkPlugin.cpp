#include "designer/FrameworkPlugin.h"

#include <QWidget>

FrameworkControl::FrameworkControl(const DesignerControl &control, QObject *parent)
    : QObject(parent), m_control(control)
{
}

QString FrameworkControl::name() const
{
    return QString::fromLatin1(m_control.className);
}

QString FrameworkControl::group() const
{
    return designer::group();
}

QString FrameworkControl::toolTip() const
{
    return QString::fromLatin1(m_control.toolTip);
}

QString FrameworkControl::whatsThis() const
{
    return toolTip();
}

QString FrameworkControl::includeFile() const
{
    return QString::fromLatin1(m_control.header);
}

QIcon FrameworkControl::icon() const
{
    return designer::icon(m_control);
}

bool FrameworkControl::isContainer() const
{
    return m_control.container;
}

QWidget *FrameworkControl::createWidget(QWidget *parent)
{
    QWidget *control = m_control.create(parent);
    // Only Designer initialises an entry; a form loader never does.
    if (m_initialized)
        designer::enterDesignMode(control);
    return control;
}

void FrameworkControl::initialize(QDesignerFormEditorInterface *)
{
    m_initialized = true;
}

QString FrameworkControl::domXml() const
{
    return designer::domXml(m_control);
}

FrameworkPlugin::FrameworkPlugin(QObject *parent) : QObject(parent)
{
    for (const DesignerControl &control : designer::controls())
        m_controls.append(new FrameworkControl(control, this));
}
