#include "data/qlx_history_data.h"

#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/qlx_record_loader.h"

#include <stdexcept>

#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cmath>

QLXHistoryData::QLXHistoryData(QString name, QString sn, QString path, QLXAppType app)
    : QLXBaseData(std::move(name), sn), path(std::move(path)), appType(app), m_givenSn(std::move(sn)),
      m_givenApp(app)
{
    switch (app) {
    case QLXAppType::statistic:
        historyCfg = std::make_shared<QLXStatisticsHistoryCfg>();
        break;
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        historyCfg = std::make_shared<QLXOctHistoryCfg>();
        break;
    case QLXAppType::fft:
        historyCfg = std::make_shared<QLXFFTHistoryCfg>();
        break;
    case QLXAppType::slm:
        historyCfg = std::make_shared<QLXSLMHistoryCfg>();
        break;
    }
}

QString QLXHistoryData::toString() const
{
    return historyCfg->toString();
}
ojson QLXHistoryData::toJson() const
{
    return historyCfg->toJson();
}

void QLXHistoryData::load(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const ojson j = ojson::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!j.is_object())
        throw std::invalid_argument("a record's chart list is not a JSON object");
    historyCfg->load(j);
}

QLXHistoryData::~QLXHistoryData() = default;

std::optional<QDateTime> QLXHistoryData::parseTime(const QString &text)
{
    QLXRecordTimeParser parser;
    if (auto ms = parser.parse(text))
        return QDateTime::fromMSecsSinceEpoch(*ms);
    return std::nullopt;
}

QString QLXHistoryData::shortName() const
{
    if (!meterRecordName.isEmpty())
        return meterRecordName;
    return QFileInfo(path).completeBaseName();
}

namespace {
QStringList valueTexts(const QList<std::optional<double>> &numbers)
{
    QStringList out;
    for (const std::optional<double> &v : numbers)
        out.append(v ? QLXFunctions::formatFixed1(*v) : QString());
    return out;
}
} // namespace

QStringList QLXHistoryData::getLastValues(const QStringList &keys, const QString &timeText) const
{
    return valueTexts(getLastNumbers(keys, timeText));
}

QStringList QLXHistoryData::getLastValues(const QStringList &keys, const QDateTime &time) const
{
    return getLastValues(keys,
                         time.isValid() ? std::optional<qint64>(time.toMSecsSinceEpoch()) : std::nullopt);
}

QStringList QLXHistoryData::getLastValues(const QStringList &keys, std::optional<qint64> msecs) const
{
    return valueTexts(getLastNumbers(keys, msecs));
}

void QLXHistoryData::applyWindow(std::optional<qint64> startAt, std::optional<qint64> startRow,
                                 std::optional<qint64> stopAt, std::optional<qint64> stopRow)
{
    // The record's ends keep the file's own words: a time the local zone
    // skips would read otherwise once formatted again.
    auto text = [this](std::optional<qint64> at) {
        if (at == startMs)
            return startTime;
        if (at == stopMs)
            return stopTime;
        return at ? qlxrecord::formatTime(*at, ownClock) : QString();
    };
    // The texts first, the rows last: whoever follows a row finds its
    // instant and text set.
    rangeStartText.set(text(startAt));
    rangeStopText.set(text(stopAt));
    rangeStartMs.set(startAt);
    rangeStopMs.set(stopAt);
    rangeStartRow.set(startRow);
    rangeStopRow.set(stopRow);
}

void QLXHistoryData::setWindowRows(std::optional<qint64> startRow, std::optional<qint64> stopRow)
{
    applyWindow(rowInstant(startRow), startRow, rowInstant(stopRow), stopRow);
}

void QLXHistoryData::setWindow(std::optional<qint64> start, std::optional<qint64> stop)
{
    auto row = [this](std::optional<qint64> at, std::optional<qint64> wasAt, std::optional<qint64> wasRow) {
        if (at && at == wasAt && wasRow && rowInstant(wasRow) == at)
            return wasRow;
        return rowOf(at);
    };
    applyWindow(start, row(start, rangeStartMs.value(), rangeStartRow.value()), stop,
                row(stop, rangeStopMs.value(), rangeStopRow.value()));
}

const QLXTimeAxis *QLXHistoryData::rowTimes() const
{
    const auto &curves = recordTimeCurves();
    if (curves.empty() || curves.front().times.isEmpty())
        return nullptr;
    return &curves.front().times;
}

