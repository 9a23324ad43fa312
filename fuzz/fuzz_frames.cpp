// Any bytes, in reads of any size, through a meter's frame splitter and
// dispatcher. The first byte picks the mode: bit 0 set wraps the rest in a
// frame with a correct CRC (header bytes from the input), so the dispatcher
// sees every kind of payload; the other bits seed the read sizes.

#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/qlx_frame_splitter.h"
#include "platform/registry.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
QByteArray wrapInFrame(const uint8_t *data, size_t size)
{
    // command, payload type, binary kind, then the payload
    const quint8 command = size > 0 ? data[0] : 0;
    const quint8 payloadType = size > 1 ? data[1] : 0;
    const quint8 kind = size > 2 ? data[2] : 0;
    const size_t skip = size < 3 ? size : 3;
    const QByteArray payload(reinterpret_cast<const char *>(data + skip), qsizetype(size - skip));
    const qsizetype n = payload.size() + 12;
    QByteArray f;
    f.append(char(0xAA)).append(char(0xBB));
    f.append(char((n >> 16) & 0xFF)).append(char((n >> 8) & 0xFF)).append(char(n & 0xFF));
    f.append(char(command)).append(char(payloadType)).append(char(kind));
    f.append(payload);
    const quint16 crc = QLXFrameSplitter::crc16(payload);
    f.append(char(crc >> 8)).append(char(crc & 0xFF)).append("\r\n");
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        Registry::reset();
        Registry::put(std::make_unique<QLXData>());
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    const quint8 mode = data[0];
    QByteArray stream = (mode & 1)
                            ? wrapInFrame(data + 1, size - 1)
                            : QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    QLXDevice meter(QLXDeviceModel::devQlx7400, QStringLiteral("SN"), QLXDeviceConnectMethod::newWork, false,
                    QStringLiteral("127.0.0.1"));
    quint32 state = mode >> 1;
    qsizetype largestRead = 0;
    for (qsizetype off = 0; off < stream.size();) {
        state = state * 1103515245u + 12345u;
        const qsizetype pick = qsizetype((state >> 16) % 4);
        const qsizetype len = pick == 0 ? 1 : pick == 1 ? 7 : pick == 2 ? 4096 : 65536;
        const qsizetype take = std::min(len, stream.size() - off);
        largestRead = std::max(largestRead, take);
        meter.onBytesReceived(QByteArrayView(stream).sliced(off, take));
        off += take;
        // The buffer never holds more than one frame under way and a read.
        if (meter.receiveBufferSize() > QLXFrameSplitter::kMaxFrameSize + largestRead)
            std::abort();
    }
    // The dispatcher on its own, with whatever the input is.
    meter.parseListData(stream);
    return 0;
}
