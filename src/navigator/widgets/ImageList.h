// An image list component: a list of pictures with a change notification,
// the source of the navigator's glyphs when its Images is set.
#pragma once

#include "platform/Component.h"

#include <QList>
#include <QObject>
#include <QPixmap>

class TZImageList : public QObject, public Component {
    Q_OBJECT
public:
    explicit TZImageList(Component *owner = nullptr, QObject *parent = nullptr);
    ~TZImageList() override;

    int count() const { return int(m_images.size()); }
    QPixmap image(int index) const { return m_images.value(index); }
    void add(const QPixmap &picture);
    void replace(int index, const QPixmap &picture);
    void clear();

Q_SIGNALS:
    void changed();

private:
    QList<QPixmap> m_images;
};