std::optional<qint64> QLXHistoryData::rowInstant(std::optional<qint64> row) const
{
    if (!row)
        return std::nullopt;
    const QLXTimeAxis *t = rowTimes();
    const qint64 n = t ? qint64(t->size()) : m_rowCount;
    const std::optional<qint64> first = t ? std::optional<qint64>(t->msecsAt(0)) : startMs;
    const std::optional<qint64> last = t ? std::optional<qint64>(t->msecsAt(n - 1)) : stopMs;
    if (t && *row >= 0 && *row < n)
        return t->msecsAt(*row);
    if (n > 0 && *row >= n && last)
        return *last + (*row - (n - 1)) * 1000;
    // Before the curves, or a record whose points are out of memory (or
    // that has none): counted from the first row.
    if (!first)
        return std::nullopt;
    return *first + *row * 1000;
}

std::optional<qint64> QLXHistoryData::rowOf(std::optional<qint64> msecs) const
{
    if (!msecs)
        return std::nullopt;
    const QLXTimeAxis *t = rowTimes();
    if (!t)
        return startMs ? std::optional<qint64>((*msecs - *startMs) / 1000) : std::nullopt;
    if (const qsizetype i = t->indexOf(*msecs); i >= 0)
        return qint64(i);
    const qint64 n = t->size();
    const qint64 first = t->msecsAt(0);
    const qint64 last = t->msecsAt(n - 1);
    if (*msecs < first)
        return (*msecs - first) / 1000;
    if (*msecs > last)
        return n - 1 + (*msecs - last) / 1000;
    return std::nullopt;
}

std::optional<QLXRowTime> QLXHistoryData::rowTime(std::optional<qint64> row) const
{
    if (!row)
        return std::nullopt;
    const QLXTimeAxis *t = rowTimes();
    if (!t) {
        // No points to tell passes apart: the time the row counts to.
        const auto at = rowInstant(row);
        return at ? std::optional<QLXRowTime>(QLXRowTime{qlxrecord::recordDateTime(*at, ownClock), 0})
                  : std::nullopt;
    }
    if (*row < 0 || *row >= t->size())
        return std::nullopt;
    return QLXRowTime{qlxrecord::recordDateTime(t->msecsAt(*row), ownClock), int(t->repeatsBefore(*row))};
}

QStringList QLXHistoryData::getRowValues(const QStringList &keys, std::optional<qint64> row) const
{
    return valueTexts(getRowNumbers(keys, row));
}

QList<std::optional<double>> QLXHistoryData::getRowNumbers(const QStringList &keys,
                                                           std::optional<qint64> row) const
{
    QList<std::optional<double>> out;
    const auto &curves = recordTimeCurves();
    for (const QString &key : keys) {
        const auto it = std::find_if(curves.begin(), curves.end(),
                                     [&](const QLXSlmHistCurveData &c) { return c.name == key; });
        // The curves of a record share their rows.
        if (!row || it == curves.end() || *row < 0 || *row >= it->values.size())
            out.append(std::nullopt);
        else
            out.append(it->values[*row]);
    }
    return out;
}

QList<std::optional<double>> QLXHistoryData::getLastNumbers(const QStringList &keys,
                                                            const QString &timeText) const
{
    QLXRecordTimeParser parser;
    parser.setClock(ownClock);
    return getLastNumbers(keys, parser.parse(timeText));
}

QList<std::optional<double>> QLXHistoryData::getLastNumbers(const QStringList &keys,
                                                            std::optional<qint64> ms) const
{
    QList<std::optional<double>> out;
    if (keys.isEmpty())
        return out;
    const auto &curves = recordTimeCurves();
    // Curves of one record share their axis: look the time up once per axis.
    const void *lastAxis = nullptr;
    qsizetype lastIndex = -1;
    for (const QString &key : keys) {
        const QLXSlmHistCurveData *curve = nullptr;
        for (const auto &c : curves)
            if (c.name == key) {
                curve = &c;
                break;
            }
        if (!ms || !curve || curve->values.isEmpty()) {
            out.append(std::nullopt);
            continue;
        }
        const void *axis = curve->times.storage().get();
        if (axis != lastAxis || !axis) {
            lastAxis = axis;
            lastIndex = curve->times.indexOf(*ms);
        }
        if (lastIndex < 0 || lastIndex >= curve->values.size()) {
            out.append(std::nullopt);
            continue;
        }
        out.append(curve->values[lastIndex]);
    }
    return out;
}

size_t QLXHistoryData::dataBytes() const
{
    size_t bytes = kindBytes();
    const void *axis = nullptr;
    for (const auto &c : recordTimeCurves()) {
        bytes += c.values.memoryBytes();
        // Curves of one record share their axis: counted once.
        if (const auto s = c.times.storage(); s && s.get() != axis) {
            axis = s.get();
            bytes += s->stored.capacity() * sizeof(qint64) + s->gaps.memoryBytes();
        }
    }
    return bytes;
}

