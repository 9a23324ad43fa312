/*
 * Loads a record file through a parser that collects rows into curves and gives them to the record
 * in finishRows. Pieces from makePiece collect rows on their own, and joinPiece appends them to
 * the parser's curves. loadFile turns the outcome into a bool and logs the error text otherwise.
 */
#include "data/slm/qlx_slm_history_data.h"

#include "utils/qlx_logger.h"

namespace {
using SlmPiece = QLXCurvesRecordPiece;

class SlmParser : public QLXCurvesRecordParser
{
public:
    explicit SlmParser(QLXSLMHistoryData &record) : m_record(record) {}

    bool beginRows(const QLXCells &header, qint64 rowsHint, QLXMessage *) override
    {
        beginCurves(header, 1, true);
        m_curves.reserve(rowsHint);
        fastStrict = true;
        return true;
    }

    bool row(const QLXCells &cells, qint64 lineNo, QLXMessage *error) override
    {
        const auto ms = headerRowTime(cells, lineNo, error);
        // Without a time the && stops here, and the row adds nothing to the curves.
        return ms && addCurvesRow(cells, *ms, cells[m_width - 1], lineNo, error);
    }

    std::unique_ptr<QLXRecordPiece> makePiece(qint64 rowsHint) override
    {
        return newCurvesPiece<SlmPiece>(m_curves, rowsHint);
    }

    bool joinPiece(QLXRecordPiece &piece, qint64 lineOffset) override
    {
        // The cast relies on makePiece building every piece as a SlmPiece.
        return m_curves.appendPiece(static_cast<SlmPiece &>(piece).curves, lineOffset);
    }

    bool finishRows(QLXMessage *) override
    {
        m_record.curves = takeCurves();
        return true;
    }

private:
    QLXSLMHistoryData &m_record;
};
} // namespace

void QLXSLMHistoryData::resetLoadState()
{
    QLXHistoryData::resetLoadState();
    curves.clear();
}

bool QLXSLMHistoryData::adoptKindData(QLXHistoryData &fresh)
{
    auto *f = dynamic_cast<QLXSLMHistoryData *>(&fresh);
    // Tested before the move, so a record of another kind leaves these curves as they were.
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
        // Compared in upper case, so "slm" counts too; any other name leaves appType unchanged.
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
