#include "pages/common/qlx_history_report_export.h"

#include "data/cfg/qlx_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/qlx_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/pdf/qlx_pdf_chart_container.h"
#include "pages/common/pdf/qlx_pdf_chart_page.h"
#include "pages/common/pdf/qlx_pdf_home.h"
#include "pages/common/pdf/qlx_pdf_info_page.h"
#include "pages/common/qlx_pdf_prepare_images.h"
#include "pages/fft/historyPage/qlx_fft_pdf_table_page.h"
#include "pages/octave/historyPage/qlx_oct_pdf_table_page.h"
#include "pdf/common/qlx_pdf_report_style.h"
#include "platform/background_writer.h"
#include "platform/file_io.h"
#include "platform/ui/qlx_overlay.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_languages.h"
#include "utils/qlx_logger.h"
#include "utils/widgets/qlx_modal_win_widget.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPdfWriter>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <utility>

namespace {
constexpr double kRowHeight = 19;
constexpr int kToastMs = 5000;

// Lays blocks out as the pages will, before the document is saved: a
// writer at 72 dpi for the font metrics.
struct PageMeasure
{
    QByteArray none;
    QBuffer buffer{&none};
    std::unique_ptr<QPdfWriter> writer;
    PageMeasure()
    {
        buffer.open(QIODevice::WriteOnly);
        writer = std::make_unique<QPdfWriter>(&buffer);
        writer->setResolution(72);
    }
    QLXPdfContext ctx() const { return QLXPdfContext{writer.get()}; }
    double height(const QLXPdfNode &node) const
    {
        return node->layout(ctx(), QLXPdfReportStyle::contentWidth(), kPdfInf).height();
    }
};

// After the events queued meanwhile: a panel closed in the same pass would
// let them reach the page beneath it.
constexpr int kCloseStepMs = 1;

int g_writesUnderWay = 0;

// Exports whose panel is open: a quit writes their reports.
QList<QLXHistoryReportExport *> &openExports()
{
    static QList<QLXHistoryReportExport *> exports;
    return exports;
}

// The user is told, in the UI language, which file was not written and why.
QLXReportWriteError pathError(const QString &path, const FileIo::SaveError &error)
{
    QLXReportWriteError e;
    e.message = QLXFunctions::saveErrorText(path, error);
    e.pathAccess = true;
#ifdef Q_OS_WIN
    if (error.code.category() == std::system_category())
        e.osErrorCode = error.code.value();
#endif
    return e;
}
} // namespace

QLXHistoryReportExport::QLXHistoryReportExport(std::shared_ptr<QLXBaseData> data,
                                               std::shared_ptr<QLXHistoryCfg> historyCfg, QLXAppType appType,
                                               QObject *parent)
    : QObject(parent), data(std::dynamic_pointer_cast<QLXHistoryData>(data)),
      historyCfg(std::move(historyCfg)), appType(appType)
{
}

QLXHistoryReportExport::~QLXHistoryReportExport()
{
    // The page goes (rebuilt, or the program closes) while the panel is
    // open: the report is written with what was captured, as the panel's
    // close button does.
    if (auto finish = std::exchange(m_finishOpen, nullptr))
        finish();
    openExports().removeAll(this);
}

void QLXHistoryReportExport::finishOpenExports()
{
    const QList<QLXHistoryReportExport *> open = openExports();
    for (QLXHistoryReportExport *e : open)
        if (auto finish = std::exchange(e->m_finishOpen, nullptr))
            finish();
}

bool QLXHistoryReportExport::writingReport()
{
    return g_writesUnderWay > 0;
}

int QLXHistoryReportExport::tableCost(QLXAppType app)
{
    switch (app) {
    case QLXAppType::oct1:
        return 700;
    case QLXAppType::oct3:
        return 1200;
    default:
        return 300;
    }
}

QSize QLXHistoryReportExport::panelSize() const
{
    const QLXAppType app = data ? data->appType : appType;
    return app == QLXAppType::oct1 || app == QLXAppType::oct3 ? QSize(1200, 400) : QSize(650, 200);
}

