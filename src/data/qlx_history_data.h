#pragma once
// A history record: one record file of a measuring app parsed into its info
// lines, header, level-time curves and (by kind) spectra or distributions,
// with the time window that the history views move. Abstract: one kind per
// app family parses its own files.

#include "cfg/qlx_json_utils.h"
#include "data/qlx_app_type.h"
#include "data/qlx_base_data.h"
#include "data/qlx_hist_curve_data.h"
#include "data/qlx_record_reader.h"
#include "data/qlx_slm_hist_curve_data.h"
#include "platform/observable.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QLXHistoryCfg;
class QLXRecordParser;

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
    QLXAppType appType;
    QString sensitivity; // "Sensity" with one decimal
    QString deviceName;
    QString calDate;
    Observable<QString> rangeStartText;
    Observable<QString> rangeStopText;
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
    // Why the last loadFile gave false; empty after a success.
    const QString &loadError() const { return m_loadError; }

    // The record's level-time curves (the first is the record's first).
    virtual const std::vector<QLXSlmHistCurveData> &recordTimeCurves() const = 0;

    // One text per key: the value of the key's curve at exactly that time,
    // with one decimal ("NaN" for a gap); "" when the key, the time or the
    // point is missing. A time that does not parse matches nothing.
    QStringList getLastValues(const QStringList &keys, const QString &timeText) const;
    // The same values as numbers (NaN for a gap); nothing where the text is "".
    QList<std::optional<double>> getLastNumbers(const QStringList &keys, const QString &timeText) const;

    // The name a meter gave a downloaded record; empty for a record file.
    // Its cache file name is escaped, so it is the one to show.
    QString meterRecordName;
    // The meter's record name, else the file name without folder and extension.
    QString shortName() const;

    // A record time "yyyy-MM-dd HH:mm:ss" as local time; nothing when the
    // text does not follow the pattern.
    static std::optional<QDateTime> parseTime(const QString &text);

protected:
    enum class LoadOutcome { loaded, failed, rejected };
    // The common load: read and classify the lines, feed the kind's parser,
    // then the info lines, the success rule and the window. `rejected` is a
    // file that parsed but misses a value the success rule needs.
    LoadOutcome loadRecord(const QString &path, QLXRecordParser &parser);
    // Clears what a load fills, the kind's own fields included.
    virtual void resetLoadState();

private:
    bool fail(QString error);

    QString m_givenSn;
    QLXAppType m_givenApp;
    QString m_loadError;
};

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
    virtual bool markerLine(const QLXCells &cells, QString *error)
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
    virtual bool afterScan(QString *error)
    {
        Q_UNUSED(error);
        return true;
    }
    // Value rows under one header: begin, then every row in file order.
    // False (with error) fails the load when that header is the file's last.
    // `rowsHint` is a rough upper estimate of the number of rows.
    virtual bool beginRows(const QLXCells &header, qint64 rowsHint, QString *error) = 0;
    virtual bool row(const QLXCells &cells, qint64 lineNo, QString *error) = 0;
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
    virtual bool fastRow(qint64 msecs, std::string_view timeText, qint64 lineNo, QString *error)
    {
        Q_UNUSED(msecs);
        Q_UNUSED(timeText);
        Q_UNUSED(lineNo);
        Q_UNUSED(error);
        return true;
    }
    // After all rows (only when the file has a header and value rows): hand
    // the curves to the record, and set the two texts below.
    virtual bool finishRows(QString *error) = 0;

    // The time cells of the first and last row of the record's first time
    // curve, as the file wrote them: the record's start and stop are shown
    // in the file's own words (a time the local zone skips included).
    QString firstRowTime;
    QString lastRowTime;
};
