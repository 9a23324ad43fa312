#include "data/qlx_history_data.h"

#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"

#include <stdexcept>

#include "utils/qlx_functions.h"

#include <QFileInfo>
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

QStringList QLXHistoryData::getLastValues(const QStringList &keys, const QString &timeText) const
{
    QStringList out;
    for (const std::optional<double> &v : getLastNumbers(keys, timeText))
        out.append(v ? QLXFunctions::formatFixed1(*v) : QString());
    return out;
}

QList<std::optional<double>> QLXHistoryData::getLastNumbers(const QStringList &keys,
                                                            const QString &timeText) const
{
    QList<std::optional<double>> out;
    if (keys.isEmpty())
        return out;
    QLXRecordTimeParser parser;
    const std::optional<qint64> ms = parser.parse(timeText);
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

void QLXHistoryData::resetLoadState()
{
    header.clear();
    info.clear();
    testStartTime.clear();
    testDurationTime.clear();
    testStopTime.clear();
    startTime.clear();
    stopTime.clear();
    sensitivity.clear();
    deviceName.clear();
    calDate.clear();
    sn = m_givenSn;
    appType = m_givenApp;
    rangeStartText.set(QString());
    rangeStopText.set(QString());
}

bool QLXHistoryData::fail(QString error)
{
    resetLoadState();
    m_loadError = std::move(error);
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

// A value row the short way (see QLXRecordParser::fastSlots).
FastRow readFastRow(QLXRecordParser &parser, QLXRecordTimeParser &times, std::string_view line, qint64 lineNo,
                    QString *error)
{
    const std::vector<int> &slots = parser.fastSlots;
    double *values = parser.fastValues.data();
    const size_t width = slots.size();
    if (width < 3)
        return FastRow::notFast; // a line of two cells is an info line
    const bool strict = parser.fastStrict;
    size_t k = 0;
    bool plain = true;
    std::string_view time;
    qlxrecord::forEachCell(line, [&](std::string_view cell) {
        if (k + 1 < width) {
            if (const int slot = slots[k]; slot >= 0 && !qlxrecord::readLineCell(cell, values + slot)) {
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
} // namespace

QLXHistoryData::LoadOutcome QLXHistoryData::loadRecord(const QString &filePath, QLXRecordParser &parser)
{
    resetLoadState();
    m_loadError.clear();
    auto failed = [&](QString error) {
        fail(std::move(error));
        return LoadOutcome::failed;
    };

    // One pass reads the lines and, as long as the header they stand under
    // is the file's last, the value rows too. A header that changes after
    // rows were taken (or rows before any header) costs a second pass.
    QLXRecordLines lines(filePath);
    QLXCells cells;
    OwnedCells head;
    bool haveHeader = false;
    int headerVersion = 0;
    int rowsVersion = -1;
    bool stale = false;
    bool rowFailed = false;
    QString rowError;
    qint64 valueRows = 0;
    QString scanError;

    QLXRecordTimeParser fastTimes;
    const bool read = lines.forEach([&](std::string_view line, qint64 lineNo) {
        if (rowsVersion == headerVersion && !stale && !rowFailed && !parser.fastSlots.empty() &&
            line.substr(0, 6) == "Value\t") {
            const FastRow r = readFastRow(parser, fastTimes, line, lineNo, &rowError);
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
                const qint64 hint = rowsHint(lines.fileSize(), line, head.cells);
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
        if (!parser.markerLine(cells, &scanError))
            return false;
        return true;
    });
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
            return failed(QStringLiteral("the record has no %1 line").arg(QLatin1String(key)));
    testStartTime = infoText("TestStartTime");
    testStopTime = infoText("TestStopTime");
    testDurationTime = infoText("TestDurationTime");

    // Header cells always include "Header" itself, so a header is never empty.
    if (haveHeader && valueRows > 0) {
        if (stale || rowsVersion != headerVersion) {
            parser.resetRows();
            parser.fastSlots.clear();
            rowFailed = false;
            bool begun = false;
            const bool again = lines.forEach([&](std::string_view line, qint64 lineNo) {
                if (begun && !parser.fastSlots.empty() && line.substr(0, 6) == "Value\t") {
                    const FastRow r = readFastRow(parser, fastTimes, line, lineNo, &rowError);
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
        QString error;
        if (!parser.finishRows(&error))
            return failed(error);
    }

    if (info.contains(QStringLiteral("DeviceName")))
        deviceName = infoText("DeviceName");
    if (info.contains(QStringLiteral("SN")))
        sn = infoText("SN");
    if (info.contains(QStringLiteral("Sensity"))) {
        const QString text = infoText("Sensity");
        const auto v = QLXFunctions::parseNumber(text);
        if (!v)
            return failed(QStringLiteral("Sensity is not a number: \"%1\"").arg(text));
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
        fail(QStringLiteral("the record has no %1").arg(missing.join(QStringLiteral(", "))));
        return LoadOutcome::rejected;
    }

    const auto &curves = recordTimeCurves();
    if (!curves.empty() && !curves.front().times.isEmpty()) {
        const QLXTimeAxis &t = curves.front().times;
        startTime = parser.firstRowTime.isEmpty() ? qlxrecord::formatTime(t.msecsAt(0)) : parser.firstRowTime;
        stopTime = parser.lastRowTime.isEmpty() ? qlxrecord::formatTime(t.msecsAt(t.size() - 1))
                                                : parser.lastRowTime;
    } else {
        startTime = testStartTime;
        stopTime = testStopTime;
    }
    rangeStartText.set(startTime);
    rangeStopText.set(stopTime);
    return LoadOutcome::loaded;
}
