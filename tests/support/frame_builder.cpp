/*
 * Assembles byte frames for a meter's data stream, whole ones and damaged ones. The JSON builders
 * make an ordered object, turn it into text and pass it through jsonTextFrame() to frame(); the
 * binary builders fill a payload and call frame() directly. Length and CRC are therefore worked
 * out in one place. The damaging helpers take a finished frame by value and change their own copy,
 * and nothing keeps state between calls.
 */
#include "support/frame_builder.h"

#include <cstring>
#include <random>

namespace framebuilder {

quint16 crc16(QByteArrayView bytes)
{
    // The register starts at all ones, so an empty payload gives 0xFFFF. Each byte enters at the
    // top and its high bit leaves first.
    unsigned crc = 0xFFFFu;
    for (char ch : bytes) {
        crc ^= unsigned(quint8(ch)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = ((crc & 0x8000u) ? ((crc << 1) ^ 0x1021u) : (crc << 1)) & 0xFFFFu;
    }
    return quint16(crc);
}

QByteArray frame(quint8 command, quint8 payloadType, quint8 binaryKind, QByteArrayView payload)
{
    // The length counts the whole frame, not just the payload: a 2-byte payload gives 14, written
    // 00 00 0E. Only 24 bits are written, so a frame must stay below 16 MiB.
    const qsizetype n = payload.size() + kOverhead;
    QByteArray f;
    f.reserve(n);
    f.append(char(0xAA));
    f.append(char(0xBB));
    f.append(char((n >> 16) & 0xFF));
    f.append(char((n >> 8) & 0xFF));
    f.append(char(n & 0xFF));
    f.append(char(command));
    f.append(char(payloadType));
    f.append(char(binaryKind));
    f.append(payload.data(), payload.size());
    const quint16 crc = crc16(payload);
    f.append(char(crc >> 8));
    f.append(char(crc & 0xFF));
    f.append(char(0x0D));
    f.append(char(0x0A));
    return f;
}

QByteArray jsonTextFrame(Command command, QByteArrayView jsonText)
{
    return frame(quint8(command), kJsonPayload, 0, jsonText);
}

QByteArray jsonFrame(Command command, const json &payload)
{
    const std::string text = payload.dump();
    return jsonTextFrame(command, QByteArrayView(text.data(), qsizetype(text.size())));
}

QByteArray liveValues(const QString &app, const json &data, std::optional<int> dataType)
{
    json p = json::object();
    p["app"] = app.toStdString();
    // The key is left out altogether when there is no type, so a reader can tell a missing type
    // from type 0.
    if (dataType)
        p["datatype"] = *dataType;
    p["data"] = data;
    return jsonFrame(Command::liveValues, p);
}

QByteArray statusFrame(int status)
{
    json p = json::object();
    p["data"] = json::object({{"status", status}});
    return jsonFrame(Command::status, p);
}

QByteArray sensitivityFrame(const json &sensitivity)
{
    json p = json::object();
    p["data"] = json::object({{"sensitivity", sensitivity}});
    return jsonFrame(Command::sensitivity, p);
}

QByteArray recordListChanged(const QString &app)
{
    json p = json::object();
    p["app"] = app.toStdString();
    return jsonFrame(Command::recordListChanged, p);
}

QByteArray testModeChanged()
{
    return jsonTextFrame(Command::testModeChanged, QByteArrayView("{}"));
}

namespace {
void putFloatLe(char *out, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    for (int k = 0; k < 4; ++k)
        out[k] = char((bits >> (8 * k)) & 0xFF);
}
} // namespace

QByteArray fftFrame(const std::array<Spectrum, 4> &spectra, float ref)
{
    // The payload is 384004 bytes: four blocks of 96000 and the 4-byte reference at offset 384000.
    // It starts as zeros, so a spectrum with too few bins ends in 0.0 and extra bins are dropped.
    QByteArray payload(kFftFrameSize - kOverhead, '\0');
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < kFftBins && i < int(spectra[size_t(s)].size()); ++i)
            putFloatLe(payload.data() + 96000 * s + 4 * i, spectra[size_t(s)][size_t(i)]);
    putFloatLe(payload.data() + 4 * 96000, ref);
    return frame(0, kBinaryPayload, kFftKind, payload);
}

Spectrum rampSpectrum(float base)
{
    Spectrum s(kFftBins);
    for (int i = 0; i < kFftBins; ++i)
        s[size_t(i)] = base + float(i) / 1000.f;
    return s;
}

QByteArray binaryFrame(quint8 kind, qsizetype totalSize)
{
    const QByteArray payload(std::max<qsizetype>(totalSize - kOverhead, 0), '\0');
    return frame(0, kBinaryPayload, kind, payload);
}

QByteArray withBadCrc(QByteArray f)
{
    if (f.size() >= kOverhead) {
        // The CRC stands just before the 2-byte trailer. Inverting its bytes makes it differ from
        // the right one whatever the payload is.
        f[f.size() - 4] = char(~f[f.size() - 4]);
        f[f.size() - 3] = char(~f[f.size() - 3]);
    }
    return f;
}

QByteArray withDeclaredLength(QByteArray f, quint32 n)
{
    // The CRC covers only the payload, so it still matches after this change and the length is the
    // one thing wrong.
    if (f.size() >= 5) {
        f[2] = char((n >> 16) & 0xFF);
        f[3] = char((n >> 8) & 0xFF);
        f[4] = char(n & 0xFF);
    }
    return f;
}

QByteArray bareSync(quint32 declaredLength)
{
    QByteArray f(5, '\0');
    f[0] = char(0xAA);
    f[1] = char(0xBB);
    return withDeclaredLength(f, declaredLength);
}

QByteArray garbage(qsizetype size, quint32 seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 254);
    QByteArray g(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        // Drawing from 255 values and moving 170 to 254 up by one gives 171 to 255, so each byte
        // but 0xAA stays equally likely.
        int b = byte(gen);
        if (b >= 0xAA)
            ++b; // skips 0xAA
        g[i] = char(b);
    }
    return g;
}

QList<QByteArray> chunks(const QByteArray &bytes, qsizetype chunkSize)
{
    QList<QByteArray> out;
    // Without a positive size everything goes into one piece, as a step of 0 would never end the
    // loop. Empty input gives an empty list.
    if (chunkSize <= 0)
        chunkSize = std::max<qsizetype>(bytes.size(), 1);
    for (qsizetype i = 0; i < bytes.size(); i += chunkSize)
        out.append(bytes.mid(i, chunkSize));
    return out;
}

} // namespace framebuilder
