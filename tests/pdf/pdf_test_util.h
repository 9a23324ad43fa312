#pragma once
// Helpers for the report tests: lay an element out as a report page would,
// collect the texts of a laid-out tree, find its tables, and read a written
// PDF back with poppler's tools when they are installed.

#include "pdf/common/qlx_pdf_layout.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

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
