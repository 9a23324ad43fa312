#include "pages/common/pdf/qlx_pdf_info_page.h"

#include "data/qlx_history_data.h"
#include "pdf/common/qlx_pdf_style.h"
#include "pdf/common/qlx_pdf_table_cells.h"
#include "utils/qlx_functions.h"

QLXPdfNode QLXPdfInfoPage::build()
{
    auto framed = qlxpdf::box(_createTable());
    framed->width = kPdfInf;
    framed->margin = QMarginsF(1, 1, 1, 1);
    return framed;
}

QLXPdfNode QLXPdfInfoPage::_createTable() const
{
    auto table = std::make_shared<QLXPdfTable>();
    table->borderColor = Qt::white;
    table->borderWidth = 0;
    // A long name and a long model share the room by their length, so the
    // labels and the short values stay whole on one line.
    table->shareByNeed = true;
    table->columns.assign(4, QLXPdfTable::Column{QLXPdfTable::Column::content, 0});
    const QLXHistoryData *d = data.get();
    auto field = [d](auto member) { return d ? member(*d) : QString(); };
    const QString app = d ? qlxapp::viewName(d->appType) : QString();
    table->rows = {
        {_titleCell(QStringLiteral("仪器型号")), _rowCell(field([](auto &r) { return r.deviceName; })),
         _titleCell(QStringLiteral("测试名称")), _rowCell(field([](auto &r) { return r.shortName(); }))},
        {_titleCell(QStringLiteral("仪器序列号")), _rowCell(field([](auto &r) { return r.sn; })),
         _titleCell(QStringLiteral("测试方式")), _labelCell(app, QLXPdfStyle::getContentCellStyle())},
        {_titleCell(QStringLiteral("校准时间")), _rowCell(field([](auto &r) { return r.calDate; })),
         _titleCell(QStringLiteral("测试时间")), _rowCell(field([](auto &r) { return r.testStartTime; }))},
        {_titleCell(QStringLiteral("灵敏度级")),
         _rowCell(field([](auto &r) { return r.sensitivity + QStringLiteral(" mV/Pa"); })),
         _titleCell(QStringLiteral("持续时间")), _rowCell(field([](auto &r) { return r.testDurationTime; }))},
    };
    return table;
}

QLXPdfNode QLXPdfInfoPage::_tableCell(QLXPdfNode text) const
{
    // A white box as wide as its text on a dark cell: the grey shows beside
    // it. A value too long for its column wraps and makes the row taller.
    auto inner = qlxpdf::box(std::move(text));
    inner->height = kPdfInf;
    inner->minHeight = rowHeight;
    inner->fill = QColor(Qt::white);
    inner->padding = QMarginsF(8, 4, 8, 4);
    inner->align = Qt::AlignLeft | Qt::AlignVCenter;
    auto cell = qlxpdf::box(inner);
    cell->width = kPdfInf;
    cell->height = kPdfInf;
    cell->minHeight = rowHeight;
    const QLXPdfColor grey = QLXFunctions::convertColorToPdfColor(0xFF575B5F);
    cell->fill = qlxpdf::rgb(grey.red, grey.green, grey.blue);
    cell->align = Qt::AlignCenter;
    return cell;
}

QLXPdfNode QLXPdfInfoPage::_labelCell(const QString &key, const QLXPdfTextStyle &style) const
{
    return _tableCell(qlxpdfcells::labelText(key, style));
}

QLXPdfNode QLXPdfInfoPage::_titleCell(const QString &key) const
{
    return _labelCell(key, QLXPdfStyle::getTitleBoldStyle());
}

QLXPdfNode QLXPdfInfoPage::_rowCell(const QString &text) const
{
    // Record data prints as it stands: a record may be named like a label.
    // Every value at the one size of the table: a long one wraps instead.
    return _tableCell(std::make_shared<QLXPdfTextSpan>(text, QLXPdfStyle::getContentCellStyle()));
}
