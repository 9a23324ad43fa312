#pragma once
// Reads a meter's reply to a record download as it arrives. The record text
// under "tsv" (at the top level, or inside "data") goes to a sink decoded,
// piece by piece, so a record of any size is never held whole; the rest of
// the reply is kept, with "" in place of the record, and parsed once the
// reply is complete, for its "result" and "msg". As for every other reply,
// a top-level "tsv" wins over one inside "data": a copy there that came first
// is taken back from the sink, one that comes after is read and dropped.

#include "cfg/qlx_json_utils.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <string>

class QLXRecordReplyReader
{
public:
    // Takes decoded record bytes; false stops the reading (a failed write).
    using Sink = std::function<bool(const char *data, qsizetype size)>;
    // Drops what the sink took so far; false stops the reading.
    using Restart = std::function<bool()>;

    // The reply without its record is small: a few keys and a message.
    static constexpr qsizetype kMaxRestBytes = 1024 * 1024;
    static constexpr int kMaxDepth = 64;

    QLXRecordReplyReader(Sink sink, Restart restart);

    // False once the bytes cannot be the start of one JSON object, the reply
    // holds a second record in the same place, or the part beside the record grows past
    // kMaxRestBytes; error() says why. Nothing more is read after that.
    bool feed(QByteArrayView bytes);
    // After the last byte: false when the reply ended before its object did
    // or does not parse. Then object() is the reply with each "tsv" text as "".
    bool finish();

    const ojson &object() const { return m_object; }
    // The reply stopped inside its object: it was cut off on the way.
    bool endedEarly() const { return m_endedEarly; }
    bool recordSeen() const { return m_topRecord || m_dataRecord; }
    bool sinkFailed() const { return m_sinkFailed; }
    const std::string &error() const { return m_error; }

private:
    enum class Mode { structure, rawString, decodedString };
    enum class Target { key, record, dropped };

    const char *structure(const char *p, const char *end);
    const char *rawString(const char *p, const char *end);
    const char *decodedString(const char *p, const char *end);
    bool decodeEscape(char c);
    void emitCodePoint(char32_t cp);
    void append(const char *data, qsizetype size);
    const char *copyRecord(const char *p, const char *end);
    void keep(const char *data, qsizetype size);
    bool flushRecord();
    void failWith(const char *why);
    bool atRecordValue() const;
    bool beginRecord();

    Sink m_sink;
    Restart m_restart;
    Mode m_mode = Mode::structure;
    Target m_target = Target::key;
    std::string m_stack; // "{" and "[" of the containers open
    bool m_started = false;
    bool m_closed = false;
    bool m_expectKey = false;
    bool m_inData = false; // inside the object under the top-level "data"
    std::string m_key;     // the key being read (short keys only matter)
    std::string m_keyAt1;  // the last key at the top level
    std::string m_keyAt2;  // the last key inside "data"
    bool m_rawEscape = false;
    int m_escape = 0; // 0 none, 1 after "\", 2 in "\u" digits, 3 and 4 "\" and "u" of a low surrogate
    int m_hexDigits = 0;
    char32_t m_hex = 0;
    char32_t m_high = 0;
    QByteArray m_rest;
    static constexpr qsizetype kSinkPiece = 256 * 1024; // decoded bytes handed on at once
    std::string m_out;                                  // kSinkPiece bytes, of which the first m_outSize are
    qsizetype m_outSize = 0;                            // decoded record bytes not handed to the sink yet
    bool m_topRecord = false;  // a "tsv" text at the top level was met
    bool m_dataRecord = false; // one inside "data"
    bool m_failed = false;
    bool m_sinkFailed = false;
    bool m_endedEarly = false;
    std::string m_error;
    ojson m_object;
};
