/*
 * Numbers every non-null icon in one process-wide table, so a copy gets a handle of its own and a
 * handle stops resolving once its holder is reassigned or destroyed.
 */
#include "platform/Icon.h"

#include <QHash>

namespace {
struct HandleTable {
    QHash<std::uint32_t, QIcon> pictures;
    std::uint32_t next = 1;

    std::uint32_t add(const QIcon &icon)
    {
        if (icon.isNull())
            return 0;
        // 0 stands for no picture, so the counter skips it after wrapping, along with numbers
        // still held.
        while (next == 0 || pictures.contains(next))
            ++next;
        pictures.insert(next, icon);
        return next++;
    }
};

HandleTable &table()
{
    static HandleTable instance;
    return instance;
}
}  // namespace

TIcon::TIcon(const QIcon &icon) { Assign(icon); }

TIcon::TIcon(const TIcon &other) { Assign(other.m_icon); }

TIcon &TIcon::operator=(const TIcon &other)
{
    // Assigning to itself keeps the present handle; Assign() would draw a new one.
    if (this != &other)
        Assign(other.m_icon);
    return *this;
}

TIcon::~TIcon()
{
    if (m_handle)
        table().pictures.remove(m_handle);
}

void TIcon::Assign(const QIcon &icon)
{
    if (m_handle)
        table().pictures.remove(m_handle);
    m_icon = icon;
    m_handle = table().add(icon);
}

QIcon TIcon::FromHandle(std::uint32_t handle)
{
    return handle ? table().pictures.value(handle) : QIcon();
}
