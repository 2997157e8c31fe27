/*
 * Keeps pictures at one fixed size and, after a change, calls the registered links first and then
 * emits changed(). List and link point at each other, so whichever is destroyed first clears the
 * other's reference. Indexes are positions, not lasting identities.
 */
#include "platform/ImageList.h"

#include <QPixmap>

TChangeLink::~TChangeLink()
{
    if (m_list)
        m_list->UnRegisterChanges(this);
}

TImageList::TImageList(int width, int height, QObject *parent)
    : QObject(parent), m_width(width), m_height(height)
{
}

TImageList::~TImageList()
{
    // Links may outlive the list; with m_list cleared their destructors do not call into it.
    for (TChangeLink *link : std::as_const(m_links))
        link->m_list = nullptr;
}

QImage TImageList::fitted(const QImage &image) const
{
    QImage converted = image.convertToFormat(QImage::Format_ARGB32);
    if (converted.width() == m_width && converted.height() == m_height)
        return converted;
    // Proportions are not kept: a 32x16 picture in a 16x16 list is squeezed to half its width.
    return converted.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int TImageList::Add(const QImage &image)
{
    m_images.append(fitted(image));
    notifyChanged();
    return Count() - 1;
}

void TImageList::Replace(int index, const QImage &image)
{
    if (index < 0 || index >= Count())
        return;
    m_images[index] = fitted(image);
    notifyChanged();
}

void TImageList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Later pictures move down: after Delete(0), the one that was at 1 is at 0.
    m_images.removeAt(index);
    notifyChanged();
}

void TImageList::Clear()
{
    if (m_images.isEmpty())
        return;
    m_images.clear();
    notifyChanged();
}

QImage TImageList::Image(int index) const
{
    return index >= 0 && index < Count() ? m_images.at(index) : QImage();
}

QIcon TImageList::GetIcon(int index) const
{
    const QImage image = Image(index);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

void TImageList::RegisterChanges(TChangeLink *link)
{
    if (!link || m_links.contains(link))
        return;
    // A link serves one list at a time, so it leaves its old list before joining this one.
    if (link->m_list)
        link->m_list->UnRegisterChanges(link);
    link->m_list = this;
    m_links.append(link);
}

void TImageList::UnRegisterChanges(TChangeLink *link)
{
    if (m_links.removeOne(link))
        link->m_list = nullptr;
}

void TImageList::notifyChanged()
{
    // A handler may unregister links while we walk them.
    const QList<TChangeLink *> links = m_links;
    // The lookup in the live list skips links that an earlier handler removed; a link added
    // meanwhile waits for the next change.
    for (TChangeLink *link : links)
        if (m_links.contains(link) && link->OnChange)
            link->OnChange(this);
    emit changed();
}
