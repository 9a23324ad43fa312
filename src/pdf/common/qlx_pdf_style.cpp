/*
 * Pairs sizes and colours with one font family to make the report's text styles. The family comes
 * from font bytes held by the report data, which are registered with Qt on first use. Two static
 * caches, one for the last bytes seen and one keyed by hash, spare later calls that work. With an
 * empty family the text falls back to the painter's default font.
 */
#include "pdf/common/qlx_pdf_style.h"

#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

#include <QCryptographicHash>
#include <QFontDatabase>
#include <QHash>

namespace {
QColor pdfColor(quint32 argb)
{
    // The alpha value is dropped here: only red, green and blue are passed on.
    const QLXPdfColor c = QLXFunctions::convertColorToPdfColor(argb);
    return qlxpdf::rgb(c.red, c.green, c.blue);
}

QLXPdfTextStyle style(double size, std::optional<QColor> color)
{
    return QLXPdfTextStyle{QLXPdfStyle::reportFontFamily(), size, color};
}
} // namespace

QString QLXPdfStyle::reportFontFamily()
{
    auto *resources = QLXReportData::to();
    if (!resources || resources->reportFont.isEmpty())
        return QString();
    // Every style asks for the family: answer from the last bytes seen
    // without hashing them again.
    static const char *lastData = nullptr;
    // No byte array has size -1, so the first call cannot match and goes on to the lookup.
    static qsizetype lastSize = -1;
    static QString lastFamily;
    if (resources->reportFont.constData() == lastData && resources->reportFont.size() == lastSize)
        return lastFamily;
    // Registered once per font file, whatever service object holds it.
    static QHash<QByteArray, QString> families;
    lastData = resources->reportFont.constData();
    lastSize = resources->reportFont.size();
    // The hash finds a font already registered when the same bytes turn up at another address.
    const QByteArray hash = QCryptographicHash::hash(resources->reportFont, QCryptographicHash::Sha1);
    auto it = families.constFind(hash);
    if (it != families.cend())
        return lastFamily = *it;
    QString family;
    const int id = QFontDatabase::addApplicationFontFromData(resources->reportFont);
    const QStringList names = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (names.isEmpty())
        qlxlog::error(QStringLiteral("report font could not be loaded"));
    else
        family = names.first();
    // A failure is stored too, as an empty family, so the same bytes are not tried or logged
    // again.
    families.insert(hash, family);
    return lastFamily = family;
}

QLXPdfTextStyle QLXPdfStyle::getTitleStyle()
{
    return style(26.5, QColor(Qt::black));
}

QLXPdfTextStyle QLXPdfStyle::getTitleBoldStyle()
{
    return style(10, QColor(Qt::black));
}

QLXPdfTextStyle QLXPdfStyle::getBaseInfoStyle()
{
    return style(10, std::nullopt);
}

QLXPdfTextStyle QLXPdfStyle::getContentCellStyle()
{
    return style(10, pdfColor(0xFF808080));
}

QLXPdfTextStyle QLXPdfStyle::getHeaderS10Style()
{
    return style(10, qlxpdf::rgb(29 / 255.0, 23 / 255.0, 84 / 255.0));
}

QLXPdfTextStyle QLXPdfStyle::getFooterStyle()
{
    return style(8, pdfColor(0xFF9E9E9E));
}
