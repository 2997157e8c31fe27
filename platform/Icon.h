#pragma once

#include <QIcon>

#include <cstdint>

// An icon picture with a handle, as the notify-icon record carries one. Handles are numbers
// from a process-wide table, so a NotifyArea backend can find the picture a record names.
// A TIcon without a picture has handle 0.
class TIcon {
public:
    TIcon() = default;
    explicit TIcon(const QIcon &icon);
    TIcon(const TIcon &other);
    TIcon &operator=(const TIcon &other);
    ~TIcon();

    void Assign(const QIcon &icon);
    void Clear() { Assign(QIcon()); }
    const QIcon &Picture() const { return m_icon; }
    std::uint32_t Handle() const { return m_handle; }
    bool Empty() const { return m_handle == 0; }

    // The picture behind a handle; a null icon for 0 or a handle no TIcon holds any more.
    static QIcon FromHandle(std::uint32_t handle);

private:
    QIcon m_icon;
    std::uint32_t m_handle = 0;
};
