/*
 * Collects received bytes and hands out checked frames one step at a time. append() adds a chunk,
 * and next() looks for a sync from m_read on, then tests length and checksum before it returns a
 * view of the frame. next() only moves m_read; the bytes themselves move in append(), which is why
 * a returned view ends there. The checksum tables are computed at compile time.
 */
#include "data/qlx_frame_splitter.h"

#include <array>
#include <cstring>

namespace {
constexpr int kSlices = 16;

// kTables[k][b]: the CRC register after byte b followed by k zero bytes, so
// sixteen bytes fold into the register with sixteen independent lookups.
struct CrcTables
{
    std::array<std::array<quint16, 256>, kSlices> t{};
};

constexpr CrcTables makeTables()
{
    CrcTables r;
    for (unsigned b = 0; b < 256; ++b) {
        // The byte enters at the top of the register and is shifted out in eight steps. For b = 1,
        // seven shifts give 0x8000 and the eighth gives 0x1021.
        unsigned c = b << 8;
        for (int i = 0; i < 8; ++i)
            c = (c & 0x8000u) ? ((c << 1) ^ 0x1021u) : (c << 1);
        r.t[0][b] = quint16(c & 0xFFFFu);
    }
    for (int k = 1; k < kSlices; ++k)
        for (unsigned b = 0; b < 256; ++b) {
            const unsigned prev = r.t[k - 1][b];
            // Feeds one more zero byte to the previous table's register: the low byte moves up,
            // and the high byte is folded in through table 0.
            r.t[k][b] = quint16(((prev << 8) & 0xFFFFu) ^ r.t[0][prev >> 8]);
        }
    return r;
}

constexpr CrcTables kTables = makeTables();
} // namespace

quint16 QLXFrameSplitter::crc16(QByteArrayView bytes)
{
    const auto &t = kTables.t;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype n = bytes.size();
    unsigned crc = 0xFFFFu;
    while (n >= kSlices) {
        // The register is 16 bits wide, so it mixes with the first two bytes only; the other
        // fourteen are looked up as they are. Byte 0 has fifteen bytes after it, hence table 15.
        const unsigned b0 = p[0] ^ (crc >> 8);
        const unsigned b1 = p[1] ^ (crc & 0xFFu);
        crc = t[15][b0] ^ t[14][b1] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^
              t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^ t[3][p[12]] ^ t[2][p[13]] ^
              t[1][p[14]] ^ t[0][p[15]];
        p += kSlices;
        n -= kSlices;
    }
    while (n-- > 0)
        crc = ((crc << 8) & 0xFFFFu) ^ t[0][((crc >> 8) ^ *p++) & 0xFFu];
    return quint16(crc);
}

quint16 QLXFrameSplitter::crc16Bitwise(QByteArrayView bytes)
{
    unsigned crc = 0xFFFFu;
    for (char ch : bytes) {
        // Without the quint8 cast, a char of 0x80 or more could sign-extend and spoil the upper
        // bits.
        crc ^= unsigned(quint8(ch)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000u) ? (((crc << 1) ^ 0x1021u) & 0xFFFFu) : ((crc << 1) & 0xFFFFu);
    }
    return quint16(crc);
}

qsizetype QLXFrameSplitter::findByteSequence(QByteArrayView bytes, QByteArrayView pattern)
{
    if (pattern.isEmpty())
        return bytes.isEmpty() ? -1 : 0;
    return bytes.indexOf(pattern);
}

void QLXFrameSplitter::append(QByteArrayView chunk)
{
    // Only what is still unread moves, and that is less than one frame plus
    // the chunk before: the cost per byte stays constant.
    if (m_read > 0) {
        const qsizetype rest = m_data.size() - m_read;
        if (rest > 0)
            std::memmove(m_data.data(), m_data.constData() + m_read, size_t(rest));
        m_data.resize(rest); // keeps the capacity
        m_read = 0;
    }
    m_data.append(chunk.data(), chunk.size());
}

void QLXFrameSplitter::clear()
{
    m_data.resize(0);
    m_read = 0;
}

QLXFrameSplitter::Result QLXFrameSplitter::next()
{
    const char *base = m_data.constData();
    const qsizetype end = m_data.size();
    qsizetype s = m_read;
    for (;;) {
        const void *hit = (s < end) ? std::memchr(base + s, 0xAA, size_t(end - s)) : nullptr;
        if (!hit) {
            m_read = end; // no sync anywhere: nothing here can ever be cut
            return {Step::needMore, {}};
        }
        s = static_cast<const char *>(hit) - base;
        if (s + 1 == end) {
            m_read = s; // a last 0xAA may begin a sync
            return {Step::needMore, {}};
        }
        if (quint8(base[s + 1]) == 0xBB)
            break;
        // Moves on by one byte only, so AA AA BB is still found at its second AA.
        ++s;
    }
    // From here on, needMore leaves m_read at the sync, and the next call resumes there.
    m_read = s;
    const qsizetype avail = end - s;
    if (avail < 5)
        return {Step::needMore, {}};
    const auto *u = reinterpret_cast<const unsigned char *>(base + s);
    // Big-endian: bytes 05 DC 10 give 384016.
    const qsizetype n = (qsizetype(u[2]) << 16) | (qsizetype(u[3]) << 8) | qsizetype(u[4]);
    // Tested before waiting for the rest, or a false length near 16 MB would hold up the stream.
    // The lower bound also keeps the CRC bytes behind the header.
    if (n < kMinFrameSize || n > kMaxFrameSize) {
        m_read = s + 2;
        return {Step::badLength, {}, n};
    }
    if (avail < n)
        return {Step::needMore, {}, n};
    // The CRC stands just before the 2-byte trailer, high byte first. In a 12-byte frame it is
    // bytes 8 and 9, and the empty payload gives 0xFFFF.
    const quint16 sent = quint16((unsigned(u[n - 4]) << 8) | unsigned(u[n - 3]));
    if (crc16(QByteArrayView(base + s + kHeaderSize, n - kHeaderSize - 4)) != sent) {
        // Skips the sync alone, not the n bytes, since a real frame may begin inside them.
        m_read = s + 2;
        return {Step::badCrc, {}, n};
    }
    m_read = s + n;
    return {Step::frame, QByteArrayView(base + s, n), n};
}
