#pragma once
// A history record: one record file of a measuring app parsed into its info
// lines, header, level-time curves and (by kind) spectra or distributions,
// with the time window that the history views move. Abstract: one kind per
// app family parses its own files.

#include "cfg/qlx_json_utils.h"
#include "data/qlx_base_data.h"
#include "data/qlx_hist_curve_data.h"
#include "data/qlx_record_reader.h"
#include "data/qlx_slm_hist_curve_data.h"
#include "platform/observable.h"
#include "utils/qlx_app_type.h"
#include "utils/qlx_message.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLXHistoryCfg;
class QLXRecordParser;

// When a record file is read in pieces on several threads at once: files of
// at least `minFileBytes`, in pieces of about `pieceBytes` (at most
// `maxPieces`). The record is the same as read in one go.
struct QLXRecordSplit
{
    qint64 minFileBytes = qint64(4) << 20;
    qint64 pieceBytes = qint64(2) << 20;
    int maxPieces = 32;
    // At most one piece per core idle when the load starts
    // (QLXRecordLoader::idleCores): a piece that waits for a core makes
    // the load slower than one thread.
    bool toIdleCores = false;
    // Fewer pieces than this: in one go.
    int minPieces = 2;
    // Never in pieces.
    static QLXRecordSplit never() { return {std::numeric_limits<qint64>::max(), 0, 1}; }
    // Only where the pieces pay, as records are read by default: below
    // these sizes the threads, the buffers each piece fills and the join
    // that copies them cost more than they save, and so they do in two
    // pieces, which take half as much CPU again as one thread.
    // Pieces of rows joined whole cost little more than their parse, so a
    // record of a day pays from a few megabytes a piece; of rows too few for
    // that, they pay only where a row's text is long for its values
    // (bytesOfPiece).
    static QLXRecordSplit wherePays() { return {qint64(12) << 20, qint64(3) << 20, 32, true, 3}; }
    // The pieces of a file of `fileBytes` with `idleCores` idle, whose value
    // rows take about `rowBytes` for `rowValues` values (0: not known yet); 1: in one go.
    int piecesFor(qint64 fileBytes, int idleCores, qint64 rowBytes = 0, qint64 rowValues = 0) const;
    // The bytes of a piece of such rows.
    qint64 bytesOfPiece(qint64 rowBytes, qint64 rowValues) const;
};

class QLXHistoryData : public QLXBaseData
{
public:
    QLXHistoryData(QString name, QString sn, QString path, QLXAppType app);
    ~QLXHistoryData() override;

    QString path;
    QStringList header;
    QMap<QString, QString> info; // every info line; the first of each key counts
    QString testStartTime;
    QString testDurationTime;
    QString testStopTime;
    QString startTime; // first time of the record, "yyyy-MM-dd HH:mm:ss"
    QString stopTime;  // last time of the record
    // The same two as instants (epoch ms): where a text repeats in the autumn
    // night, these say which pass. Nothing for a text that is no time.
    std::optional<qint64> startMs;
    std::optional<qint64> stopMs;
    // The meter's own clock (wall-clock ms minus epoch ms) of a record whose
    // rows ignore the zone's change of summer time: its times are read and
    // shown on that clock. None: the record follows the zone.
    std::optional<qint64> ownClock;
    QLXAppType appType;
    QString sensitivity; // "Sensity" with one decimal
    QString deviceName;
    QString calDate;
    // The selected time window. Its ends are rows: positions in the
    // record's level-time curves, whose points stand in file order, one a
    // second as the curves count them (a pause's seconds included). Times
    // need not rise (a clock set back writes an hour twice), so every chart,
    // table and report finds an end by its row, never by its time. The
    // instants and texts are the rows' own ("yyyy-MM-dd HH:mm:ss", the
    // record's own texts at its ends), for showing them. A row may lie
    // before or after the curves (an end given as such an instant); it then
    // holds no point, and its time counts a second a row from the curves'
    // nearer end. Both setters set all six; the rows change last.
    Observable<QString> rangeStartText;
    Observable<QString> rangeStopText;
    Observable<std::optional<qint64>> rangeStartMs;
    Observable<std::optional<qint64>> rangeStopMs;
    Observable<std::optional<qint64>> rangeStartRow;
    Observable<std::optional<qint64>> rangeStopRow;
    void setWindowRows(std::optional<qint64> startRow, std::optional<qint64> stopRow);
    // Ends given as instants: an end whose instant stays keeps its row;
    // another goes to the first row holding that instant, or, before the
    // first row or after the last, to the row counted a second a row from
    // there. An instant between that no row holds gives no row.
    void setWindow(std::optional<qint64> start, std::optional<qint64> stop);
    // The positions of the record's level-time curves (also while their data
    // is out of memory); 0 without curves.
    qint64 rowCount() const { return m_rowCount; }
    // The instant of a row (see the window above); nothing for no row.
    std::optional<qint64> rowInstant(std::optional<qint64> row) const;
    // The row of an instant, as setWindow finds it for an end that moved.
    std::optional<qint64> rowOf(std::optional<qint64> msecs) const;
    // Where a row stands among the spectra and distributions, which carry
    // times, not rows (QLXRowTime). Nothing for a row outside the curves.
    std::optional<QLXRowTime> rowTime(std::optional<qint64> row) const;
    Observable<double> rangeStart{0.0};
    Observable<double> rangeEnd{1.0};
    std::shared_ptr<QLXHistoryCfg> historyCfg; // the record's own chart list, of its kind

