#include "data/slm/qlx_slm_history_data.h"

#include "utils/qlx_logger.h"

namespace {
class SlmPiece : public QLXRecordPiece
{
public:
    bool fastRow(qint64 msecs, std::string_view timeText, qint64 lineNo, QString *error) override
    {
        return curves.addValues(fastValues.data(), msecs, timeText, lineNo, error);
    }
    QLXTimeCurveBuilder curves;
};

class SlmParser : public QLXRecordParser
{
public:
    explicit SlmParser(QLXSLMHistoryData &record) : m_record(record) {}

    bool beginRows(const QLXCells &header, qint64 rowsHint, QString *) override
    {
        m_width = header.size();
        m_curves.begin(header, 1, true);
        m_curves.reserve(rowsHint);
        fastSlots.assign(m_width, -1);
        for (size_t j = 1; j + 1 < m_width; ++j)
            fastSlots[j] = int(j - 1);
        fastValues.resize(m_curves.columnCount());
        fastStrict = true;
        return true;
    }

    bool fastRow(qint64 msecs, std::string_view timeText, qint64 lineNo, QString *error) override
    {
        return m_curves.addValues(fastValues.data(), msecs, timeText, lineNo, error);
    }

    bool row(const QLXCells &cells, qint64 lineNo, QString *error) override
    {
        if (cells.size() < m_width) {
            *error = QStringLiteral("line %1: a value row with %2 cells under a header of %3")
                         .arg(lineNo)
                         .arg(cells.size())
                         .arg(m_width);
            return false;
        }
        const std::string_view cell = cells[m_width - 1];
        const auto ms = qlxrecord::parseRowTime(m_times, cell, lineNo, error);
        if (!ms)
            return false;
        if (cells.size() != m_width)
            return true; // read for its time only
        return m_curves.addRow(cells, *ms, cell, lineNo, error);
    }

    void resetRows() override { m_curves.reset(); }

    std::unique_ptr<QLXRecordPiece> makePiece(qint64 rowsHint) override
    {
        return newCurvesPiece<SlmPiece>(m_curves, rowsHint);
    }

    bool joinPiece(QLXRecordPiece &piece, qint64 lineOffset) override
    {
        return m_curves.appendPiece(static_cast<SlmPiece &>(piece).curves, lineOffset);
    }

    void reserveRows(qint64 rows) override { m_curves.reservePieces(rows); }

    bool finishRows(QString *) override
    {
        clockJumps = m_curves.jumps();
        m_record.curves = m_curves.take(&firstRowTime, &lastRowTime);
        return true;
    }

private:
    QLXSLMHistoryData &m_record;
    QLXTimeCurveBuilder m_curves;
    QLXRecordTimeParser m_times;
    size_t m_width = 0;
};
} // namespace

QLXSLMHistoryData::QLXSLMHistoryData(QString name, QString sn, QString path, QLXAppType app)
    : QLXHistoryData(std::move(name), std::move(sn), std::move(path), app)
{
}

void QLXSLMHistoryData::resetLoadState()
{
    QLXHistoryData::resetLoadState();
    curves.clear();
}

bool QLXSLMHistoryData::adoptKindData(QLXHistoryData &fresh)
{
    auto *f = dynamic_cast<QLXSLMHistoryData *>(&fresh);
    if (!f)
        return false;
    curves = std::move(f->curves);
    return true;
}

bool QLXSLMHistoryData::loadFile(const QString &filePath)
{
    SlmParser parser(*this);
    switch (loadRecord(filePath, parser)) {
    case LoadOutcome::loaded:
        if (info.value(QStringLiteral("AppName")).toUpper() == QLatin1String("SLM"))
            appType = QLXAppType::slm;
        return true;
    case LoadOutcome::failed:
        qlxlog::info(QStringLiteral("load exception: ") + loadError());
        return false;
    case LoadOutcome::rejected:
        qlxlog::info(QStringLiteral("load rejected: ") + loadError());
        return false;
    }
    return false;
}
