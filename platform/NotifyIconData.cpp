/*
 * Reads and writes the fields directly in one byte array, little-endian on any host. The array has
 * the long layout's size in both layouts; the layout decides only how many bytes are handed out
 * and how much room the tip has.
 */
#include "platform/NotifyIconData.h"

#include <QtEndian>

#include <cstring>

QByteArray NotifyIconData::bytes() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()), static_cast<qsizetype>(size()));
}

DWORD NotifyIconData::field(std::size_t offset) const
{
    return qFromLittleEndian<quint32>(m_bytes.data() + offset);
}

void NotifyIconData::setField(std::size_t offset, DWORD value)
{
    qToLittleEndian<quint32>(value, m_bytes.data() + offset);
}

QByteArray NotifyIconData::tipBytes() const
{
    const char *tip = reinterpret_cast<const char *>(m_bytes.data() + TipOffset);
    return QByteArray(tip, static_cast<qsizetype>(strnlen(tip, tipCapacity())));
}

void NotifyIconData::setTip(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    if (const qsizetype zero = utf8.indexOf('\0'); zero >= 0)
        utf8.truncate(zero);

    const auto limit = static_cast<qsizetype>(tipCapacity() - 1);
    qsizetype length = utf8.size();
    if (length > limit) {
        // In the long layout the limit is 127: if a two-byte character starts at byte 126, byte
        // 127 is its continuation, so length drops to 126 and neither byte is copied.
        length = limit;
        // Step back over continuation bytes (10xxxxxx) to the start of the character the cut
        // would split; that character is left out whole.
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80)
            --length;
    }

    std::uint8_t *tip = m_bytes.data() + TipOffset;
    // Clearing the whole field also supplies the terminating zero.
    std::memset(tip, 0, tipCapacity());
    std::memcpy(tip, utf8.constData(), static_cast<std::size_t>(length));
}
