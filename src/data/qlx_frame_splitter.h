#pragma once
// Cuts data stream frames out of a meter's receive buffer: sync 0xAA 0xBB,
// a 24-bit length of the whole frame, a CRC-16 of the payload and a 2-byte
// trailer. Keeps a read offset so a frame is never moved to be cut, and
// bounds the buffer: bytes without a sync are dropped, and a declared length
// outside what a meter sends is treated as a false sync.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

class QLXFrameSplitter
{
public:
    static constexpr qsizetype kHeaderSize = 8;
    static constexpr qsizetype kMinFrameSize = 12;      // header, CRC and trailer, no payload
    static constexpr qsizetype kMaxFrameSize = 1 << 20; // the FFT frame, 384016 bytes, is the largest
    static constexpr qsizetype kMinBuffered = 11;       // below this a run does nothing

    enum class Step {
        frame,     // `frame` holds one whole frame with a matching CRC
        needMore,  // wait for the next chunk
        badCrc,    // the frame's sync was dropped; the rest waits for the next chunk
        badLength, // a false sync was dropped; go on with the rest
    };
    struct Result
    {
        Step step;
        // The cut frame, a view into the buffer: valid until the next call
        // to append(), next() or clear().
        QByteArrayView frame;
        qsizetype declaredLength = 0;
    };

    void append(QByteArrayView chunk);
    void clear();
    // Bytes received and not yet cut.
    qsizetype size() const { return m_data.size() - m_read; }
    QByteArrayView unread() const { return QByteArrayView(m_data).sliced(m_read); }

    // One step of cutting; bytes in front of a sync are dropped with it.
    Result next();

    // CRC-16/CCITT-FALSE: poly 0x1021, init 0xFFFF, not reflected, no final XOR.
    static quint16 crc16(QByteArrayView bytes);
    // The plain bitwise form, the reference the table form is held to.
    static quint16 crc16Bitwise(QByteArrayView bytes);
    static qsizetype findByteSequence(QByteArrayView bytes, QByteArrayView pattern);

private:
    QByteArray m_data;
    qsizetype m_read = 0;
};
