#pragma once
// The report export of a history record page: asks for a file, has the
// record's charts captured, lays the noise monitoring report out on A4 pages
// by the record's measuring app and writes the PDF.

#include "data/qlx_record_memory.h"
#include "pdf/common/qlx_pdf_layout.h"
#include "utils/qlx_app_type.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QLXBaseData;
class QLXHistoryCfg;
class QLXHistoryData;
class QLXOctHistoryData;
class QLXSLMChartCfg;

// One block of a continuation page of FFT and octave reports.
struct QLXReportBlock
{
    enum Kind { chart, table } kind = chart;
    int chartIndex = 0;
    int number = 0; // report section number
    bool operator==(const QLXReportBlock &) const = default;
};

// Why a report could not be written.
struct QLXReportWriteError
{
    QString message;
    bool pathAccess = false; // the file could not be opened or written
    int osErrorCode = 0;     // of a path-access failure, when the system gave one
};

class QLXHistoryReportExport : public QObject
{
    Q_OBJECT
public:
    QLXHistoryReportExport(std::shared_ptr<QLXBaseData> data, std::shared_ptr<QLXHistoryCfg> historyCfg,
                           QLXAppType appType, QObject *parent = nullptr);
    ~QLXHistoryReportExport() override;

    // The program closes: every export whose panel is open writes its
    // report with the pictures captured so far, as the panel's close does.
    static void finishOpenExports();
    // A report is being written or synced: no second export starts meanwhile.
    static bool writingReport();

    std::shared_ptr<QLXHistoryData> data;
    std::shared_ptr<QLXHistoryCfg> historyCfg;
    QLXAppType appType;

    // The "导出报告" button.
    QCoro::Task<void> onExportReport();
    QCoro::Task<void> _prepareCreatePdf(QString path);
    QCoro::Task<void> createPdf(QString path);
    QCoro::Task<void> createSlmPdf(QString path);
    QCoro::Task<void> createStatisticsPdf(QString path);
    QCoro::Task<void> createFFTPdf(QString path);
    QCoro::Task<void> createOctPdf(QString path);
    static void addPage(QLXPdfDocument &document, std::vector<QLXPdfNode> blocks);
    // The pages of blocks, each block whole on a page: `carried` (what the
    // cover had no room for) first, then `pages`, a block that does not fit
    // below those before it moved to the top of the next page.
    static std::vector<std::vector<QLXPdfNode>> flowPages(std::vector<QLXPdfNode> carried,
                                                          std::vector<std::vector<QLXPdfNode>> pages);
    static void _showExportError(const QLXReportWriteError &error);

    // The document of the record's kind, as the create steps write it.
    QLXPdfDocument buildDocument() const;
    // The heading text of chart 0's block on the cover.
    QString coverChartTitle() const;
    // Continuation pages of FFT and octave reports by the page height budget.
    static std::vector<std::vector<QLXReportBlock>>
    packSpectrumPages(QLXAppType app, const std::vector<bool> &spectrumCharts);
    // Preparation panel size by the record's app.
    QSize panelSize() const;

    // An octave band table as one block, or in parts that each fit a page.
    static std::vector<QLXPdfNode> octTableParts(const std::shared_ptr<QLXOctHistoryData> &oct,
                                                 const std::shared_ptr<QLXSLMChartCfg> &cfg, int number);
    static constexpr double kBlockGap = 10; // between the blocks of a page

    static constexpr int kBudget = 1000;
    static constexpr int kChartCost = 300;
    static int tableCost(QLXAppType app);

private:
    // The cover, then the chart pages (SLM, statistics) or the spectrum pages (FFT, octave).
    QLXPdfDocument documentOf(bool spectrum) const;
    QCoro::Task<void> writeReport(QString path, bool spectrum);
    // Adds the cover; gives the blocks it had no room for.
    std::vector<QLXPdfNode> addCover(QLXPdfDocument &document) const;
    // The blocks of each continuation page, before they are fitted to the pages.
    std::vector<std::vector<QLXPdfNode>> chartPages() const;
    std::vector<std::vector<QLXPdfNode>> spectrumPages() const;
    bool isSpectrumChart(int index) const;
    // `missingCharts`: the charts of the list that go without their picture.
    static QCoro::Task<void> writeDocument(QString path, QLXPdfDocument document, int missingCharts = 0);

    QLXRecordMemory::Pin m_exporting;   // the record stays in memory once an export began
    std::function<void()> m_finishOpen; // while the panel is open: writes the report
};
