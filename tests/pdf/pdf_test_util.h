#pragma once
// Helpers for the report tests: lay an element out as a report page would,
// collect the texts of a laid-out tree, find its tables, and read a written
// PDF back with poppler's tools when they are installed.

#include "pdf/common/qlx_pdf_layout.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <functional>

// A writer at 72 dpi for font metrics, as the document uses while saving.
struct PdfMetrics
{
    QByteArray bytes;
    QBuffer buffer{&bytes};
    std::unique_ptr<QPdfWriter> writer;
    PdfMetrics()
    {
        buffer.open(QIODevice::WriteOnly);
        writer = std::make_unique<QPdfWriter>(&buffer);
        writer->setResolution(72);
    }
    QLXPdfContext ctx() const { return QLXPdfContext{writer.get()}; }
};

inline void collectTexts(const QLXPdfNode &node, QStringList &out)
{
    if (!node)
        return;
    if (auto *t = dynamic_cast<const QLXPdfTextSpan *>(node.get()))
        out << t->text;
    node->forEachChild([&out](const QLXPdfNode &c) { collectTexts(c, out); });
}

inline QStringList textsOf(const QLXPdfNode &node)
{
    QStringList out;
    collectTexts(node, out);
    return out;
}

inline void collectTables(const QLXPdfNode &node, std::vector<std::shared_ptr<QLXPdfTable>> &out)
{
    if (!node)
        return;
    if (auto t = std::dynamic_pointer_cast<QLXPdfTable>(node))
        out.push_back(t);
    node->forEachChild([&out](const QLXPdfNode &c) { collectTables(c, out); });
}

// The texts of each row of the first table in the tree.
inline QList<QStringList> tableRows(const QLXPdfNode &node)
{
    std::vector<std::shared_ptr<QLXPdfTable>> tables;
    collectTables(node, tables);
    QList<QStringList> rows;
    if (tables.empty())
        return rows;
    for (const auto &r : tables.front()->rows) {
        QStringList cells;
        for (const auto &c : r) {
            const QStringList t = textsOf(c);
            cells << t.join(QLatin1Char('|'));
        }
        rows << cells;
    }
    return rows;
}

inline void forEachNode(const QLXPdfNode &node, const std::function<void(const QLXPdfNode &)> &fn)
{
    if (!node)
        return;
    fn(node);
    node->forEachChild([&fn](const QLXPdfNode &c) { forEachNode(c, fn); });
}

// The sizes the texts of a laid-out tree were drawn at.
inline QSet<double> shownTextSizes(const QLXPdfNode &root)
{
    QSet<double> sizes;
    forEachNode(root, [&sizes](const QLXPdfNode &n) {
        if (const auto *text = dynamic_cast<const QLXPdfTextSpan *>(n.get()))
            sizes.insert(text->shownFontSize());
    });
    return sizes;
}

// After a painting: every text, and every filled box, of a table cell that
// reaches beyond the cell's lines, as "row,column: text".
inline QStringList cellOverflows(const QLXPdfNode &root)
{
    QStringList out;
    std::vector<std::shared_ptr<QLXPdfTable>> tables;
    collectTables(root, tables);
    for (const auto &t : tables) {
        const auto colW = t->columnWidths();
        const auto rowH = t->rowHeights();
        double y = t->paintedRect().top();
        for (size_t r = 0; r < t->rows.size(); ++r) {
            double x = t->paintedRect().left();
            for (size_t c = 0; c < colW.size(); ++c) {
                const QRectF cell(x, y, colW[c], rowH[r]);
                x += colW[c];
                if (c >= t->rows[r].size())
                    continue;
                forEachNode(t->rows[r][c], [&](const QLXPdfNode &n) {
                    const auto *text = dynamic_cast<const QLXPdfTextSpan *>(n.get());
                    const auto *box = dynamic_cast<const QLXPdfBox *>(n.get());
                    if (text ? text->text.isEmpty() : !(box && box->fill))
                        return;
                    const QRectF rect = n->paintedRect();
                    if (!cell.adjusted(-0.01, -0.01, 0.01, 0.01).contains(rect))
                        out << QStringLiteral("%1,%2: %3 (%4,%5 %6x%7 in %8,%9 %10x%11)")
                                   .arg(r)
                                   .arg(c)
                                   .arg(text ? text->text : QStringLiteral("(box)"))
                                   .arg(rect.x())
                                   .arg(rect.y())
                                   .arg(rect.width())
                                   .arg(rect.height())
                                   .arg(cell.x())
                                   .arg(cell.y())
                                   .arg(cell.width())
                                   .arg(cell.height());
                });
            }
            y += rowH[r];
        }
    }
    return out;
}

inline bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

inline int pdfPageCount(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(10000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The text of one page (from 1); every page when `page` is 0.
inline QString pdfText(const QString &path, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
