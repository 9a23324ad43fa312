#pragma once
// The record information table of the report cover: four rows of
// label/value pairs.

#include "pdf/common/qlx_pdf_layout.h"

#include <memory>

class QLXHistoryData;

class QLXPdfInfoPage : public QLXPdfComposite
{
public:
    QLXPdfInfoPage(std::shared_ptr<QLXHistoryData> data, double rowHeight)
        : data(std::move(data)), rowHeight(rowHeight)
    {
    }

    std::shared_ptr<QLXHistoryData> data;
    double rowHeight;

protected:
    QLXPdfNode build() override;

private:
    QLXPdfNode _createTable() const;
    QLXPdfNode _tableCell(QLXPdfNode text) const;
    QLXPdfNode _labelCell(const QString &key, const QLXPdfTextStyle &style) const;
    QLXPdfNode _titleCell(const QString &key) const;
    QLXPdfNode _rowCell(const QString &text) const;
};
