#include "pdf/common/qlx_pdf_layout.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace {
double finiteOr(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

// Widths that together fit `width`: every width above a common cap is cut
// to it, the narrower ones stay.
std::vector<double> capWidest(const std::vector<double> &widths, double width)
{
    std::vector<double> sorted(widths);
    std::sort(sorted.begin(), sorted.end());
    double rest = width;
    double cap = width;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const double share = rest / double(sorted.size() - i);
        if (sorted[i] >= share) {
            cap = share;
            break;
        }
        rest -= sorted[i];
    }
    std::vector<double> out(widths);
    for (double &w : out)
        w = std::min(w, cap);
    return out;
}
} // namespace

// ---- composite

QSizeF QLXPdfComposite::layout(const QLXPdfContext &ctx, double maxW, double maxH)
{
    if (!m_root)
        m_root = build();
    size = m_root ? m_root->layout(ctx, maxW, maxH) : QSizeF(0, 0);
    return size;
}

void QLXPdfComposite::paint(QPainter &p, QPointF at) const
{
    if (m_root)
        m_root->paintAt(p, at);
}

double QLXPdfComposite::naturalWidth(const QLXPdfContext &ctx)
{
    if (!m_root)
        m_root = build();
    return m_root ? m_root->naturalWidth(ctx) : 0;
}

// ---- text

QFont QLXPdfTextSpan::fontOfSize(double pointSize) const
{
    QFont f;
    if (!style.family.isEmpty()) {
        f.setFamilies({style.family});
    }
    f.setPointSizeF(pointSize);
    return f;
}

QFont QLXPdfTextSpan::font() const
{
    return fontOfSize(style.fontSize);
}

QSizeF QLXPdfTextSpan::layout(const QLXPdfContext &ctx, double maxW, double maxH)
{
    Q_UNUSED(maxH);
    const QFontMetricsF fm(font(), ctx.device);
    const double natural = fm.horizontalAdvance(text);
    const bool tooWide = std::isfinite(maxW) && natural > maxW + 0.01;
    m_shownSize = style.fontSize;
    m_shown = text;
    m_wrapped = false;
    if (tooWide && fitFloor) {
        const double floor = std::min(*fitFloor, style.fontSize);
        double pt = std::max(floor, style.fontSize * maxW / natural);
        QFontMetricsF sm(fontOfSize(pt), ctx.device);
        // Advances do not scale exactly with the size: step down until it fits.
        while (pt > floor && sm.horizontalAdvance(text) > maxW + 0.01) {
            pt = std::max(floor, pt - 0.25);
            sm = QFontMetricsF(fontOfSize(pt), ctx.device);
        }
        m_shownSize = pt;
        if (sm.horizontalAdvance(text) > maxW + 0.01)
            m_shown = sm.elidedText(text, Qt::ElideRight, std::max(0.0, maxW));
        size = QSizeF(std::min(std::max(0.0, maxW), sm.horizontalAdvance(m_shown)), sm.height());
        return size;
    }
    m_wrapped = tooWide;
    if (!m_wrapped) {
        size = QSizeF(natural, fm.height());
    } else {
        const QRectF r = fm.boundingRect(QRectF(0, 0, maxW, 1e6), Qt::TextWordWrap | align, text);
        size = QSizeF(maxW, r.height());
    }
    return size;
}

