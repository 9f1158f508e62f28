/*
 * Keeps pictures by position and emits changed after an edit, so a connected navigator can reload
 * its glyphs.
 */
#include "navigator/widgets/ImageList.h"

TZImageList::TZImageList(Component *owner, QObject *parent) : QObject(parent), Component(this, owner) {}

TZImageList::~TZImageList()
{
    Destroying();
}

void TZImageList::add(const QPixmap &picture)
{
    m_images.append(picture);
    Q_EMIT changed();
}

void TZImageList::replace(int index, const QPixmap &picture)
{
    // An index outside the list is ignored without a notification.
    if (index < 0 || index >= m_images.size())
        return;
    m_images[index] = picture;
    Q_EMIT changed();
}

void TZImageList::clear()
{
    m_images.clear();
    Q_EMIT changed();
}
