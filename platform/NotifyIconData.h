#pragma once

#include "platform/Messages.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

// Which parts of a notify-icon record the receiver is to read (uFlags).
inline constexpr UINT NIF_MESSAGE = 0x1;
inline constexpr UINT NIF_ICON = 0x2;
inline constexpr UINT NIF_TIP = 0x4;

// The record a notify-icon request carries, kept byte for byte as the desktop's shell reads it:
// 32-bit little-endian fields, the tip as a zero-terminated byte string inside the record.
// Two layouts exist; the long one is for shells of major version 5 or later:
//
//   offset  field               long (488 bytes)   short (88 bytes)
//   0       cbSize              4                  4
//   4       hWnd                4                  4
//   8       uID                 4                  4
//   12      uFlags              4                  4
//   16      uCallbackMessage    4                  4
//   20      hIcon               4                  4
//   24      szTip               128                64
//   152     dwState             4                  -
//   156     dwStateMask         4                  -
//   160     szInfo              256                -
//   416     uTimeout/uVersion   4                  -
//   420     szInfoTitle         64                 -
//   484     dwInfoFlags         4                  -
//
// A new record is all zero, cbSize included. Tip text is UTF-8.
class NotifyIconData {
public:
    enum class Layout { Short, Long };

    static constexpr std::size_t LongSize = 488;
    static constexpr std::size_t ShortSize = 88;
    static constexpr std::size_t TipOffset = 24;

    explicit NotifyIconData(Layout layout = Layout::Long) : m_layout(layout) {}

    Layout layout() const { return m_layout; }
    // Bytes the record occupies in its layout (what a request passes).
    std::size_t size() const { return m_layout == Layout::Long ? LongSize : ShortSize; }
    // The record's bytes, size() of them.
    QByteArray bytes() const;
    const std::uint8_t *data() const { return m_bytes.data(); }

    DWORD cbSize() const { return field(0); }
    void setCbSize(DWORD value) { setField(0, value); }
    HWND hWnd() const { return field(4); }
    void setHWnd(HWND value) { setField(4, value); }
    UINT uID() const { return field(8); }
    void setUID(UINT value) { setField(8, value); }
    UINT uFlags() const { return field(12); }
    void setUFlags(UINT value) { setField(12, value); }
    UINT uCallbackMessage() const { return field(16); }
    void setUCallbackMessage(UINT value) { setField(16, value); }
    std::uint32_t hIcon() const { return field(20); }
    void setHIcon(std::uint32_t value) { setField(20, value); }

    // Room for the tip, its terminating zero included: 128 or 64 bytes.
    std::size_t tipCapacity() const { return m_layout == Layout::Long ? 128 : 64; }
    // The tip's bytes up to (not including) the terminating zero.
    QByteArray tipBytes() const;
    QString tip() const { return QString::fromUtf8(tipBytes()); }
    // Copies text as UTF-8: ends at the text's end or at an embedded zero, holds at most
    // tipCapacity() - 1 bytes, never splits a character, and is always followed by a zero.
    // The rest of the field is zeroed, so the record's bytes depend only on the tip.
    void setTip(const QString &text);

private:
    DWORD field(std::size_t offset) const;
    void setField(std::size_t offset, DWORD value);

    Layout m_layout;
    std::array<std::uint8_t, LongSize> m_bytes{};
};
