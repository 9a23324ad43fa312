/*
 * Prints the measured values as block 1 of the report, in a six-column grid that holds three pairs
 * of quantity and value per row. rowKeys() picks the quantities by app type, _addRow() fetches
 * their numbers from the record at its stop row, and valueText() turns each number into text.
 * Without a record the table is only its heading row.
 */
#include "pages/common/pdf/qlx_pdf_noise_data_page.h"

#include "data/qlx_history_data.h"
#include "pdf/common/qlx_pdf_style.h"
#include "pdf/common/qlx_pdf_table_cells.h"
#include "pdf/common/qlx_pdf_text.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"

#include <QLocale>
#include <cmath>

QList<QStringList> QLXPdfNoiseDataPage::rowKeys(QLXAppType app)
{
    // The LxI rows, such as LAIMax, belong to the slm and statistic apps. This makes eight rows
    // for slm, fourteen for statistic with its extra six, and six for other apps.
    const bool impulse = app == QLXAppType::slm || app == QLXAppType::statistic;
    QList<QStringList> rows = {
        {QStringLiteral("LAeq"), QStringLiteral("LCeq"), QStringLiteral("LZeq")},
        {QStringLiteral("LApeak"), QStringLiteral("LCpeak"), QStringLiteral("LZpeak")},
        {QStringLiteral("LAFMax"), QStringLiteral("LCFMax"), QStringLiteral("LZFMax")},
        {QStringLiteral("LASMax"), QStringLiteral("LCSMax"), QStringLiteral("LZSMax")},
    };
    if (impulse)
        rows.append({QStringLiteral("LAIMax"), QStringLiteral("LCIMax"), QStringLiteral("LZIMax")});
    rows.append({QStringLiteral("LAFMin"), QStringLiteral("LCFMin"), QStringLiteral("LZFMin")});
    rows.append({QStringLiteral("LASMin"), QStringLiteral("LCSMin"), QStringLiteral("LZSMin")});
    if (impulse)
        rows.append({QStringLiteral("LAIMin"), QStringLiteral("LCIMin"), QStringLiteral("LZIMin")});
    if (app == QLXAppType::statistic) {
        rows.append({QStringLiteral("LAF 5"), QStringLiteral("LAF 10"), QStringLiteral("LAF 50")});
        rows.append({QStringLiteral("LAF 90"), QStringLiteral("LAF 95"), QStringLiteral("LAFSD")});
        rows.append({QStringLiteral("LASSD"), QStringLiteral("LAISD"), QStringLiteral("LCFSD")});
        rows.append({QStringLiteral("LCSSD"), QStringLiteral("LCISD"), QStringLiteral("LZFSD")});
        rows.append({QStringLiteral("LZSSD"), QStringLiteral("LZISD"), QStringLiteral("LAE")});
        // Three keys fill the six columns, so the last row is padded with empty keys, for which
        // valueText() returns an empty text.
        rows.append({QStringLiteral("EA"), QString(), QString()});
    }
    return rows;
}

QLXPdfNode QLXPdfNoiseDataPage::build()
{
    auto heading = std::make_shared<QLXPdfText>(
        QStringLiteral("1.") + QLXReportData::getTranslateStr(QStringLiteral("噪声数据")),
        QLXPdfStyle::getTitleBoldStyle());
    return qlxpdfcells::headedBlock(heading, _createTable());
}

QLXPdfNode QLXPdfNoiseDataPage::_createTable() const
{
    auto table = qlxpdfcells::gridTable();
    table->columns.assign(6, QLXPdfTable::Column{QLXPdfTable::Column::fraction, 1});
    std::vector<QLXPdfNode> head;
    for (int i = 0; i < 3; ++i) {
        head.push_back(qlxpdfcells::headCell(QStringLiteral("参数"), rowHeight));
        head.push_back(qlxpdfcells::headCell(QStringLiteral("声压级"), rowHeight));
    }
    table->rows.push_back(std::move(head));
    // _addRow() dereferences data without a check of its own, so this test has to come first.
    if (data)
        for (const QStringList &keys : rowKeys(data->appType))
            table->rows.push_back(_addRow(keys));
    return table;
}

QString QLXPdfNoiseDataPage::valueText(const QString &key, std::optional<double> value)
{
    // A quantity the record does not hold is not measured: nothing to print.
    // A level missing at the window end is marked, so the two stay apart.
    if (key.isEmpty() || !value)
        return QString();
    // Tested ahead of the unit cases, so a NaN gets the mark whether it is a level or EA. Past
    // this point an EA of 0.00125 keeps all its digits, while levels go through formatFixed1().
    if (std::isnan(*value))
        return qlxpdfcells::kMissingValue;
    // EA is a sound exposure, not a level: every digit the meter wrote, in its unit.
    if (key == QLatin1String("EA"))
        return QString::number(*value, 'f', QLocale::FloatingPointShortest) +
               QStringLiteral(" Pa\u00B2\u00B7h");
    return QLXFunctions::formatFixed1(*value) + QStringLiteral(" dB");
}

std::vector<QLXPdfNode> QLXPdfNoiseDataPage::_addRow(const QStringList &keys) const
{
    // One lookup serves the whole row, and its results are matched to the keys by position. If it
    // returns fewer values than keys, the rest are passed on as nullopt and print blank.
    const auto values = data->getRowNumbers(keys, data->rangeStopRow.value());
    std::vector<QLXPdfNode> row;
    for (int i = 0; i < keys.size(); ++i) {
        // _rowCell: the quantity, left-aligned in the heading style.
        auto quantity = qlxpdfcells::tableCell(
            qlxpdfcells::paddedText(keys[i], QLXPdfStyle::getTitleBoldStyle()), rowHeight);
        // The cast relies on tableCell() returning a box; the alignment is changed here for the
        // quantity alone, not for the value cell beside it.
        std::static_pointer_cast<QLXPdfBox>(quantity)->align = Qt::AlignLeft | Qt::AlignVCenter;
        row.push_back(quantity);
        // _centerCell: the value with its unit, the missing mark, or nothing.
        row.push_back(qlxpdfcells::valueCell(valueText(keys[i], i < values.size() ? values[i] : std::nullopt),
                                             rowHeight));
    }
    return row;
}