namespace {
// The most a load kept per byte of its file, in millionths; files of a few
// MB and more only, where the few buffers any record has do not count.
std::atomic<qint64> g_keptPerByte{0};
constexpr qint64 kLearnFrom = qint64(4) << 20;

void noteKept(size_t dataBytes, qint64 fileBytes)
{
    if (fileBytes < kLearnFrom)
        return;
    const qint64 ppm = qint64(double(dataBytes) / double(fileBytes) * 1e6);
    qint64 was = g_keptPerByte.load();
    while (ppm > was && !g_keptPerByte.compare_exchange_weak(was, ppm)) {
    }
}
} // namespace

qint64 QLXHistoryData::loadBytes(qint64 fileBytes)
{
    // Of the generated day-long records, a 1/1-octave record keeps the most:
    // 0.68 of its file with levels of one decimal.
    const qint64 seen = g_keptPerByte.load();
    const double kept = seen > 0 ? double(seen) / 1e6 : 0.68;
    const qint64 file = std::max<qint64>(fileBytes, 0);
    // Growing buffers take a little more than they keep; the reading takes
    // up to a few MB, no more than the file.
    return qint64(1.25 * kept * double(file)) + std::min(file, qint64(4) << 20);
}

bool QLXHistoryData::checkFile(const QString &path)
{
    struct Checking
    {
        bool &flag;
        explicit Checking(bool &f) : flag(f) { flag = true; }
        ~Checking() { flag = false; }
    } checking(m_checkOnly);
    if (!loadFile(path))
        return false;
    releaseData();
    return true;
}

void QLXHistoryData::releaseData()
{
    releaseKindData();
    m_released = true;
}

bool QLXHistoryData::adoptData(QLXHistoryData &fresh, bool keepWindow)
{
    if (!adoptKindData(fresh))
        return false;
    const bool sameSpan = startTime == fresh.startTime && stopTime == fresh.stopTime &&
                          startMs == fresh.startMs && stopMs == fresh.stopMs &&
                          m_rowCount == fresh.m_rowCount;
    header = std::move(fresh.header);
    info = std::move(fresh.info);
    testStartTime = std::move(fresh.testStartTime);
    testDurationTime = std::move(fresh.testDurationTime);
    testStopTime = std::move(fresh.testStopTime);
    startTime = std::move(fresh.startTime);
    stopTime = std::move(fresh.stopTime);
    startMs = fresh.startMs;
    stopMs = fresh.stopMs;
    ownClock = fresh.ownClock;
    m_rowCount = fresh.m_rowCount;
    appType = fresh.appType;
    sensitivity = std::move(fresh.sensitivity);
    deviceName = std::move(fresh.deviceName);
    calDate = std::move(fresh.calDate);
    sn = std::move(fresh.sn);
    clockJumps = std::move(fresh.clockJumps);
    m_noData = fresh.m_noData;
    m_loadReason.clear();
    m_released = false;
    // The window the user chose stays while the file spans the same times.
    if (!sameSpan || !keepWindow)
        applyWindow(fresh.rangeStartMs.value(), fresh.rangeStartRow.value(), fresh.rangeStopMs.value(),
                    fresh.rangeStopRow.value());
    return true;
}