    // The chart list as stored with a local record file: {"list": [...]}.
    QString toString() const;
    ojson toJson() const;
    // Replaces the chart list from its stored text; throws when the text is
    // not a JSON object of that shape.
    void load(const QString &text);

    // Parses the record file at `path` into this record. Starts from a clean
    // record and leaves it clean when it fails, so a retry on the same
    // object never doubles or mixes data.
    virtual bool loadFile(const QString &path) = 0;
    // Reads the file as loadFile does and gives the same answer, but keeps
    // none of its values, at a fraction of the cost: the record is then as
    // one whose data left memory (info lines, times, no data), to be parsed
    // whole when it is opened.
    bool checkFile(const QString &path);
    // What loading a record file of `fileBytes` takes at its peak, told
    // before its kind is known: the most that the loads of this run kept per
    // byte of a big file (before any, the most that a meter's day-long
    // record of any kind keeps), and the load's own buffers. Any thread.
    static qint64 loadBytes(qint64 fileBytes);
    // The file loaded with its info lines but holds no values: no value
    // row, nor the spectra or distributions of its kind. Kept while the
    // parsed data is out of memory.
    bool holdsNoData() const { return m_noData; }
    // Why the last loadFile gave false, to be shown (in the UI language);
    // empty after a success.
    const QLXMessage &loadReason() const { return m_loadReason; }
    // The same in English, for the log.
    QString loadError() const { return m_loadReason.english(); }

    // The record's level-time curves (the first is the record's first).
    virtual const std::vector<QLXSlmHistCurveData> &recordTimeCurves() const = 0;

    // The memory the parsed data takes: curves, spectra, distributions.
    size_t dataBytes() const;
    // Drops the parsed data to save memory (QLXRecordMemory); the chart list,
    // info lines and times stay. Parsed again, the record takes the new data
    // through adoptData.
    void releaseData();
    bool isReleased() const { return m_released; }
    // Takes the load of `fresh`, a record of the same file parsed anew, and
    // keeps its own chart list, and its window unless `keepWindow` is false
    // (the window of `fresh` then); false when `fresh` is of another kind.
    bool adoptData(QLXHistoryData &fresh, bool keepWindow = true);

    // One text per key: the value of the key's curve at exactly that time,
    // with one decimal ("NaN" for a gap); "" when the key, the time or the
    // point is missing. A time that does not parse matches nothing.
    QStringList getLastValues(const QStringList &keys, const QString &timeText) const;
    // The same values as numbers (NaN for a gap); nothing where the text is "".
    QList<std::optional<double>> getLastNumbers(const QStringList &keys, const QString &timeText) const;
    // The same at an instant: a local time the autumn change repeats is
    // one text for two instants, and a record that runs through the night
    // holds a point at each.
    QStringList getLastValues(const QStringList &keys, const QDateTime &time) const;
    QStringList getLastValues(const QStringList &keys, std::optional<qint64> msecs) const;
    QList<std::optional<double>> getLastNumbers(const QStringList &keys, std::optional<qint64> msecs) const;
    // The same at a row of the curves (a window end): the point the row
    // stands on, whatever other row holds the same time.
    QStringList getRowValues(const QStringList &keys, std::optional<qint64> row) const;
    QList<std::optional<double>> getRowNumbers(const QStringList &keys, std::optional<qint64> row) const;

