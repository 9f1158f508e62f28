// The Qt Designer plugin of the family's controls: a collection with one
// widget-box entry per control of DesignerControls. Controls made for
// Designer (once it has initialised the entry) are in design mode; made for
// a form loader at run time (QUiLoader, QFormBuilder) they are as a
// compiled form makes them.
#pragma once

#include "designer/DesignerControls.h"

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class FrameworkControl : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)
public:
    FrameworkControl(const DesignerControl &control, QObject *parent);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget *createWidget(QWidget *parent) override;
    bool isInitialized() const override { return m_initialized; }
    void initialize(QDesignerFormEditorInterface *core) override;
    QString domXml() const override;

private:
    const DesignerControl &m_control;
    bool m_initialized = false;
};

class FrameworkPlugin : public QObject, public QDesignerCustomWidgetCollectionInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)
public:
    explicit FrameworkPlugin(QObject *parent = nullptr);

    QList<QDesignerCustomWidgetInterface *> customWidgets() const override { return m_controls; }

private:
    QList<QDesignerCustomWidgetInterface *> m_controls;
};