void QLXHistoryData::resetLoadState()
{
    header.clear();
    info.clear();
    testStartTime.clear();
    testDurationTime.clear();
    testStopTime.clear();
    startTime.clear();
    stopTime.clear();
    ownClock.reset();
    startMs.reset();
    stopMs.reset();
    sensitivity.clear();
    deviceName.clear();
    calDate.clear();
    sn = m_givenSn;
    appType = m_givenApp;
    m_rowCount = 0;
    applyWindow(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    clockJumps.clear();
    m_noData = false;
}

bool QLXHistoryData::fail(QLXMessage error)
{
    resetLoadState();
    m_loadReason = std::move(error);
    return false;
}

namespace {
// Rows of about the first row's length fill the file. A row of the header's
// width (the only kind that feeds the curves) takes at least two bytes a
// cell, which bounds what a short first row could make us reserve.
qint64 rowsHint(qint64 fileSize, std::string_view firstRow, const QLXCells &header)
{
    return std::min(fileSize / qint64(firstRow.size() + 1), fileSize / qint64(2 * header.size())) + 1;
}

enum class FastRow { taken, failed, notFast };

// A value row the short way (see QLXRecordParser::fastSlots), for the
// parser or for a piece of the file.
const std::vector<int> &fastSlotsOf(const QLXRecordParser &parser)
{
    return parser.fastSlots;
}
const std::vector<int> &fastSlotsOf(const QLXRecordPiece &piece)
{
    return *piece.fastSlots;
}
// A parse that only checks reads no cell that cannot fail the row.
bool readsValues(const QLXRecordParser &parser)
{
    return !parser.checkOnly || parser.fastStrict;
}
bool readsValues(const QLXRecordPiece &)
{
    return true;
}

template <class Sink>
FastRow readFastRow(Sink &parser, QLXRecordTimeParser &times, std::string_view line, qint64 lineNo,
                    QLXMessage *error)
{
    const std::vector<int> &slots = fastSlotsOf(parser);
    double *values = parser.fastValues.data();
    const size_t width = slots.size();
    if (width < 3)
        return FastRow::notFast; // a line of two cells is an info line
    const bool strict = parser.fastStrict;
    const bool read = readsValues(parser);
    size_t k = 0;
    bool plain = true;
    std::string_view time;
    qlxrecord::forEachCell(line, [&](std::string_view cell) {
        if (k + 1 < width) {
            if (const int slot = slots[k];
                slot >= 0 && read && !qlxrecord::readLineCell(cell, values + slot)) {
                if (strict)
                    return plain = false;
                values[slot] = 0.0;
            }
        } else if (k + 1 == width) {
            time = cell;
        } else {
            return plain = false;
        }
        ++k;
        return true;
    });
    if (!plain || k != width)
        return FastRow::notFast;
    const auto ms = times.parse(time);
    if (!ms)
        return FastRow::notFast;
    return parser.fastRow(*ms, time, lineNo, error) ? FastRow::taken : FastRow::failed;
}

bool sameCells(const QLXCells &a, const QLXCells &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// A copy of a line's cells that outlives the read buffer.
struct OwnedCells
{
    std::string text;
    QLXCells cells;

    void assign(const QLXCells &from)
    {
        text.clear();
        for (auto c : from)
            text.append(c.data(), c.size());
        cells.clear();
        size_t at = 0;
        for (auto c : from) {
            cells.emplace_back(text.data() + at, c.size());
            at += c.size();
        }
    }
};

// The first pass over a record's lines, in file order: info lines, header,
// marker lines and, as long as the header they stand under is the file's
// last, the value rows too.
struct RecordScan
{
    QLXRecordParser &parser;
    QMap<QString, QString> &info;
    const QLXRecordLines &lines;
    qint64 hintCap = std::numeric_limits<qint64>::max();     // rows to reserve at most
    qint64 hintCellCap = std::numeric_limits<qint64>::max(); // and cells

    QLXCells cells;
    OwnedCells head;
    bool haveHeader = false;
    int headerVersion = 0;
    int rowsVersion = -1;
    bool stale = false;
    bool rowFailed = false;
    QLXMessage rowError;
    qint64 valueRows = 0;
    QLXMessage scanError;
    size_t firstRowBytes = 0;

    // Value rows go straight to the parser, the short way where they can.
    bool rowsFlow() const
    {
        return rowsVersion == headerVersion && !stale && !rowFailed && !parser.fastSlots.empty();
    }

    // False when a marker line fails the load.
    bool line(std::string_view line, qint64 lineNo)
    {
        if (rowsFlow() && line.substr(0, 6) == "Value\t") {
            const FastRow r = readFastRow(parser, parser.times, line, lineNo, &rowError);
            if (r != FastRow::notFast) {
                ++valueRows;
                rowFailed = r == FastRow::failed;
                return true;
            }
        }
        if (parser.skipsLine(line))
            return true;
        qlxrecord::splitCells(line, cells);
        const size_t n = cells.size();
        if (n < 2)
            return true;
        if (n == 2) {
            const QString key = qlxrecord::toQString(cells[0]);
            if (!info.contains(key))
                info.insert(key, qlxrecord::toQString(cells[1]));
            parser.infoLine(cells[0], cells[1]);
            return true;
        }
        const std::string_view first = cells[0];
        if (first == "Value") {
            ++valueRows;
            if (!haveHeader) {
                stale = true;
                return true;
            }
            if (stale || rowFailed)
                return true;
            if (rowsVersion != headerVersion) {
                if (rowsVersion >= 0) {
                    stale = true;
                    return true;
                }
                rowsVersion = headerVersion;
                firstRowBytes = line.size();
                const qint64 hint = std::min({hintCap, hintCellCap / qint64(head.cells.size()),
                                              rowsHint(lines.fileSize(), line, head.cells)});
                if (!parser.beginRows(head.cells, hint, &rowError)) {
                    rowFailed = true;
                    return true;
                }
            }
            if (!parser.row(cells, lineNo, &rowError))
                rowFailed = true;
            return true;
        }
        if (first == "Header") {
            if (!haveHeader || !sameCells(cells, head.cells)) {
                head.assign(cells);
                haveHeader = true;
                ++headerVersion;
            }
            return true;
        }
        return parser.markerLine(cells, &scanError);
    }
};

// The rows after the line being read, read from the file itself.
class FileAhead : public QLXRecordAhead
{
public:
    FileAhead(QString path, const QLXRecordLines &lines) : m_path(std::move(path)), m_lines(lines) {}
    qint64 position() const override { return m_lines.lineStart(); }
    void forEachTimeAfter(const std::function<bool(std::string_view, qint64, bool)> &fn) const override
    {
        QLXRecordLines ahead(m_path);
        ahead.stopAtBadLines(QLXRecordLines::kMaxLine);
        ahead.setChunk(size_t(256) << 10);
        ahead.forEachIn(m_lines.nextLineStart(), -1, 1, [&](std::string_view line, qint64) {
            // A row's time is the last of its three or more cells (an info
            // line's value may be a time too).
            int cells = 0;
            std::string_view marker;
            qlxrecord::forEachCell(line, [&](std::string_view cell) {
                if (cells == 0)
                    marker = cell;
                return ++cells < 3;
            });
            if (cells < 3)
                return true;
            const size_t end = line.find_last_not_of('\t');
            const size_t tab = line.rfind('\t', end);
            return fn(line.substr(tab + 1, end - tab), ahead.lineStart(), marker != "Value");
        });
    }

private:
    QString m_path;
    const QLXRecordLines &m_lines;
};

// Until the load ends, the record's times may look at the rows ahead.
struct AheadScope
{
    QLXRecordTimeParser &times;
    ~AheadScope() { times.setAhead(nullptr); }
};

// One stretch of the file read into a piece on a thread of its own.
struct PieceRead
{
    qint64 from = 0;
    qint64 to = -1; // -1: to the end of the file
    std::unique_ptr<QLXRecordPiece> piece;
    bool valid = false;   // read without a failure; else its lines are read again in order
    qint64 lines = 0;     // lines it took
    qint64 valueRows = 0; // value rows among them
    qint64 stoppedAt = 0; // where it stopped: `to`, or a line it left
    bool joined = false;
};

void readPiece(const QString &path, PieceRead &run)
{
    QLXRecordLines lines(path);
    // A piece takes no long lines (the spectra of an FFT record, a broken
    // file): the record reads on from there itself and bounds them.
    lines.stopAtBadLines(size_t(1) << 20);
    lines.setChunk(size_t(64) << 10); // one for each thread that reads a piece
    QLXRecordPiece &piece = *run.piece;
    QLXCells cells;
    QLXMessage error;
    qint64 taken = 0;
    const bool ok = lines.forEachIn(run.from, run.to, 1, [&](std::string_view line, qint64 lineNo) {
        if (line.substr(0, 6) == "Value\t") {
            const FastRow r = readFastRow(piece, piece.times, line, lineNo, &error);
            if (r == FastRow::failed)
                return false;
            if (r == FastRow::taken) {
                ++run.valueRows;
                taken = lineNo;
                return true;
            }
        }
        if (!piece.skipsLine(line)) {
            qlxrecord::splitCells(line, cells);
            const size_t n = cells.size();
            // Info, header and value lines change what the record reads: it reads them itself.
            if (n == 2 ||
                (n > 2 && (cells[0] == "Value" || cells[0] == "Header" || !piece.markerLine(cells))))
                return false;
        }
        taken = lineNo;
        return true;
    });
    run.valid = ok;
    run.lines = taken;
    run.stoppedAt = lines.stoppedAt();
}

// Where the pieces of [from, size) start: at line starts near even steps.
std::vector<qint64> pieceStarts(const QString &path, qint64 from, qint64 size, int pieces)
{
    std::vector<qint64> starts{from};
    QFile file(path);
    if (pieces < 2 || !file.open(QIODevice::ReadOnly))
        return starts;
    std::vector<char> window(64 << 10);
    for (int k = 1; k < pieces; ++k) {
        qint64 at = from + (size - from) / pieces * k - 1;
        if (at <= starts.back() || !file.seek(at))
            continue;
        // The next line start within a megabyte; none there, no piece starts here.
        for (qint64 looked = 0; looked < (qint64(1) << 20);) {
            const qint64 n = file.read(window.data(), qint64(window.size()));
            if (n <= 0)
                break;
            const void *nl = std::memchr(window.data(), '\n', size_t(n));
            if (nl) {
                const qint64 start = at + (static_cast<const char *>(nl) - window.data()) + 1;
                if (start < size)
                    starts.push_back(start);
                break;
            }
            at += n;
            looked += n;
        }
    }
    return starts;
}
} // namespace

qint64 QLXRecordSplit::bytesOfPiece(qint64 rowBytes, qint64 rowValues) const
{
    qint64 bytes = std::max<qint64>(pieceBytes, 1);
    if (!toIdleCores || rowBytes <= 0)
        return bytes;
    // A piece of many rows hands its columns over whole; one of few copies
    // every value at the join, on the thread that waits for them all. That
    // pays where a row's text is long for its values (a copied value costs
    // about what parsing four of its bytes does); otherwise a piece takes
    // rows enough to be handed over whole.
    const qint64 wholeRows = QLXTimeCurveBuilder::kColumnPieceRows;
    if (bytes / rowBytes < wholeRows && rowBytes < 4 * 2 * std::max<qint64>(rowValues, 1))
        bytes = wholeRows * rowBytes;
    return bytes;
}

int QLXRecordSplit::piecesFor(qint64 fileBytes, int idleCores, qint64 rowBytes, qint64 rowValues) const
{
    if (fileBytes < minFileBytes || maxPieces < 2)
        return 1;
    const qint64 cap = toIdleCores ? std::clamp(idleCores, 1, maxPieces) : maxPieces;
    const int pieces = int(std::clamp<qint64>(fileBytes / bytesOfPiece(rowBytes, rowValues), 1, cap));
    return pieces >= minPieces ? pieces : 1;
}

QLXRecordSplit &QLXHistoryData::defaultSplit()
{
    static QLXRecordSplit s = QLXRecordSplit::wherePays();
    return s;
}

QLXHistoryData::LoadOutcome QLXHistoryData::loadRecord(const QString &filePath, QLXRecordParser &parser)
{
    resetLoadState();
    m_loadReason.clear();
    m_released = false;
    if (m_checkOnly)
        parser.setCheckOnly();
    auto failed = [&](QLXMessage error) {
        fail(std::move(error));
        return LoadOutcome::failed;
    };

    // One pass reads the lines and, as long as the header they stand under
    // is the file's last, the value rows too. A header that changes after
    // rows were taken (or rows before any header) costs a second pass. In a
    // big file, once the rows flow, the rest is read in pieces on several
    // threads and joined in order: the record is the same as read in one go.
    QLXRecordLines lines(filePath);
    const FileAhead ahead(filePath, lines);
    parser.times.setAhead(&ahead);
    const AheadScope aheadScope{parser.times};
    RecordScan scan{parser, info, lines};
    const QLXRecordSplit opts = split;
    bool inPieces = false;
    int pieces = 1;
    qint64 handover = -1; // where the pieces start
    qint64 lineNo = 0;
    bool read = lines.forEach([&](std::string_view line, qint64 n) {
        if (n == 1) {
            // Whether pieces may come is decided before the first row: the
            // room the rows reserve depends on it. How many, once the rows
            // tell what a piece of them saves and the cores have been looked at.
            inPieces = !m_checkOnly && opts.piecesFor(lines.fileSize(), opts.maxPieces) > 1;
            if (inPieces) { // the pieces' rows are reserved when they are joined
                scan.hintCap = 4096;
                scan.hintCellCap = qint64(1) << 18;
                if (opts.toIdleCores)
                    QLXRecordLoader::startLookAtCores();
            }
        }
        lineNo = n;
        if (!scan.line(line, n))
            return false;
        // The rows read here while the look lasts are read in order anyway.
        if (inPieces && scan.rowsFlow() && scan.valueRows > 0 &&
            (!opts.toIdleCores || QLXRecordLoader::lookAtCoresReady())) {
            const qint64 size = lines.fileSize();
            const qint64 rowBytes = qint64(scan.firstRowBytes) + 1;
            const qint64 values = qint64(parser.fastValues.size());
            pieces = opts.piecesFor(size, opts.toIdleCores ? QLXRecordLoader::idleCores() : opts.maxPieces,
                                    rowBytes, values);
            inPieces = pieces > 1;
            if (!inPieces) {
                // In one go after all: the rows get the room that the hint,
                // kept small for the pieces, did not give them.
                const qint64 cells = std::max<qint64>(1, qint64(scan.head.cells.size()));
                parser.reserveInOneGo(std::min(size / rowBytes, size / (2 * cells)) + 1);
                return true;
            }
            handover = lines.nextLineStart();
            return false;
        }
        return true;
    });
    if (read && handover >= 0 && handover < lines.fileSize()) {
        const qint64 size = lines.fileSize();
        const int count =
            int(std::clamp<qint64>((size - handover) / opts.bytesOfPiece(qint64(scan.firstRowBytes) + 1,
                                                                         qint64(parser.fastValues.size())),
                                   1, pieces));
        const std::vector<qint64> starts = pieceStarts(filePath, handover, size, count);
        std::vector<PieceRead> runs(starts.size());
        const qint64 rowBytes = qint64(scan.firstRowBytes) + 1;
        for (size_t k = 0; k < runs.size(); ++k) {
            runs[k].from = starts[k];
            runs[k].to = k + 1 < starts.size() ? starts[k + 1] : -1;
        }
        for (PieceRead &r : runs) {
            r.piece = parser.makePiece(((r.to < 0 ? size : r.to) - r.from) / rowBytes + 1);
            if (!r.piece)
                break; // the kind cannot take pieces: all is read here
        }
        QLXPageCache::Load pages(
            int(std::count_if(runs.begin(), runs.end(), [](const PieceRead &r) { return bool(r.piece); })));
        // Joins piece `k` after the rows so far; false, with nothing changed,
        // when its lines are to be read here instead.
        const auto joinRead = [&](size_t k) {
            PieceRead &r = runs[k];
            // A piece that met a repeated time read it without the rows
            // before: its lines are read here, where they are known.
            if (!r.valid || !r.piece || !scan.rowsFlow() || !r.piece->times.agreesAfter(parser.times))
                return false;
            // Room for the rows to come, as many a byte as in the pieces so far.
            qint64 rows = 0, bytes = 0;
            for (size_t j = 0; j <= k; ++j)
                if (runs[j].valid) {
                    rows += runs[j].valueRows;
                    bytes += runs[j].stoppedAt - runs[j].from;
                }
            if (bytes > 0)
                parser.reserveRows(qint64(double(rows) / double(bytes) * double(size - r.from)) + 1);
            if (!parser.joinPiece(*r.piece, lineNo))
                return false;
            parser.times.continueFrom(r.piece->times);
            scan.valueRows += r.valueRows;
            lineNo += r.lines;
            r.joined = true;
            r.piece.reset();
            return true;
        };
        size_t readHereFrom = 0; // the first piece whose lines may still be read here
        if (!runs.empty() && runs.front().piece) {
            // Each piece is joined as soon as those before it are, while the
            // rest still read, so what it holds goes early. The first that
            // leaves lines to read here ends that: the record's state then
            // changes in ways the pieces still reading must not see.
            readHereFrom = runs.size();
            QLXRecordLoader::runPieces(
                int(runs.size()),
                [&](int k) {
                    try {
                        if (runs[size_t(k)].piece) {
                            const QLXPageCache::Piece onPiece(pages);
                            // The row's values only while the piece reads: a wide row has many.
                            parser.preparePiece(*runs[size_t(k)].piece);
                            runs[size_t(k)].piece->reserve(runs[size_t(k)].piece->rowsHint);
                            readPiece(filePath, runs[size_t(k)]);
                            runs[size_t(k)].piece->readDone();
                            runs[size_t(k)].piece->fastValues = QLXPageVector<double>();
                        }
                    } catch (...) {
                        runs[size_t(k)].valid = false; // read here instead
                    }
                },
                [&](int k) {
                    const PieceRead &r = runs[size_t(k)];
                    if (joinRead(size_t(k)) && r.to >= 0 && r.stoppedAt >= r.to)
                        return true;
                    readHereFrom = size_t(k);
                    return false;
                });
        }
        for (size_t k = readHereFrom; k < runs.size(); ++k) {
            PieceRead &r = runs[k];
            const qint64 pos = r.joined || joinRead(k) ? r.stoppedAt : r.from;
            r.piece.reset();
            if (r.to >= 0 && pos >= r.to)
                continue;
            bool stop = false;
            read = lines.forEachIn(pos, r.to, lineNo + 1, [&](std::string_view line, qint64 n) {
                lineNo = n;
                return !(stop = !scan.line(line, n));
            });
            if (!read || stop)
                break;
        }
    }
    QLXMessage &scanError = scan.scanError;
    QLXMessage &rowError = scan.rowError;
    bool &rowFailed = scan.rowFailed;
    const bool stale = scan.stale;
    const bool haveHeader = scan.haveHeader;
    const int headerVersion = scan.headerVersion;
    const int rowsVersion = scan.rowsVersion;
    const qint64 valueRows = scan.valueRows;
    OwnedCells &head = scan.head;
    QLXCells &cells = scan.cells;
    if (!read)
        return failed(lines.error());
    if (!scanError.isEmpty())
        return failed(scanError);
    if (!parser.afterScan(&scanError))
        return failed(scanError);

    if (haveHeader)
        for (auto c : head.cells)
            header.append(qlxrecord::toQString(c));

    auto infoText = [&](const char *key) { return info.value(QLatin1String(key)); };
    for (const char *key : {"TestStartTime", "TestStopTime", "TestDurationTime"})
        if (!info.contains(QLatin1String(key)))
            return failed({QStringLiteral("记录没有 %1 行"), {QLatin1String(key)}});
    testStartTime = infoText("TestStartTime");
    testStopTime = infoText("TestStopTime");
    testDurationTime = infoText("TestDurationTime");

    // Header cells always include "Header" itself, so a header is never empty.
    if (haveHeader && valueRows > 0) {
        if (stale || rowsVersion != headerVersion) {
            parser.resetRows();
            parser.fastSlots.clear();
            parser.times = QLXRecordTimeParser();
            parser.times.setAhead(&ahead);
            rowFailed = false;
            bool begun = false;
            const bool again = lines.forEach([&](std::string_view line, qint64 lineNo) {
                if (begun && !parser.fastSlots.empty() && line.substr(0, 6) == "Value\t") {
                    const FastRow r = readFastRow(parser, parser.times, line, lineNo, &rowError);
                    if (r != FastRow::notFast)
                        return !(rowFailed = r == FastRow::failed);
                }
                qlxrecord::splitCells(line, cells);
                if (cells.size() < 3 || cells[0] != "Value")
                    return true;
                if (!begun) {
                    begun = true;
                    const qint64 hint = rowsHint(lines.fileSize(), line, head.cells);
                    if (!parser.beginRows(head.cells, hint, &rowError))
                        return !(rowFailed = true);
                }
                if (!parser.row(cells, lineNo, &rowError))
                    return !(rowFailed = true);
                return true;
            });
            if (!again)
                return failed(lines.error());
        }
        if (rowFailed)
            return failed(rowError);
        QLXMessage error;
        if (!parser.finishRows(&error))
            return failed(error);
        clockJumps = std::move(parser.clockJumps);
        ownClock = parser.times.ownClock();
    }

    if (info.contains(QStringLiteral("DeviceName")))
        deviceName = infoText("DeviceName");
    if (info.contains(QStringLiteral("SN")))
        sn = infoText("SN");
    if (info.contains(QStringLiteral("Sensity"))) {
        const QString text = infoText("Sensity");
        const auto v = QLXFunctions::parseNumber(text);
        if (!v)
            return failed({QStringLiteral("Sensity 不是数字：\"%1\""), {text}});
        sensitivity = QLXFunctions::formatFixed1(*v);
    }
    if (info.contains(QStringLiteral("CalDate")))
        calDate = infoText("CalDate");

    if (testStartTime.isEmpty() || testStopTime.isEmpty() || name.isEmpty() || sn.isEmpty() ||
        sensitivity.isEmpty()) {
        QStringList missing;
        if (testStartTime.isEmpty())
            missing << QStringLiteral("TestStartTime");
        if (testStopTime.isEmpty())
            missing << QStringLiteral("TestStopTime");
        if (name.isEmpty())
            missing << QStringLiteral("name");
        if (sn.isEmpty())
            missing << QStringLiteral("SN");
        if (sensitivity.isEmpty())
            missing << QStringLiteral("Sensity");
        fail({QStringLiteral("记录没有 %1"), {missing.join(QStringLiteral(", "))}});
        return LoadOutcome::rejected;
    }

    const auto &curves = recordTimeCurves();
    m_rowCount = 0;
    if (m_checkOnly && !curves.empty() && parser.checkedSpan) {
        // The curves have no points to tell.
        startMs = parser.checkedSpan->first;
        stopMs = parser.checkedSpan->second;
        m_rowCount = parser.checkedSpan->points;
        startTime = parser.firstRowTime;
        stopTime = parser.lastRowTime;
    } else if (!curves.empty() && !curves.front().times.isEmpty()) {
        const QLXTimeAxis &t = curves.front().times;
        startMs = t.msecsAt(0);
        stopMs = t.msecsAt(t.size() - 1);
        m_rowCount = t.size();
        startTime =
            parser.firstRowTime.isEmpty() ? qlxrecord::formatTime(*startMs, ownClock) : parser.firstRowTime;
        stopTime =
            parser.lastRowTime.isEmpty() ? qlxrecord::formatTime(*stopMs, ownClock) : parser.lastRowTime;
    } else {
        startTime = testStartTime;
        stopTime = testStopTime;
        const auto a = parseTime(startTime);
        const auto b = parseTime(stopTime);
        startMs = a ? std::optional<qint64>(a->toMSecsSinceEpoch()) : std::nullopt;
        stopMs = b ? std::optional<qint64>(b->toMSecsSinceEpoch()) : std::nullopt;
    }
    // The whole record: from its first row to its last, in file order.
    if (m_rowCount > 0)
        applyWindow(startMs, 0, stopMs, m_rowCount - 1);
    else
        applyWindow(startMs, rowOf(startMs), stopMs, rowOf(stopMs));
    m_noData = curves.empty() && !holdsKindData();
    if (!clockJumps.empty()) {
        const QLXClockJump &j = clockJumps.front();
        qlxlog::warning(
            QStringLiteral("record %1: %2 clock jump(s) kept without their empty seconds, the first at "
                           "line %3 from %4 to %5")
                .arg(filePath)
                .arg(clockJumps.size())
                .arg(j.line)
                .arg(qlxrecord::formatTime(j.fromMs, ownClock), qlxrecord::formatTime(j.toMs, ownClock)));
    }
    if (!m_checkOnly)
        noteKept(dataBytes(), lines.fileSize());
    return LoadOutcome::loaded;
}