    // Rows dated more than the longest pause after the row before them, kept
    // without the empty seconds between (see QLXTimeCurveBuilder).
    std::vector<QLXClockJump> clockJumps;
    // The user was told of the clock jumps (once per record).
    bool clockJumpsTold = false;

    // How loadFile reads big files; new records take defaultSplit()
    // (wherePays() unless changed).
    QLXRecordSplit split = defaultSplit();
    static QLXRecordSplit &defaultSplit();

    // The name a meter gave a downloaded record; empty for a record file.
    // Its cache file name is escaped, so it is the one to show.
    QString meterRecordName;
    // The meter's record name, else the file name without folder and extension.
    QString shortName() const;

    // A record time "yyyy-MM-dd HH:mm:ss" as local time (a time the autumn
    // change repeats: its first pass); nothing when the text does not follow
    // the pattern.
    static std::optional<QDateTime> parseTime(const QString &text);

protected:
    enum class LoadOutcome { loaded, failed, rejected };
    // The common load: read and classify the lines, feed the kind's parser,
    // then the info lines, the success rule and the window. `rejected` is a
    // file that parsed but misses a value the success rule needs.
    LoadOutcome loadRecord(const QString &path, QLXRecordParser &parser);
    // Clears what a load fills, the kind's own fields included.
    virtual void resetLoadState();
    // The kind's parsed data: its memory besides the time curves, dropping
    // it, and taking that of a record of the same kind (false for another).
    virtual size_t kindBytes() const { return 0; }
    // The kind's spectra or distributions hold any entry (right after a load).
    virtual bool holdsKindData() const { return false; }
    virtual void releaseKindData() = 0;
    virtual bool adoptKindData(QLXHistoryData &fresh) = 0;

private:
    bool fail(QLXMessage error);
    void applyWindow(std::optional<qint64> startMs, std::optional<qint64> startRow,
                     std::optional<qint64> stopMs, std::optional<qint64> stopRow);
    const QLXTimeAxis *rowTimes() const;

    qint64 m_rowCount = 0;

    QString m_givenSn;
    bool m_noData = false;
    QLXAppType m_givenApp;
    QLXMessage m_loadReason;
    bool m_released = false;
    bool m_checkOnly = false; // the load under way is checkFile's
};

// The value rows of one stretch of a record file, read on another thread
// while the rest is read (QLXRecordParser::makePiece). Its lines are
// numbered from 1. A line it cannot take as the record would stops it there;
// the record reads on from that line itself.
class QLXRecordPiece
{
public:
    virtual ~QLXRecordPiece() = default;
    // As QLXRecordParser's.
    virtual bool skipsLine(std::string_view line) const
    {
        Q_UNUSED(line);
        return false;
    }
    // A line of three or more cells that is neither "Header" nor "Value":
    // true when taken as the parser's markerLine would take it, false to
    // stop here.
    virtual bool markerLine(const QLXCells &cells)
    {
        Q_UNUSED(cells);
        return true;
    }
    // On the piece's thread, before it reads: room for about `rows` rows,
    // taken there so that the room given back at its join serves the next
    // piece that thread reads.
    virtual void reserve(qint64 rows) { Q_UNUSED(rows); }
    qint64 rowsHint = 0;
    // On the piece's thread, once it has read all it takes.
    virtual void readDone() {}
    // The short way of a value row, as QLXRecordParser's: its slots are
    // the parser's (they do not change while pieces read), its values the
    // piece's own.
    const std::vector<int> *fastSlots = nullptr;
    QLXPageVector<double> fastValues;
    bool fastStrict = false;
    virtual bool fastRow(qint64 msecs, std::string_view timeText, qint64 lineNo, QLXMessage *error) = 0;
    // The times of every row it reads, in file order.
    QLXRecordTimeParser times;
};