void QLXPdfTextSpan::paint(QPainter &p, QPointF at) const
{
    p.save();
    p.setFont(fontOfSize(m_shownSize > 0 ? m_shownSize : style.fontSize));
    const QColor c = style.color.value_or(QColor(Qt::black));
    p.setPen(QColor::fromRgbF(c.redF(), c.greenF(), c.blueF()));
    const int flags =
        int(align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | (m_wrapped ? Qt::TextWordWrap : 0);
    // A little slack so rounding never drops the last glyph.
    p.drawText(QRectF(at, QSizeF(size.width() + (m_wrapped ? 0 : 1), size.height() + 1)), flags,
               m_shownSize > 0 ? m_shown : text);
    p.restore();
}

// ---- box

QSizeF QLXPdfBox::layout(const QLXPdfContext &ctx, double maxW, double maxH)
{
    const double roomW = maxW - margin.left() - margin.right();
    const double roomH = maxH - margin.top() - margin.bottom();
    const std::optional<double> w = width ? std::optional(std::min(*width, roomW)) : std::nullopt;
    const std::optional<double> h = height ? std::optional(std::min(*height, roomH)) : std::nullopt;
    QSizeF cs(0, 0);
    if (child) {
        const double cw = w.value_or(roomW) - padding.left() - padding.right();
        const double ch = h.value_or(roomH) - padding.top() - padding.bottom();
        cs = child->layout(ctx, std::max(0.0, cw), std::max(0.0, ch));
    }
    double bw = w.value_or(cs.width() + padding.left() + padding.right());
    double bh = h.value_or(cs.height() + padding.top() + padding.bottom());
    bw = finiteOr(bw, cs.width() + padding.left() + padding.right());
    bh = finiteOr(bh, cs.height() + padding.top() + padding.bottom());
    size = QSizeF(bw + margin.left() + margin.right(), bh + margin.top() + margin.bottom());
    return size;
}

void QLXPdfBox::paint(QPainter &p, QPointF at) const
{
    const QRectF outer(at.x() + margin.left(), at.y() + margin.top(),
                       size.width() - margin.left() - margin.right(),
                       size.height() - margin.top() - margin.bottom());
    if (fill)
        p.fillRect(outer, *fill);
    if (!child)
        return;
    const QRectF inner = outer.marginsRemoved(padding);
    double x = inner.left(), y = inner.top();
    if (align & Qt::AlignHCenter)
        x += (inner.width() - child->size.width()) / 2;
    else if (align & Qt::AlignRight)
        x += inner.width() - child->size.width();
    if (align & Qt::AlignVCenter)
        y += (inner.height() - child->size.height()) / 2;
    else if (align & Qt::AlignBottom)
        y += inner.height() - child->size.height();
    if (clip) {
        p.save();
        p.setClipRect(outer, Qt::IntersectClip);
    }
    child->paintAt(p, QPointF(x, y));
    if (clip)
        p.restore();
}

// ---- gap

QSizeF QLXPdfGap::layout(const QLXPdfContext &, double maxW, double maxH)
{
    size = QSizeF(std::min(m_w, finiteOr(maxW, m_w)), std::min(m_h, finiteOr(maxH, m_h)));
    return size;
}

// ---- row / column

QSizeF QLXPdfFlexLine::layout(const QLXPdfContext &ctx, double maxW, double maxH)
{
    const double roomMain = vertical ? maxH : maxW;
    const double roomCross = vertical ? maxW : maxH;
    auto mainOf = [this](QSizeF s) { return vertical ? s.height() : s.width(); };
    auto crossOf = [this](QSizeF s) { return vertical ? s.width() : s.height(); };

    double used = 0;
    int flexSum = 0;
    for (const auto &c : children) {
        if (!c)
            continue;
        if (c->flex > 0) {
            flexSum += c->flex;
            continue;
        }
        const double left = std::max(0.0, roomMain - used);
        used += mainOf(vertical ? c->layout(ctx, roomCross, left) : c->layout(ctx, left, roomCross));
    }
    const double spare = std::isfinite(roomMain) ? std::max(0.0, roomMain - used) : 0.0;
    for (const auto &c : children) {
        if (!c || c->flex <= 0)
            continue;
        const double share = spare * c->flex / flexSum;
        vertical ? c->layout(ctx, roomCross, share) : c->layout(ctx, share, roomCross);
        // A flex child takes its whole share.
        if (vertical)
            c->size.setHeight(share);
        else
            c->size.setWidth(share);
        used += share;
    }

    double crossSize = 0;
    for (const auto &c : children)
        if (c)
            crossSize = std::max(crossSize, crossOf(c->size));
    if (fillCross && std::isfinite(roomCross))
        crossSize = roomCross;
    const double mainSize = (fillMain || mainAtEnd) && std::isfinite(roomMain) ? roomMain : used;

    m_offsets.clear();
    double pos = mainAtEnd ? mainSize - used : 0;
    for (const auto &c : children) {
        if (!c) {
            m_offsets.push_back({});
            continue;
        }
        const double extra = crossSize - crossOf(c->size);
        const double crossPos = cross == Cross::center ? extra / 2 : cross == Cross::end ? extra : 0;
        m_offsets.push_back(vertical ? QPointF(crossPos, pos) : QPointF(pos, crossPos));
        pos += mainOf(c->size);
    }
    size = vertical ? QSizeF(crossSize, mainSize) : QSizeF(mainSize, crossSize);
    return size;
}

void QLXPdfFlexLine::paint(QPainter &p, QPointF at) const
{
    for (size_t i = 0; i < children.size() && i < m_offsets.size(); ++i)
        if (children[i])
            children[i]->paintAt(p, at + m_offsets[i]);
}

// ---- stack

QSizeF QLXPdfStack::layout(const QLXPdfContext &ctx, double maxW, double maxH)
{
    size = QSizeF(finiteOr(maxW, 0), finiteOr(maxH, 0));
    for (auto &e : m_children) {
        const Pins &pin = e.pins;
        const bool pinned = pin.left || pin.top || pin.right || pin.bottom;
        double w = size.width(), h = size.height();
        if (pinned) {
            // A pinned child may be larger than the stack; the clip cuts it.
            w = pin.left && pin.right ? size.width() - *pin.left - *pin.right : kPdfInf;
            h = pin.top && pin.bottom ? size.height() - *pin.top - *pin.bottom : kPdfInf;
        }
        const QSizeF cs = e.node->layout(ctx, w, h);
        double x = 0, y = 0;
        if (pin.left)
            x = *pin.left;
        else if (pin.right)
            x = size.width() - *pin.right - cs.width();
        if (pin.top)
            y = *pin.top;
        else if (pin.bottom)
            y = size.height() - *pin.bottom - cs.height();
        e.offset = QPointF(x, y);
    }
    return size;
}

void QLXPdfStack::paint(QPainter &p, QPointF at) const
{
    p.save();
    if (clip)
        p.setClipRect(QRectF(at, size), Qt::IntersectClip);
    for (const auto &e : m_children)
        e.node->paintAt(p, at + e.offset);
    p.restore();
}

// ---- image

QLXPdfImage::QLXPdfImage(const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        m_image.loadFromData(bytes);
}

QSizeF QLXPdfImage::layout(const QLXPdfContext &, double maxW, double maxH)
{
    size = QSizeF(finiteOr(maxW, m_image.width()), finiteOr(maxH, m_image.height()));
    return size;
}

void QLXPdfImage::paint(QPainter &p, QPointF at) const
{
    if (m_image.isNull() || size.isEmpty())
        return;
    const QSizeF fitted = QSizeF(m_image.size()).scaled(size, Qt::KeepAspectRatio);
    const QRectF target(at.x() + (size.width() - fitted.width()) / 2,
                        at.y() + (size.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Chart pictures hold thin lines and small labels: keep every pixel
    // instead of the writer's default JPEG.
    p.setRenderHint(QPainter::LosslessImageRendering);
    p.drawImage(target, m_image);
    p.restore();
}

// ---- table

QSizeF QLXPdfTable::layout(const QLXPdfContext &ctx, double maxW, double maxH)
{
    Q_UNUSED(maxH);
    size_t n = columns.size();
    for (const auto &r : rows)
        n = std::max(n, r.size());
    std::vector<Column> cols(columns.begin(), columns.end());
    cols.resize(n);

    std::vector<double> base(n, 0.0);
    double fixedSum = 0, fractionSum = 0;
    for (size_t c = 0; c < n; ++c) {
        if (cols[c].kind == Column::fraction) {
            fractionSum += cols[c].value;
            continue;
        }
        if (cols[c].kind == Column::fixed) {
            base[c] = cols[c].value;
        } else {
            for (const auto &r : rows)
                if (c < r.size() && r[c])
                    base[c] = std::max(base[c], r[c]->naturalWidth(ctx));
        }
        fixedSum += base[c];
    }
    const double width = std::isfinite(maxW) ? maxW : fixedSum + fractionSum * 100;
    m_colW.assign(n, 0.0);
    if (fractionSum > 0) {
        const double spare = std::max(0.0, width - fixedSum);
        for (size_t c = 0; c < n; ++c)
            m_colW[c] = cols[c].kind == Column::fraction ? spare * cols[c].value / fractionSum : base[c];
    } else if (widestGiveWay && fixedSum > width) {
        m_colW = capWidest(base, width);
    } else if (fixedSum > 0) {
        for (size_t c = 0; c < n; ++c)
            m_colW[c] = base[c] * width / fixedSum;
    }

    m_rowH.assign(rows.size(), 0.0);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c])
                m_rowH[r] = std::max(m_rowH[r], rows[r][c]->layout(ctx, m_colW[c], kPdfInf).height());
    double h = 0;
    for (double v : m_rowH)
        h += v;
    size = QSizeF(width, h);
    return size;
}

void QLXPdfTable::paint(QPainter &p, QPointF at) const
{
    double y = at.y();
    for (size_t r = 0; r < rows.size(); ++r) {
        double x = at.x();
        for (size_t c = 0; c < m_colW.size(); ++c) {
            if (c < rows[r].size() && rows[r][c])
                rows[r][c]->paintAt(p, QPointF(x, y));
            x += m_colW[c];
        }
        y += m_rowH[r];
    }
    p.save();
    QPen pen(borderColor);
    pen.setWidthF(borderWidth);
    if (borderWidth <= 0)
        pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(at, size));
    double x = at.x();
    for (size_t c = 0; c + 1 < m_colW.size(); ++c) {
        x += m_colW[c];
        p.drawLine(QPointF(x, at.y()), QPointF(x, at.y() + size.height()));
    }
    y = at.y();
    for (size_t r = 0; r + 1 < m_rowH.size(); ++r) {
        y += m_rowH[r];
        p.drawLine(QPointF(at.x(), y), QPointF(at.x() + size.width(), y));
    }
    p.restore();
}

