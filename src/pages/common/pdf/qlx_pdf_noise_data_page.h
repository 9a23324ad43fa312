#pragma once
// The noise data block of the report cover: the overall levels of the
// record at the end of the time window, three quantities a row.

#include "pdf/common/qlx_pdf_layout.h"
#include "utils/qlx_app_type.h"

#include <QStringList>
#include <memory>
#include <optional>

class QLXHistoryData;

class QLXPdfNoiseDataPage : public QLXPdfComposite
{
public:
    QLXPdfNoiseDataPage(std::shared_ptr<QLXHistoryData> data, double rowHeight)
        : data(std::move(data)), rowHeight(rowHeight)
    {
    }

    std::shared_ptr<QLXHistoryData> data;
    double rowHeight;

    // The quantity rows the record's app prints, three keys each ("" for none).
    static QList<QStringList> rowKeys(QLXAppType app);
    // What the value cell of `key` prints: the level with " dB", EA with its
    // own unit, the missing mark for a gap or a quantity the record lacks,
    // nothing beside an empty quantity.
    static QString valueText(const QString &key, std::optional<double> value);

protected:
    QLXPdfNode build() override;

private:
    QLXPdfNode _createTable() const;
    std::vector<QLXPdfNode> _addRow(const QStringList &keys) const;
};