// A new piece of kind T (with a `curves` builder) for the columns of `curves`.
template <class T, class... Args>
std::unique_ptr<T> newCurvesPiece(const QLXTimeCurveBuilder &curves, qint64 rowsHint, Args &&...args)
{
    auto piece = std::make_unique<T>(std::forward<Args>(args)...);
    piece->curves.beginLike(curves, rowsHint);
    piece->rowsHint = rowsHint;
    return piece;
}

// What a kind adds to the common load. The scan calls these in file order.
class QLXRecordParser
{
public:
    virtual ~QLXRecordParser() = default;
    // An info line (exactly two cells).
    virtual void infoLine(std::string_view key, std::string_view value)
    {
        Q_UNUSED(key);
        Q_UNUSED(value);
    }
    // A line of three or more cells that is neither "Header" nor "Value";
    // false (with error) fails the load.
    virtual bool markerLine(const QLXCells &cells, QLXMessage *error)
    {
        Q_UNUSED(cells);
        Q_UNUSED(error);
        return true;
    }
    // A line that markerLine would pass over, told from its text alone, so
    // the scan need not split it into cells.
    virtual bool skipsLine(std::string_view line) const
    {
        Q_UNUSED(line);
        return false;
    }
    // Checks after the last line; false fails the load.
    virtual bool afterScan(QLXMessage *error)
    {
        Q_UNUSED(error);
        return true;
    }
    // Value rows under one header: begin, then every row in file order.
    // False (with error) fails the load when that header is the file's last.
    // `rowsHint` is a rough upper estimate of the number of rows.
    virtual bool beginRows(const QLXCells &header, qint64 rowsHint, QLXMessage *error) = 0;
    virtual bool row(const QLXCells &cells, qint64 lineNo, QLXMessage *error) = 0;
    // Forget the rows taken so far (they were read under an earlier header).
    virtual void resetRows() = 0;

    // The short way of the common row: a value row of exactly the header's
    // width whose cells are all numbers (but its time) is read straight from
    // its text, for each header column into fastValues[fastSlots[column]]
    // (-1: not read); then fastRow takes it. Set by beginRows; left empty,
    // every row goes through row(). Without `fastStrict` a cell that is not
    // a number reads as 0; with it, such a row goes through row().
    std::vector<int> fastSlots;
    std::vector<double> fastValues;
    bool fastStrict = false;
    // The row read into fastValues, at `msecs`; false (with error) fails the load.
    virtual bool fastRow(qint64 msecs, std::string_view timeText, qint64 lineNo, QLXMessage *error)
    {
        Q_UNUSED(msecs);
        Q_UNUSED(timeText);
        Q_UNUSED(lineNo);
        Q_UNUSED(error);
        return true;
    }
    // After all rows (only when the file has a header and value rows): hand
    // the curves to the record, and set the texts and jumps below.
    virtual bool finishRows(QLXMessage *error) = 0;

    // Reading in pieces. After beginRows, between rows: a piece for rows
    // that follow in the file (about `rowsHint` of them), or null when the
    // kind cannot take pieces now.
    virtual std::unique_ptr<QLXRecordPiece> makePiece(qint64 rowsHint)
    {
        Q_UNUSED(rowsHint);
        return nullptr;
    }
    // Takes the piece's rows after the rows so far, as if read here, its line
    // k being line `lineOffset` + k; false, with nothing changed, when that
    // would not give the same (the lines are then read here).
    virtual bool joinPiece(QLXRecordPiece &piece, qint64 lineOffset)
    {
        Q_UNUSED(piece);
        Q_UNUSED(lineOffset);
        return false;
    }
    // Room for `rows` more rows.
    virtual void reserveRows(qint64 rows) { Q_UNUSED(rows); }
    // Room for about `rowsHint` rows in all, read here: what beginRows would
    // have reserved, had its hint not been kept small for pieces that did
    // not come.
    virtual void reserveInOneGo(qint64 rowsHint) { Q_UNUSED(rowsHint); }
    // The short way's settings for a new piece.
    void preparePiece(QLXRecordPiece &piece) const
    {
        piece.fastSlots = &fastSlots;
        piece.fastValues.assign(fastValues.size(), 0.0);
        piece.fastStrict = fastStrict;
    }