// ---- document

QByteArray QLXPdfDocument::save(QString *error) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72); // one device unit per point
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("PDF writer could not start");
            return {};
        }
        const QLXPdfContext ctx{&writer};
        for (size_t i = 0; i < m_pages.size(); ++i) {
            if (i > 0 && !writer.newPage()) {
                if (error)
                    *error = QStringLiteral("PDF writer could not add a page");
                return {};
            }
            if (!m_pages[i])
                continue;
            m_pages[i]->layout(ctx, kPdfPageWidth, kPdfPageHeight);
            m_pages[i]->paintAt(painter, QPointF(0, 0));
        }
        painter.end();
    }
    buffer.close();
    if (bytes.isEmpty() && error)
        *error = QStringLiteral("PDF writer wrote nothing");
    return bytes;
}

// ---- builders

namespace qlxpdf {
std::shared_ptr<QLXPdfBox> box(QLXPdfNode child)
{
    auto b = std::make_shared<QLXPdfBox>();
    b->child = std::move(child);
    return b;
}

std::shared_ptr<QLXPdfGap> gap(double h, double w)
{
    return std::make_shared<QLXPdfGap>(w, h);
}

std::shared_ptr<QLXPdfFlexLine> column(std::vector<QLXPdfNode> children, QLXPdfFlexLine::Cross cross)
{
    auto c = std::make_shared<QLXPdfFlexLine>(true);
    c->children = std::move(children);
    c->cross = cross;
    return c;
}

std::shared_ptr<QLXPdfFlexLine> row(std::vector<QLXPdfNode> children, QLXPdfFlexLine::Cross cross)
{
    auto r = std::make_shared<QLXPdfFlexLine>(false);
    r->children = std::move(children);
    r->cross = cross;
    return r;
}

QLXPdfNode expanded(QLXPdfNode child)
{
    if (!child)
        child = std::make_shared<QLXPdfGap>(0, 0);
    child->flex = 1;
    return child;
}

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(r, g, b);
}
} // namespace qlxpdf
