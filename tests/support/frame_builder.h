#pragma once
// Builds data stream frames the way a meter writes them: sync 0xAA 0xBB,
// 24-bit big-endian length of the whole frame, command, payload type,
// binary kind, payload, CRC-16/CCITT-FALSE of the payload (high byte first)
// and a 2-byte trailer. Also builds the broken frames a stream can carry.
// Qt Core and nlohmann/json only, so a fake meter tool can reuse it.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace framebuilder {
using json = nlohmann::ordered_json;

enum class Command : quint8 {
    liveValues = 0,
    status = 1,
    sensitivity = 2,
    recordListChanged = 3,
    testModeChanged = 5,
};

inline constexpr quint8 kJsonPayload = 0;
inline constexpr quint8 kBinaryPayload = 1;
inline constexpr quint8 kFftKind = 4;
inline constexpr int kFftBins = 24000;
inline constexpr qsizetype kFftFrameSize = 384016;
inline constexpr qsizetype kOverhead = 12; // header, CRC and trailer

// CRC-16/CCITT-FALSE, bit by bit (independent of the program's table form).
quint16 crc16(QByteArrayView bytes);

// Any frame around `payload`, with a correct CRC.
QByteArray frame(quint8 command, quint8 payloadType, quint8 binaryKind, QByteArrayView payload);
// A JSON payload frame; the text is written exactly as given.
QByteArray jsonTextFrame(Command command, QByteArrayView jsonText);
QByteArray jsonFrame(Command command, const json &payload);

// {"app": app, "datatype": dataType (left out when none), "data": data}
QByteArray liveValues(const QString &app, const json &data, std::optional<int> dataType = std::nullopt);
QByteArray statusFrame(int status);                   // {"data": {"status": status}}
QByteArray sensitivityFrame(const json &sensitivity); // {"data": {"sensitivity": ...}}
QByteArray recordListChanged(const QString &app);     // {"app": app}
QByteArray testModeChanged();                         // {}

// An FFT frame of 384016 bytes: the four spectra "Lp", "Leq", "LMax",
// "LMin" of 24000 little-endian float32 bins each, and the reference level.
using Spectrum = std::vector<float>;
QByteArray fftFrame(const std::array<Spectrum, 4> &spectra, float ref);
// A spectrum of recognisable bins: bin i is `base` + i / 1000.
Spectrum rampSpectrum(float base);
// A binary frame of `totalSize` bytes (at least 12) of the given kind,
// payload all zero.
QByteArray binaryFrame(quint8 kind, qsizetype totalSize);

// Broken frames.
QByteArray withBadCrc(QByteArray frame);                    // CRC bytes inverted
QByteArray withDeclaredLength(QByteArray frame, quint32 n); // length field rewritten, CRC left
// A sync followed by a declared length and nothing else of a frame.
QByteArray bareSync(quint32 declaredLength);
// Pseudo-random bytes with no 0xAA in them (so no sync), reproducible.
QByteArray garbage(qsizetype size, quint32 seed = 1);

// `bytes` cut into pieces of `chunkSize` (the last may be shorter).
QList<QByteArray> chunks(const QByteArray &bytes, qsizetype chunkSize);
} // namespace framebuilder