    // Before the scan: the rows are checked as they would be read, but their
    // values are not kept (QLXHistoryData::checkFile). Cells that cannot
    // fail a row are then not even read.
    virtual void setCheckOnly() { checkOnly = true; }
    bool checkOnly = false;

    // The time cells of the first and last row of the record's first time
    // curve, as the file wrote them: the record's start and stop are shown
    // in the file's own words (a time the local zone skips included).
    QString firstRowTime;
    QString lastRowTime;
    // A check keeps no points: the instants of those two rows instead.
    std::optional<QLXCheckedSpan> checkedSpan;
    std::vector<QLXClockJump> clockJumps;
    // The times of every row read here (value rows, marker lines), in file
    // order: a repeated local time is read from the rows around it.
    QLXRecordTimeParser times;
};

// A piece whose value rows feed level-time curves only.
class QLXCurvesRecordPiece : public QLXRecordPiece
{
public:
    bool fastRow(qint64 msecs, std::string_view timeText, qint64 lineNo, QLXMessage *error) override
    {
        return curves.addValues(fastValues.data(), msecs, timeText, lineNo, error);
    }
    // A guess short by a little would move every column once more.
    void reserve(qint64 rows) override { curves.reserve(rows + rows / 16); }
    void readDone() override { curves.pieceDone(); }
    QLXTimeCurveBuilder curves;
};

// A kind's parser whose value rows feed level-time curves: one per column
// from a first one to the column before the time.
class QLXCurvesRecordParser : public QLXRecordParser
{
public:
    bool fastRow(qint64 msecs, std::string_view timeText, qint64 lineNo, QLXMessage *error) override
    {
        return m_curves.addValues(fastValues.data(), msecs, timeText, lineNo, error);
    }
    void resetRows() override { m_curves.reset(); }
    void reserveRows(qint64 rows) override { m_curves.reservePieces(rows); }
    void reserveInOneGo(qint64 rowsHint) override { m_curves.reserve(rowsHint); }
    void setCheckOnly() override
    {
        QLXRecordParser::setCheckOnly();
        m_curves.setCheckOnly();
    }

protected:
    // Curves of the columns from `first` on, each read the short way.
    void beginCurves(const QLXCells &header, size_t first, bool strict)
    {
        m_width = header.size();
        m_curves.begin(header, first, strict);
        fastSlots.assign(m_width, -1);
        for (size_t j = first; j + 1 < m_width; ++j)
            fastSlots[j] = int(j - first);
        fastValues.resize(m_curves.columnCount());
    }
    // The time of a value row, in its cell under the header's time column; a
    // row shorter than the header fails.
    std::optional<qint64> headerRowTime(const QLXCells &cells, qint64 lineNo, QLXMessage *error)
    {
        if (cells.size() < m_width) {
            *error = {QStringLiteral("第 %1 行：数值行有 %2 个单元格，表头有 %3 个"),
                      {QString::number(lineNo), QString::number(cells.size()), QString::number(m_width)}};
            return std::nullopt;
        }
        return qlxrecord::parseRowTime(times, cells[m_width - 1], lineNo, error);
    }
    // A row of the header's width feeds the curves; another is read for its time only.
    bool addCurvesRow(const QLXCells &cells, qint64 msecs, std::string_view timeCell, qint64 lineNo,
                      QLXMessage *error)
    {
        return cells.size() != m_width || m_curves.addRow(cells, msecs, timeCell, lineNo, error);
    }
    // Hands the curves over, with the first and last row times and the clock jumps.
    std::vector<QLXSlmHistCurveData> takeCurves()
    {
        clockJumps = m_curves.jumps();
        checkedSpan = m_curves.checkedSpan();
        return m_curves.take(&firstRowTime, &lastRowTime);
    }

    QLXTimeCurveBuilder m_curves;
    size_t m_width = 0;
};