QCoro::Task<void> QLXHistoryReportExport::onExportReport()
{
    QPointer<QLXHistoryReportExport> self(this);
    try {
        if (!data)
            co_return;
        if (writingReport()) {
            QLXFunctions::showToast(QStringLiteral("报告仍在保存中,请稍后"), kToastMs);
            co_return;
        }
        if (data->holdsNoData()) {
            QLXFunctions::showToast(QStringLiteral("该记录没有数据"), kToastMs);
            co_return;
        }
        m_exporting = QLXRecordMemory::Pin(data);
        const QString name = QLXReportData::getTranslateStr(QStringLiteral("噪声监测报告")) +
                             QLatin1Char('-') + QLXFunctions::visibleText(data->shortName()) +
                             QStringLiteral(".pdf");
        const QString extension = QStringLiteral("pdf");
        const QString path = co_await QLXFunctions::saveFilePicker(name, extension);
        if (!self || path.isEmpty())
            co_return;
        co_await _prepareCreatePdf(path);
    } catch (const std::exception &e) {
        QLXFunctions::showLastingToast(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> QLXHistoryReportExport::_prepareCreatePdf(QString path)
{
    if (!historyCfg || historyCfg->list.size() == 0) {
        co_await createPdf(path);
        co_return;
    }
    QLXOverlay *overlay = QLXOverlay::of(nullptr);
    if (!overlay) {
        // Nowhere to draw the charts: the report goes without pictures.
        qlxlog::warning(QStringLiteral("report: no window to draw the charts in"));
        co_await createPdf(path);
        co_return;
    }
    const QSize size = panelSize();
    QPointer<QLXHistoryReportExport> self(this);
    // One report per export, however often completion comes: the last
    // capture, the close button (a capture that never ends must not cost the
    // report; the charts not captured yet show their headings only), a
    // second tap on it, a capture that ends while the file is written, the
    // page rebuilt or the program closed while the panel is open.
    auto settled = std::make_shared<bool>(false);
    auto closePanel = std::make_shared<QLXOverlay::Closer>();
    auto finish = [self, path, settled, closePanel] {
        if (*settled || !self)
            return;
        *settled = true;
        self->m_finishOpen = nullptr;
        openExports().removeAll(self.data());
        // Built here, then handed to the writer: the panel goes and the page
        // is used again while the file is written and synced. Clicks queued
        // while the report was built were made on the panel: they reach it
        // before it goes.
        self->createPdf(path);
        QTimer::singleShot(kCloseStepMs, qApp, [closePanel] {
            if (*closePanel)
                std::exchange(*closePanel, nullptr)();
        });
    };
    m_finishOpen = finish;
    openExports().append(this);
    QLXOverlay::PanelOptions options;
    // Drawing and capturing a long record's charts keeps the window from
    // painting again: the first frame must already show the backdrop.
    options.animationMs = 0;
    *closePanel = overlay->openPanel(
        QStringLiteral("prepare_create_pdf"),
        [this, size, finish](QLXOverlay::Closer) -> QWidget * {
            auto *body =
                new QLXPdfPrepareImages(appType, historyCfg, data, finish, size.width(), size.height());
            return new QLXModalWinWidget(size.height() + 48, size.width(), finish, QStringLiteral("导出报告"),
                                         body);
        },
        options);
    co_return;
}

QCoro::Task<void> QLXHistoryReportExport::createPdf(QString path)
{
    const QLXAppType app = data ? data->appType : appType;
    switch (app) {
    case QLXAppType::slm:
        co_await createSlmPdf(path);
        break;
    case QLXAppType::statistic:
        co_await createStatisticsPdf(path);
        break;
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        co_await createOctPdf(path);
        break;
    case QLXAppType::fft:
        co_await createFFTPdf(path);
        break;
    }
}

QCoro::Task<void> QLXHistoryReportExport::writeReport(QString path, bool spectrum)
{
    // Counted as the pages are built: a capture that ends later is not in this report.
    int missing = 0;
    if (historyCfg)
        for (int i = 0; i < historyCfg->list.size(); ++i)
            missing += historyCfg->list.at(i)->imageBytes.isEmpty() ? 1 : 0;
    const QLXPdfDocument document = documentOf(spectrum);
    co_await writeDocument(path, document, missing);
}

QCoro::Task<void> QLXHistoryReportExport::createSlmPdf(QString path)
{
    return writeReport(std::move(path), false);
}

QCoro::Task<void> QLXHistoryReportExport::createStatisticsPdf(QString path)
{
    return writeReport(std::move(path), false);
}

QCoro::Task<void> QLXHistoryReportExport::createFFTPdf(QString path)
{
    return writeReport(std::move(path), true);
}

QCoro::Task<void> QLXHistoryReportExport::createOctPdf(QString path)
{
    return writeReport(std::move(path), true);
}

QLXPdfDocument QLXHistoryReportExport::buildDocument() const
{
    const QLXAppType app = data ? data->appType : appType;
    return documentOf(app != QLXAppType::slm && app != QLXAppType::statistic);
}

QLXPdfDocument QLXHistoryReportExport::documentOf(bool spectrum) const
{
    QLXPdfDocument document;
    std::vector<QLXPdfNode> carried = addCover(document);
    const std::vector<std::vector<QLXPdfNode>> pages = spectrum ? spectrumPages() : chartPages();
    for (auto &page : flowPages(std::move(carried), pages))
        addPage(document, std::move(page));
    return document;
}

std::vector<std::vector<QLXPdfNode>>
QLXHistoryReportExport::flowPages(std::vector<QLXPdfNode> carried, std::vector<std::vector<QLXPdfNode>> pages)
{
    // A block that does not fit below the ones before it goes whole to the
    // top of the next page, never squeezed under the footer; a block
    // taller than a page stands alone on its page.
    const PageMeasure measure;
    const double room = QLXPdfReportStyle::contentHeight();
    std::vector<std::vector<QLXPdfNode>> out;
    size_t next = 0;
    while (next < pages.size() || !carried.empty()) {
        std::vector<QLXPdfNode> blocks = std::exchange(carried, {});
        if (next < pages.size())
            for (auto &b : pages[next++])
                blocks.push_back(std::move(b));
        std::vector<QLXPdfNode> kept;
        double used = 0;
        for (auto &b : blocks) {
            if (!carried.empty()) {
                carried.push_back(std::move(b));
                continue;
            }
            const double h = measure.height(b);
            if (!kept.empty() && used + h > room) {
                carried.push_back(std::move(b));
                continue;
            }
            used += h + kBlockGap;
            kept.push_back(std::move(b));
        }
        if (!kept.empty())
            out.push_back(std::move(kept));
    }
    return out;
}

QString QLXHistoryReportExport::coverChartTitle() const
{
    if (!data || !historyCfg || historyCfg->list.size() == 0)
        return QString();
    const auto &first = historyCfg->list.at(0);
    switch (data->appType) {
    case QLXAppType::slm:
        return QString();
    case QLXAppType::statistic: {
        const auto *chart = dynamic_cast<const QLXStatisticsChartCfg *>(first.get());
        if (chart && chart->chartType == QLXChartType::stepArea) {
            const auto *record = dynamic_cast<const QLXStatisticsHistoryData *>(data.get());
            const bool ln = record && record->lnType == QLXLnType::ln;
            return QLXReportData::getTranslateStr(ln ? QStringLiteral("LN分布")
                                                     : QStringLiteral("声压级分布"));
        }
        return QLXReportData::getTranslateStr(QStringLiteral("声压级"));
    }
    case QLXAppType::fft:
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        return isSpectrumChart(0) ? qlxapp::viewName(data->appType) : QString();
    }
    return QString();
}

bool QLXHistoryReportExport::isSpectrumChart(int index) const
{
    if (!data || !historyCfg || index < 0 || index >= historyCfg->list.size())
        return false;
    const auto *chart = historyCfg->list.at(index).get();
    if (data->appType == QLXAppType::fft) {
        const auto *c = dynamic_cast<const QLXFFTChartCfg *>(chart);
        return c && c->chartType == QLXChartType::fft;
    }
    if (data->appType == QLXAppType::oct1 || data->appType == QLXAppType::oct3) {
        const auto *c = dynamic_cast<const QLXOctChartCfg *>(chart);
        return c && c->chartType == QLXChartType::bar;
    }
    return false;
}

std::vector<QLXPdfNode> QLXHistoryReportExport::addCover(QLXPdfDocument &document) const
{
    const PageMeasure measure;
    const QString title = coverChartTitle();
    auto cover = [&](bool noiseData, bool chart) {
        auto home = std::make_shared<QLXPdfHome>(data, historyCfg, title);
        home->withNoiseData = noiseData;
        home->withChart = chart;
        return home;
    };
    // What the cover leaves too little room for goes to the next page whole:
    // the chart first, then the noise data too.
    const double room = QLXPdfReportStyle::contentHeight();
    std::shared_ptr<QLXPdfHome> home = cover(true, true);
    std::vector<QLXPdfNode> carried;
    if (home->chartBlock() && measure.height(home) > room) {
        home = cover(true, false);
        carried.push_back(home->chartBlock());
    }
    if (measure.height(home) > room) {
        home = cover(false, false);
        carried.insert(carried.begin(), home->noiseDataBlock());
    }
    if (measure.height(home) > room) {
        // The information table alone is taller than the cover's room: it
        // goes on over the next pages, every cell of it.
        auto bare = cover(false, false);
        bare->infoBlock = qlxpdf::gap(0);
        const double firstRoom = room - measure.height(bare);
        auto parts = QLXPdfInfoPage::parts(data, kRowHeight, measure.ctx(), QLXPdfReportStyle::contentWidth(),
                                           firstRoom, room - kBlockGap);
        home = cover(false, false);
        home->infoBlock = parts.front();
        carried.insert(carried.begin(), parts.begin() + 1, parts.end());
    }
    document.addPage(std::make_shared<QLXPdfReportStyle>(home));
    return carried;
}

std::vector<std::vector<QLXPdfNode>> QLXHistoryReportExport::chartPages() const
{
    std::vector<std::vector<QLXPdfNode>> pages;
    const int n = historyCfg ? historyCfg->list.size() : 0;
    for (int a = 0; 3 * a + 1 < n; ++a)
        pages.push_back(QLXPdfChartContainer(historyCfg, 3 * a + 1).chartBlocks());
    return pages;
}

std::vector<std::vector<QLXReportBlock>>
QLXHistoryReportExport::packSpectrumPages(QLXAppType app, const std::vector<bool> &spectrumCharts)
{
    std::vector<std::vector<QLXReportBlock>> pages;
    if (spectrumCharts.empty())
        return pages;
    const int cost = tableCost(app);
    std::vector<QLXReportBlock> blocks;
    int total = 0;
    int number = 2;
    auto closePage = [&](int startTotal) {
        pages.push_back(std::move(blocks));
        blocks.clear();
        total = startTotal;
    };
    if (spectrumCharts[0]) {
        number = 3;
        blocks.push_back({QLXReportBlock::table, 0, number});
        total = cost;
    }
    for (int i = 1; i < int(spectrumCharts.size()); ++i) {
        total += kChartCost;
        if (total > kBudget && !blocks.empty())
            closePage(kChartCost);
        blocks.push_back({QLXReportBlock::chart, i, ++number});
        if (spectrumCharts[size_t(i)]) {
            total += cost;
            if (total > kBudget && !blocks.empty())
                closePage(cost);
            blocks.push_back({QLXReportBlock::table, i, ++number});
        }
    }
    if (!blocks.empty())
        pages.push_back(std::move(blocks));
    return pages;
}

std::vector<std::vector<QLXPdfNode>> QLXHistoryReportExport::spectrumPages() const
{
    std::vector<std::vector<QLXPdfNode>> pages;
    const int n = historyCfg ? historyCfg->list.size() : 0;
    if (n == 0 || !data)
        return pages;
    std::vector<bool> spectrum;
    for (int i = 0; i < n; ++i)
        spectrum.push_back(isSpectrumChart(i));
    const QString spectrumTitle = qlxapp::viewName(appType);
    auto fft = std::dynamic_pointer_cast<QLXFFTHistoryData>(data);
    auto oct = std::dynamic_pointer_cast<QLXOctHistoryData>(data);
    for (const auto &page : packSpectrumPages(data->appType, spectrum)) {
        std::vector<QLXPdfNode> nodes;
        for (const QLXReportBlock &b : page) {
            const auto &cfg = historyCfg->list.at(b.chartIndex);
            if (b.kind == QLXReportBlock::chart) {
                nodes.push_back(std::make_shared<QLXPdfChartPage>(
                    b.number, spectrum[size_t(b.chartIndex)] ? spectrumTitle : QString(), cfg));
            } else if (fft) {
                nodes.push_back(std::make_shared<QLXFFTPdfTablePage>(fft, cfg, b.number, kRowHeight));
            } else if (oct) {
                auto parts = octTableParts(oct, cfg, b.number);
                // A table too tall for a page goes on over pages of its own.
                for (size_t k = 0; k + 1 < parts.size(); ++k) {
                    nodes.push_back(std::move(parts[k]));
                    pages.push_back(std::move(nodes));
                    nodes.clear();
                }
                nodes.push_back(std::move(parts.back()));
            }
        }
        pages.push_back(std::move(nodes));
    }
    return pages;
}

std::vector<QLXPdfNode> QLXHistoryReportExport::octTableParts(const std::shared_ptr<QLXOctHistoryData> &oct,
                                                              const std::shared_ptr<QLXSLMChartCfg> &cfg,
                                                              int number)
{
    // Measured as the page lays it out: the head row and the heading can
    // wrap, so their height is not known before.
    const PageMeasure measure;
    const QLXPdfContext ctx = measure.ctx();
    const double room = QLXPdfReportStyle::contentHeight() - kBlockGap;
    auto part = [&](int first, int count) {
        auto t = std::make_shared<QLXOctPdfTablePage>(oct, cfg, number, kRowHeight);
        t->firstBand = first;
        t->bandCount = count;
        return t;
    };
    auto whole = part(0, -1);
    const int bands = whole->bands();
    if (bands <= 1 || whole->layout(ctx, QLXPdfReportStyle::contentWidth(), kPdfInf).height() <= room)
        return {whole};
    // As few parts as fit, of even size, so the last page is not a stub.
    for (int count = 2; count <= bands; ++count) {
        const int per = (bands + count - 1) / count;
        std::vector<QLXPdfNode> parts;
        bool fits = true;
        for (int first = 0; first < bands && fits; first += per) {
            auto p = part(first, std::min(per, bands - first));
            fits = p->layout(ctx, QLXPdfReportStyle::contentWidth(), kPdfInf).height() <= room || per == 1;
            parts.push_back(std::move(p));
        }
        if (fits)
            return parts;
    }
    return {whole};
}

void QLXHistoryReportExport::addPage(QLXPdfDocument &document, std::vector<QLXPdfNode> blocks)
{
    std::vector<QLXPdfNode> children;
    for (auto &b : blocks) {
        children.push_back(std::move(b));
        children.push_back(qlxpdf::gap(kBlockGap));
    }
    auto column = qlxpdf::column(std::move(children), QLXPdfFlexLine::Cross::center);
    column->fillMain = true;
    column->fillCross = true;
    document.addPage(std::make_shared<QLXPdfReportStyle>(column));
}

QCoro::Task<void> QLXHistoryReportExport::writeDocument(QString path, QLXPdfDocument document,
                                                        int missingCharts)
{
    // What reads the record, its chart list or the program's resources is
    // built here, so the record cannot change under it; laying out, drawing,
    // writing and syncing the pages of a long record take a while and go to
    // the writer, and the window keeps answering meanwhile. Nothing of the
    // exporter is used once the report is handed over: the page may go.
    document.buildAll();
    struct Written
    {
        QByteArray bytes;
        QString error;
        bool saved = false;
        FileIo::SaveError saveError;
    };
    ++g_writesUnderWay;
    // Named, not temporaries of the awaiting expression.
    std::function<Written()> work = [document, path] {
        Written out;
        out.bytes = document.save(&out.error);
        if (!out.bytes.isEmpty())
            out.saved = FileIo::saveToFile(path, out.bytes, &out.saveError, FileIo::SaveMode::plain,
                                           FileIo::MissingFolder::refuse);
        return out;
    };
    // Told as soon as the writer is done, also when a close waits for it.
    std::function<void(const Written &)> tell = [path, missingCharts](const Written &w) {
        --g_writesUnderWay;
        if (w.bytes.isEmpty()) {
            FileIo::SaveError saveError;
            saveError.text = w.error;
            _showExportError(QLXReportWriteError{QLXFunctions::saveErrorText(path, saveError), false, 0});
        } else if (!w.saved) {
            _showExportError(pathError(path, w.saveError));
        } else if (missingCharts > 0) {
            // Whether every chart was captured or the panel was closed
            // first, the user learns that the file is there, once synced,
            // and what it lacks.
            QLXFunctions::showToast(
                QLXSettingsLanguage::translate(QStringLiteral("报告已导出，缺少 %1 个图表")).arg(missingCharts));
        } else {
            QLXFunctions::showToast(QStringLiteral("报告已导出"));
        }
    };
    co_await BackgroundWriter::instance().result<Written>(std::move(work), std::move(tell));
}

void QLXHistoryReportExport::_showExportError(const QLXReportWriteError &error)
{
    qlxlog::error(QStringLiteral("report: %1").arg(error.message));
    // The export may have run a while: its failure stays until it is read.
    if (error.pathAccess && error.osErrorCode == 32) {
        QLXFunctions::showLastingToast(QStringLiteral("文件被占用,无法导出报告"));
        return;
    }
    QLXFunctions::showLastingToast(error.message);
}
