/*
 * Lays out a tree of nodes in PDF points and paints it onto A4 pages. Layout goes from the top
 * down: a parent offers a child a largest width and height, the child stores the size it takes and
 * returns it, and the parent works out the child's offset from that. Painting reuses the stored
 * sizes, lines, column widths and offsets, so a node has to be laid out before it is painted;
 * saving does both page by page. Tables also ask their cells for natural and minimum widths before
 * they settle the columns.
 */
#include "pdf/common/qlx_pdf_layout.h"

#include <QBuffer>
#include <QDataStream>
#include <QFontMetricsF>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <deque>

namespace {
// An infinite offer means "no limit" here. A node that would otherwise take the whole offer uses
// this to fall back to a size of its own.
double finiteOr(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

// Widths that together fit `width`: every width above a common cap is cut
// to it, the narrower ones stay.
std::vector<double> capWidest(const std::vector<double> &widths, double width)
{
    // Goes from the narrowest up: a width below an equal share of what is left is granted whole,
    // and the others share the remainder. Widths 10, 50 and 100 in 90: the share is 30, so 10
    // stays; 80 is left for two, the share is 40, and 50 reaches it. The result is 10, 40, 40.
    std::vector<double> sorted(widths);
    std::sort(sorted.begin(), sorted.end());
    double rest = width;
    // Stays at the full width when no share is reached, so widths that already fit together come
    // out unchanged.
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
    // Built by whichever comes first, layout or one of the width queries, and then kept: a tree
    // that exists is not built again for a later layout. A build that gives null is tried again on
    // the next call.
    if (!m_root)
        m_root = build();
    size = m_root ? m_root->layout(ctx, maxW, maxH) : QSizeF(0, 0);
    return size;
}

// Paints only a tree that exists; being const it does not build one, so a composite that was not
// laid out before draws nothing.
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

double QLXPdfComposite::minWidth(const QLXPdfContext &ctx)
{
    if (!m_root)
        m_root = build();
    return m_root ? m_root->minWidth(ctx) : 0;
}

// ---- text

QFont QLXPdfTextSpan::fontOfSize(double pointSize) const
{
    QFont f;
    // Without a family the font keeps the application's default one.
    if (!style.family.isEmpty()) {
        f.setFamilies({style.family});
    }
    f.setPointSizeF(pointSize);
    return f;
}

QFont QLXPdfTextSpan::font() const
{
    return fontOfSize(ownSize());
}

// Splits the text at one point size into lines, each with its start and length in the original
// text and its natural width. With `anywhere` false a word wider than `maxW` stays whole and
// sticks out of its line; widestWord depends on that.
std::vector<QLXPdfTextSpan::Line> QLXPdfTextSpan::breakLines(const QLXPdfContext &ctx, double pointSize,
                                                             double maxW, bool anywhere) const
{
    std::vector<Line> lines;
    // Names like "site_A-02" may break after "_" and "-" as well as at
    // spaces: a zero-width space there offers the break. `original` maps
    // each position of the laid-out text back to the text.
    QString shaped;
    std::vector<int> original;
    shaped.reserve(text.size());
    original.reserve(size_t(text.size()) + 1);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        shaped += c;
        original.push_back(i);
        const bool joiner = c == QLatin1Char('_') || c == QLatin1Char('-');
        // A joiner at either end of the text or next to a space gets no break, so the minus in
        // "-5" or "a -5" stays with its number.
        if (joiner && i > 0 && !text.at(i - 1).isSpace() && i + 1 < text.size() &&
            !text.at(i + 1).isSpace()) {
            shaped += QChar(0x200B);
            // The added space maps to the character after it. "a-b" gives the map 0, 1, 2, 2, 3; a
            // line that ends behind the added space ends at 2 in the original, so it shows "a-"
            // without the extra character.
            original.push_back(i + 1);
        }
    }
    // One entry past the last character, since a line that reaches the end of the text looks up
    // its end position there.
    original.push_back(int(text.size()));
    QTextLayout layout(shaped, fontOfSize(pointSize), ctx.device);
    QTextOption option;
    option.setWrapMode(anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // An unlimited offer becomes a very large finite width, as the line needs a number; a negative
    // one counts as zero.
    const double width = std::isfinite(maxW) ? std::max(0.0, maxW) : 1e9;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        Line l;
        l.start = original[size_t(line.textStart())];
        l.length = original[size_t(line.textStart() + line.textLength())] - l.start;
        l.width = line.naturalTextWidth();
        lines.push_back(l);
    }
    layout.endLayout();
    // Spaces at a break belong to neither line.
    for (Line &l : lines)
        while (l.length > 0 && text.at(l.start + l.length - 1).isSpace())
            --l.length;
    return lines;
}

double QLXPdfTextSpan::widestWord(const QLXPdfContext &ctx, double pointSize) const
{
    // Laid out at no width, every line holds one unbreakable piece.
    double widest = 0;
    for (const Line &l : breakLines(ctx, pointSize, 0, false))
        widest = std::max(widest, l.width);
    return widest;
}

// Measured at the floor size because layout may shrink the text that far before it breaks inside a
// word.
double QLXPdfTextSpan::minWidth(const QLXPdfContext &ctx)
{
    return widestWord(ctx, floorSize());
}

// Tries, in this order: one line at the span's own size, one line at a smaller size, wrapping
// between words at the largest size where the widest word fits, and last the floor size with
// breaks inside words. The chosen size and lines are stored for paint. The height offered is
// ignored, so the result may be taller than `maxH`.
QSizeF QLXPdfTextSpan::layout(const QLXPdfContext &ctx, double maxW, double maxH)
{
    Q_UNUSED(maxH);
    // The small allowance lets a text fit a room of exactly its own measured width, as a table
    // column often gives it, in spite of rounding.
    const double room = std::isfinite(maxW) ? std::max(0.0, maxW) + 0.01 : kPdfInf;
    const double floor = floorSize();
    auto advance = [&](double pt) {
        return QFontMetricsF(fontOfSize(pt), ctx.device).horizontalAdvance(text);
    };
    // Advances do not scale exactly with the size: step down until it fits.
    auto largestFitting = [&](const std::function<double(double)> &widthAt) -> std::optional<double> {
        double pt = ownSize();
        if (widthAt(pt) <= room)
            return pt;
        if (floor >= pt)
            return std::nullopt;
        // First guess in proportion, rounded down to a quarter point: 12 pt that takes 130 in a
        // room of 100 gives 9.23, so 9. The loop then goes down by quarters and ends on the floor
        // itself. The width exceeds the room here, so the division is not by zero.
        pt = std::max(floor, std::floor(pt * room / widthAt(pt) * 4) / 4);
        while (widthAt(pt) > room) {
            if (pt <= floor)
                return std::nullopt;
            pt = std::max(floor, pt - 0.25);
        }
        return pt;
    };
    // The advance measures the text as a single line, which says nothing useful about a text with
    // line breaks; such a text goes straight to the wrapping cases.
    const bool hasBreaks = text.contains(QLatin1Char('\n'));
    double pt = ownSize();
    bool anywhere = false;
    if (!hasBreaks && advance(pt) <= room) {
        // One line at its own size.
    } else if (auto one = hasBreaks ? std::nullopt : largestFitting(advance)) {
        pt = *one; // one line, a little smaller
    } else if (auto words = largestFitting([&](double s) { return widestWord(ctx, s); })) {
        pt = *words; // wrapped between whole words
    } else {
        pt = floor; // a word wider than the room: broken inside it
        anywhere = true;
    }
    m_shownSize = pt;
    m_lines = breakLines(ctx, pt, room, anywhere);
    const QFontMetricsF fm(fontOfSize(pt), ctx.device);
    m_lineHeight = fm.height();
    m_ascent = fm.ascent();
    double widest = 0;
    for (const Line &l : m_lines)
        widest = std::max(widest, l.width);
    // Wrapped text takes the whole width offered, so its lines align within that. A single line
    // takes just its own width, which makes its offset zero whatever the alignment; placing it is
    // then up to the parent, such as a box with its own alignment.
    const double w = m_lines.size() > 1 && std::isfinite(maxW) ? std::max(0.0, maxW) : widest;
    for (Line &l : m_lines) {
        if (align & Qt::AlignHCenter)
            l.x = (w - l.width) / 2;
        else if (align & Qt::AlignRight)
            l.x = w - l.width;
        else
            l.x = 0;
    }
    // A text without lines still takes the height of one line.
    size = QSizeF(w, m_lineHeight * double(std::max<size_t>(1, m_lines.size())));
    return size;
}

QStringList QLXPdfTextSpan::shownLines() const
{
    QStringList out;
    for (const Line &l : m_lines)
        out << text.mid(l.start, l.length);
    return out;
}

// Positions count in the original text, without the added break marks, and match the entries of
// shownLines one to one.
QList<int> QLXPdfTextSpan::shownLineStarts() const
{
    QList<int> out;
    for (const Line &l : m_lines)
        out << l.start;
    return out;
}

void QLXPdfTextSpan::paint(QPainter &p, QPointF at) const
{
    if (m_lines.empty() || text.isEmpty())
        return;
    p.save();
    p.setFont(fontOfSize(m_shownSize > 0 ? m_shownSize : ownSize()));
    const QColor c = style.color.value_or(QColor(Qt::black));
    // Takes over red, green and blue but not alpha, so a translucent colour is drawn opaque.
    p.setPen(QColor::fromRgbF(c.redF(), c.greenF(), c.blueF()));
    // drawText places the baseline at the given point, so the first line starts one ascent below
    // the top.
    double y = at.y() + m_ascent;
    for (const Line &l : m_lines) {
        if (l.length > 0)
            p.drawText(QPointF(at.x() + l.x, y), text.mid(l.start, l.length));
        y += m_lineHeight;
    }
    p.restore();
}

// ---- box

QSizeF QLXPdfBox::layout(const QLXPdfContext &ctx, double maxW, double maxH)
{
    // Margins lie outside `width` and `height`, padding inside. A box of width 100 with padding 5
    // and margin 10 on each side, offered 300, gives its child 90 and reports 120.
    const double roomW = maxW - margin.left() - margin.right();
    const double roomH = maxH - margin.top() - margin.bottom();
    // A set width is cut to the room; an infinite one therefore means "take all that is offered".
    const std::optional<double> w = width ? std::optional(std::min(*width, roomW)) : std::nullopt;
    const std::optional<double> h = height ? std::optional(std::min(*height, roomH)) : std::nullopt;
    QSizeF cs(0, 0);
    if (child) {
        const double cw = w.value_or(roomW) - padding.left() - padding.right();
        const double ch = h.value_or(roomH) - padding.top() - padding.bottom();
        cs = child->layout(ctx, std::max(0.0, cw), std::max(0.0, ch));
    }
    // Without a set width or height the box wraps its child and padding.
    double bw = w.value_or(cs.width() + padding.left() + padding.right());
    double bh = h.value_or(cs.height() + padding.top() + padding.bottom());
    // Still infinite only when both the wish and the offer are; the box then wraps its child as
    // well.
    bw = finiteOr(bw, cs.width() + padding.left() + padding.right());
    bh = finiteOr(bh, cs.height() + padding.top() + padding.bottom());
    // The minimum wins over a set height and over the room offered, and the box also grows to hold
    // its content, so it can end up taller than `maxH`.
    if (minHeight)
        bh = std::max({bh, *minHeight, cs.height() + padding.top() + padding.bottom()});
    size = QSizeF(bw + margin.left() + margin.right(), bh + margin.top() + margin.bottom());
    return size;
}

// A finite set width answers for the box even when its child needs more. An infinite one says
// nothing about a minimum, so the child is asked instead.
double QLXPdfBox::minWidth(const QLXPdfContext &ctx)
{
    const double outside = margin.left() + margin.right();
    if (width && std::isfinite(*width))
        return *width + outside;
    return (child ? child->minWidth(ctx) : 0) + padding.left() + padding.right() + outside;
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
    // Alignment moves the child by the size its layout stored. A centred child larger than the
    // inner area gets a negative shift and sticks out equally on both sides.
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
        // Clips to the box without its margins, not to the padded area, so a child may still draw
        // over the padding.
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
    // A gap shrinks to a smaller offer and keeps its own size under an unlimited one.
    size = QSizeF(std::min(m_w, finiteOr(maxW, m_w)), std::min(m_h, finiteOr(maxH, m_h)));
    return size;
}

// ---- row / column

QSizeF QLXPdfFlexLine::layout(const QLXPdfContext &ctx, double maxW, double maxH)
{
    // "Main" is the direction in which the children follow one another, "cross" the other one; the
    // rest of the method is the same for rows and columns.
    const double roomMain = vertical ? maxH : maxW;
    const double roomCross = vertical ? maxW : maxH;
    auto mainOf = [this](QSizeF s) { return vertical ? s.height() : s.width(); };
    auto crossOf = [this](QSizeF s) { return vertical ? s.width() : s.height(); };

    // Children without flex go first, because the flex ones share what is left. In a row of 300
    // with fixed children of 60 and 40, the spare 200 goes to flex 1 and flex 3 as 50 and 150.
    double used = 0;
    int flexSum = 0;
    for (const auto &c : children) {
        if (!c)
            continue;
        if (c->flex > 0) {
            flexSum += c->flex;
            continue;
        }
        // Each of these is offered what the ones before it left, down to zero.
        const double left = std::max(0.0, roomMain - used);
        used += mainOf(vertical ? c->layout(ctx, roomCross, left) : c->layout(ctx, left, roomCross));
    }
    // Under an unlimited offer there is nothing definite to share, so flex children get zero.
    const double spare = std::isfinite(roomMain) ? std::max(0.0, roomMain - used) : 0.0;
    for (const auto &c : children) {
        if (!c || c->flex <= 0)
            continue;
        // Reached only for a child with positive flex, which the first loop has added to the sum,
        // so the divisor is above zero.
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
    // Pushing the children to the end needs the full room too; otherwise there would be no free
    // space in front of them.
    const double mainSize = (fillMain || mainAtEnd) && std::isfinite(roomMain) ? roomMain : used;

    m_offsets.clear();
    double pos = mainAtEnd ? mainSize - used : 0;
    for (const auto &c : children) {
        if (!c) {
            // A null child keeps an entry, so that an offset and its child share the same index in
            // paint.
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
    // Before a layout there are no offsets, so nothing is painted.
    for (size_t i = 0; i < children.size() && i < m_offsets.size(); ++i)
        if (children[i])
            children[i]->paintAt(p, at + m_offsets[i]);
}

// ---- stack

QSizeF QLXPdfStack::layout(const QLXPdfContext &ctx, double maxW, double maxH)
{
    // The stack takes the whole offer and does not measure its children for it; an unlimited
    // direction counts as zero.
    size = QSizeF(finiteOr(maxW, 0), finiteOr(maxH, 0));
    for (auto &e : m_children) {
        const Pins &pin = e.pins;
        const bool pinned = pin.left || pin.top || pin.right || pin.bottom;
        double w = size.width(), h = size.height();
        // Two opposite pins fix the room between them: left 10 and right 20 in a stack 200 wide
        // offer 170. A pinned child without such a pair has no limit in that direction. An
        // unpinned one is offered the whole stack and sits at its top left.
        if (pinned) {
            // A pinned child may be larger than the stack; the clip cuts it.
            w = pin.left && pin.right ? size.width() - *pin.left - *pin.right : kPdfInf;
            h = pin.top && pin.bottom ? size.height() - *pin.top - *pin.bottom : kPdfInf;
        }
        const QSizeF cs = e.node->layout(ctx, w, h);
        // Left wins over right and top over bottom; with both set, the second has already gone
        // into the size offered.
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
    // Later children are painted over earlier ones.
    for (const auto &e : m_children)
        e.node->paintAt(p, at + e.offset);
    p.restore();
}

// ---- image

namespace {
// A vector drawing: this tag, its width and height in points, then the
// recorded painter commands.
const QByteArray kVectorTag = QByteArrayLiteral("QLXVPIC1");
} // namespace

// The tag decides between a vector drawing and an encoded bitmap. Tagged bytes that turn out
// incomplete leave the image without any picture; they are not tried as a bitmap.
QLXPdfImage::QLXPdfImage(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (qlxpdf::isVectorPicture(bytes)) {
        // The fields after the tag have to be read in the order in which vectorPicture writes
        // them: width, height, commands.
        QDataStream in(bytes.mid(kVectorTag.size()));
        double w = 0, h = 0;
        QByteArray commands;
        in >> w >> h >> commands;
        auto picture = std::make_unique<QPicture>();
        if (in.status() == QDataStream::Ok && w > 0 && h > 0 && !commands.isEmpty())
            picture->setData(commands.constData(), uint(commands.size()));
        // Also null when the check above failed and no data was set, so this one test covers both
        // cases.
        if (!picture->isNull()) {
            m_vector = std::move(picture);
            m_vectorSize = QSizeF(w, h);
        }
        return;
    }
    m_image = decodedPicture(bytes);
}

QImage QLXPdfImage::decodedPicture(const QByteArray &bytes)
{
    // The frame of every page draws the same background and logo: decoded
    // once, and one image for the writer, which then embeds it once per
    // document instead of decoding and compressing it again on every page.
    // An entry holds its bytes, so a buffer it names is never another's.
    struct Entry
    {
        QByteArray bytes;
        QImage image;
    };
    // The cache is shared by all images of the process. The lock is held while decoding too, so a
    // second thread waits for the entry instead of decoding the same picture again.
    static QMutex lock;
    static std::deque<Entry> cache;
    constexpr size_t kEntries = 4;
    const QMutexLocker hold(&lock);
    for (const Entry &e : cache)
        if (e.bytes.constData() == bytes.constData() && e.bytes.size() == bytes.size())
            return e.image;
    QImage image;
    image.loadFromData(bytes);
    // A failed decode is not stored and is tried again on the next call.
    if (image.isNull())
        return image;
    cache.push_back({bytes, image});
    // The entry added first goes first, however recently it was used.
    if (cache.size() > kEntries)
        cache.pop_front();
    return image;
}

// Defined here, where QPicture is a complete type, which deleting the held picture needs.
QLXPdfImage::~QLXPdfImage() = default;

// Points for a vector drawing, pixels for a bitmap. For painting only the ratio of the sides
// matters; layout takes the numbers as points when the offer has no limit.
QSizeF QLXPdfImage::pictureSize() const
{
    return m_vector ? m_vectorSize : QSizeF(m_image.size());
}

QSizeF QLXPdfImage::layout(const QLXPdfContext &, double maxW, double maxH)
{
    const QSizeF own = pictureSize();
    size = QSizeF(finiteOr(maxW, own.width()), finiteOr(maxH, own.height()));
    return size;
}

void QLXPdfImage::paint(QPainter &p, QPointF at) const
{
    if (isNull() || size.isEmpty())
        return;
    const QSizeF own = pictureSize();
    if (own.isEmpty())
        return;
    // Keeps the proportions and centres the rest: a picture of 200 by 100 in an area of 100 by 100
    // is drawn 100 by 50, with 25 free above and below.
    const QSizeF fitted = own.scaled(size, Qt::KeepAspectRatio);
    const QRectF target(at.x() + (size.width() - fitted.width()) / 2,
                        at.y() + (size.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    p.save();
    if (m_vector) {
        // The clip comes before the shift and the scaling, because `target` is in the caller's
        // coordinates.
        p.setClipRect(target, Qt::IntersectClip);
        p.translate(target.topLeft());
        p.scale(fitted.width() / own.width(), fitted.height() / own.height());
        // Playback scales by the device's resolution over the recording's;
        // the drawing is in points whatever the device, so undo that.
        if (QPaintDevice *device = p.device();
            device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0)
            p.scale(double(m_vector->logicalDpiX()) / device->logicalDpiX(),
                    double(m_vector->logicalDpiY()) / device->logicalDpiY());
        // For a recording at 96 dpi played on a writer at 72, playback scales by 0.75 and the
        // factor 96/72 set above cancels it.
        p.drawPicture(QPointF(0, 0), *m_vector);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Chart pictures hold thin lines and small labels: keep every pixel
        // instead of the writer's default JPEG.
        p.setRenderHint(QPainter::LosslessImageRendering);
        p.drawImage(target, m_image);
    }
    p.restore();
}

// ---- table

namespace {
// Gathers the text spans of a subtree, parents before children. The pointers are borrowed and hold
// only as long as the tree does.
void collectSpans(const QLXPdfNode &node, std::vector<QLXPdfTextSpan *> &out)
{
    if (!node)
        return;
    if (auto *t = dynamic_cast<QLXPdfTextSpan *>(node.get()))
        out.push_back(t);
    node->forEachChild([&out](const QLXPdfNode &c) { collectSpans(c, out); });
}

// Widths in proportion to what each column asks for, none below its floor:
// long texts side by side then wrap onto about as many lines each.
std::vector<double> shareInProportion(const std::vector<double> &asked, const std::vector<double> &floors,
                                      double width)
{
    const size_t n = asked.size();
    std::vector<bool> pinned(n, false);
    std::vector<double> out(floors);
    // A round that goes on has pinned at least one more column, so n + 1 rounds are enough. Asked
    // 100, 300, 50 with floors 0, 0, 45 in 300: the first round gives the last column 33.3, so it
    // is pinned at 45; the second shares 255 over 400 and gives 63.75, 191.25, 45.
    for (size_t round = 0; round <= n; ++round) {
        double room = width, askedSum = 0;
        for (size_t c = 0; c < n; ++c)
            pinned[c] ? room -= floors[c] : askedSum += asked[c];
        // Every column is pinned, or the others ask for nothing: there is nothing left to divide.
        if (askedSum <= 0)
            break;
        const double scale = std::max(0.0, room) / askedSum;
        bool changed = false;
        for (size_t c = 0; c < n; ++c) {
            if (pinned[c])
                continue;
            out[c] = asked[c] * scale;
            if (out[c] < floors[c]) {
                pinned[c] = true;
                out[c] = floors[c];
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    return out;
}
} // namespace

// Measures the cells for what each column wants and needs, then picks one way of dividing the
// width. The cells are measured at their current text size, so chooseTextSize can call this again
// for each size it tries.
std::vector<double> QLXPdfTable::widthsFor(const QLXPdfContext &ctx, double width) const
{
    size_t n = columns.size();
    for (const auto &r : rows)
        n = std::max(n, r.size());
    // Rows may have more cells than there are declared columns; the extra columns get the default
    // settings.
    std::vector<Column> cols(columns.begin(), columns.end());
    cols.resize(n);
    std::vector<const std::vector<QLXPdfNode> *> all;
    for (const auto &r : rows)
        all.push_back(&r);
    // Sizing rows count for the widths although layout and paint leave them out.
    for (const auto &r : sizingRows)
        all.push_back(&r);

    // What the texts that fit a fair share of the width take: those keep it.
    const double fair = std::isfinite(width) && n > 0 ? width / double(n) : kPdfInf;
    // `base` is the widest natural width in a column, `least` the widest minimum, `kept` the
    // widest text within the fair share. With 300 for three columns the share is 100; texts of 40,
    // 80 and 250 in one column give `base` 250 and `kept` 80.
    std::vector<double> base(n, 0.0), least(n, 0.0), kept(n, 0.0);
    double fixedSum = 0, fractionSum = 0;
    bool allContent = true;
    for (size_t c = 0; c < n; ++c) {
        // Cells in fraction columns are not measured; such a column lives on the spare width
        // alone.
        if (cols[c].kind == Column::fraction) {
            fractionSum += cols[c].value;
            continue;
        }
        if (cols[c].kind == Column::fixed) {
            base[c] = least[c] = cols[c].value;
            allContent = false;
        } else {
            for (const auto *r : all)
                if (c < r->size() && (*r)[c]) {
                    const double natural = (*r)[c]->naturalWidth(ctx);
                    if (natural <= fair)
                        kept[c] = std::max(kept[c], natural);
                    base[c] = std::max(base[c], natural);
                    least[c] = std::max(least[c], (*r)[c]->minWidth(ctx));
                }
            // A cell can report a minimum above its natural width; the cut keeps `base - least`
            // from going negative below.
            least[c] = std::min(least[c], base[c]);
        }
        fixedSum += base[c];
    }
    // With no limit, one unit of fraction counts as 100 points: fixed columns of 80 with fractions
    // 1 and 2 make 380.
    if (!std::isfinite(width))
        width = fixedSum + fractionSum * 100;
    std::vector<double> colW(n, 0.0);
    double keptSum = 0;
    for (double v : kept)
        keptSum += v;
    if (fractionSum > 0) {
        // When the other columns already fill the width, the fraction columns get zero.
        const double spare = std::max(0.0, width - fixedSum);
        for (size_t c = 0; c < n; ++c)
            colW[c] = cols[c].kind == Column::fraction ? spare * cols[c].value / fractionSum : base[c];
    } else if (shareByNeed && allContent && fixedSum > width && keptSum <= width) {
        // Short texts keep their room on one line; the long ones share the
        // rest by their length.
        colW = shareInProportion(base, kept, width);
    } else if ((widestGiveWay || shareByNeed) && fixedSum > width) {
        // Also the way out for `shareByNeed` when the short texts alone exceed the width or a
        // column has a fixed width.
        colW = capWidest(base, width);
    } else if (allContent && fixedSum > width) {
        // Too wide: every column keeps room for its widest word where it can,
        // and gives up what its longer texts would take beyond that in
        // proportion, so their texts wrap instead.
        double leastSum = 0;
        for (double v : least)
            leastSum += v;
        // Base 100 and 300, least 40 and 60, in 250: the 150 beyond the minimums is half of the
        // stretch of 300, so the columns get 40 + 30 = 70 and 60 + 120 = 180. If even the minimums
        // do not fit, they are scaled down together.
        const double stretch = fixedSum - leastSum;
        for (size_t c = 0; c < n; ++c)
            colW[c] = leastSum <= width
                          ? least[c] + (stretch > 0 ? (base[c] - least[c]) * (width - leastSum) / stretch : 0)
                          : least[c] * width / leastSum;
    } else if (fixedSum > 0) {
        // Scales the columns to fill the width exactly: 50 and 100 in 300 become 100 and 200.
        // Fixed columns are scaled as well, up or down.
        for (size_t c = 0; c < n; ++c)
            colW[c] = base[c] * width / fixedSum;
    }
    return colW;
}

// Gives all texts of the table, sizing rows included, one common size. `oneTextSize` has to be
// set, as it is the lower limit.
void QLXPdfTable::chooseTextSize(const QLXPdfContext &ctx, double width)
{
    std::vector<QLXPdfTextSpan *> spans;
    for (const auto *set : {&rows, &sizingRows})
        for (const auto &r : *set)
            for (const auto &cell : r)
                collectSpans(cell, spans);
    double top = 0;
    for (auto *t : spans) {
        t->sizeOverride.reset();
        // Starts from the largest size among the spans, so a span with a smaller size of its own
        // can be raised to the common one.
        top = std::max(top, t->style.fontSize);
    }
    // Keeps the limit from lying above the starting size: a limit of 6 with texts of 5 gives 5 and
    // no steps.
    const double floor = std::min(*oneTextSize, top);
    // Leaves the tried size set on the spans, so the chosen size has to be set again after the
    // search.
    auto fitsAt = [&](double pt) {
        for (auto *t : spans)
            t->sizeOverride = pt;
        const std::vector<double> colW = widthsFor(ctx, width);
        for (const auto *set : {&rows, &sizingRows})
            for (const auto &r : *set) {
                // Head cells may wrap between their words; values stay on one line.
                const bool head = !rows.empty() && &r == &rows.front();
                for (size_t c = 0; c < r.size() && c < colW.size(); ++c)
                    if (r[c] && (head ? r[c]->minWidth(ctx) : r[c]->naturalWidth(ctx)) > colW[c] + 0.01)
                        return false;
            }
        return true;
    };
    // The largest size, in quarter points, at which every value of the table
    // fits its column on one line; the floor when none does.
    const int steps = std::max(0, int(std::ceil((top - floor) * 4 - 1e-9)));
    // From 9 down to a floor of 7.6 there are six steps: 8.75, 8.5, 8.25, 8, 7.75 and then the
    // floor itself instead of 7.5.
    auto sizeAt = [&](int k) { return k >= steps ? floor : top - 0.25 * k; };
    int low = 0, high = steps;
    if (fitsAt(top)) {
        high = 0;
    } else {
        low = 1;
        // Halving relies on a smaller size fitting whenever a larger one does. `high` is a step
        // that fits or the last one, which is taken without a test of its own.
        while (low < high) {
            const int mid = (low + high) / 2;
            if (fitsAt(sizeAt(mid)))
                high = mid;
            else
                low = mid + 1;
        }
    }
    const double pt = sizeAt(high);
    for (auto *t : spans)
        t->sizeOverride = pt;
    m_textSize = pt;
}

QSizeF QLXPdfTable::layout(const QLXPdfContext &ctx, double maxW, double maxH)
{
    Q_UNUSED(maxH);
    // Has to come before the widths, which are measured at the size chosen here.
    if (oneTextSize)
        chooseTextSize(ctx, maxW);
    m_colW = widthsFor(ctx, maxW);
    const size_t n = m_colW.size();
    double width = 0;
    for (double v : m_colW)
        width += v;
    // The table takes the full width offered even when its columns add up to something else; the
    // outer border follows this width.
    if (std::isfinite(maxW))
        width = maxW;

    // A cell whose text wraps makes its whole row taller; then every cell is
    // laid out again at the row's height, so fills and centring take it all.
    m_rowH.assign(rows.size(), 0.0);
    for (size_t r = 0; r < rows.size(); ++r) {
        // The unlimited height makes a cell report what its content needs; a box that wants to
        // fill its height falls back to its content here and fills the row only in the second
        // pass.
        for (size_t c = 0; c < rows[r].size() && c < n; ++c)
            if (rows[r][c])
                m_rowH[r] = std::max(m_rowH[r], rows[r][c]->layout(ctx, m_colW[c], kPdfInf).height());
        for (size_t c = 0; c < rows[r].size() && c < n; ++c)
            if (rows[r][c])
                rows[r][c]->layout(ctx, m_colW[c], m_rowH[r]);
    }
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
    // The grid is drawn after the cells, so their fills do not cover it.
    p.save();
    QPen pen(borderColor);
    pen.setWidthF(borderWidth);
    // A width of zero or less gives the thinnest line the device draws, whatever the scaling.
    if (borderWidth <= 0)
        pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(at, size));
    double x = at.x();
    // Only the lines between columns; the rectangle already drew the outer edges. Adding one to
    // `c` instead of subtracting from the size keeps an empty, unsigned size from wrapping round.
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

namespace {
void buildAllIn(const QLXPdfNode &node)
{
    if (!node)
        return;
    // Built before the walk goes on to the children, so that it finds a composite with its tree in
    // place.
    if (auto *composite = dynamic_cast<QLXPdfComposite *>(node.get()))
        composite->buildTree();
    // Sizing rows are measured though not painted, so composites in them need their trees as well.
    if (auto *table = dynamic_cast<QLXPdfTable *>(node.get()))
        for (const auto &row : table->sizingRows)
            for (const QLXPdfNode &cell : row)
                buildAllIn(cell);
    node->forEachChild([](const QLXPdfNode &child) { buildAllIn(child); });
}
} // namespace

// Builds the trees without laying anything out, so it needs no painter or device. The document is
// const, but the nodes it holds do change.
void QLXPdfDocument::buildAll() const
{
    for (const QLXPdfNode &page : m_pages)
        buildAllIn(page);
}

// Returns an empty array on failure and puts the reason into `error` when one is given.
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
        // Declared after the writer, so it is destroyed before it, on the early returns too.
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("PDF writer could not start");
            return {};
        }
        // Text is measured against the writer itself, so the widths found in layout match what is
        // painted.
        const QLXPdfContext ctx{&writer};
        for (size_t i = 0; i < m_pages.size(); ++i) {
            // Starting the painter already opens the first page, so a new one is added from the
            // second on.
            if (i > 0 && !writer.newPage()) {
                if (error)
                    *error = QStringLiteral("PDF writer could not add a page");
                return {};
            }
            // A null page leaves a blank sheet, which keeps the numbers of the pages after it.
            if (!m_pages[i])
                continue;
            m_pages[i]->layout(ctx, kPdfPageWidth, kPdfPageHeight);
            m_pages[i]->paintAt(painter, QPointF(0, 0));
        }
        // Ending the painter finishes the PDF, so it comes before the buffer is closed and the
        // bytes are looked at.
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

// Takes the height first, while the node's constructor takes the width first.
std::shared_ptr<QLXPdfGap> gap(double h, double w)
{
    return std::make_shared<QLXPdfGap>(w, h);
}

// The flag given to the line makes it vertical; row passes false.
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

// A null child becomes an empty gap that still takes up its share. The flex is set on the node
// itself, so it shows wherever that node is shared.
QLXPdfNode expanded(QLXPdfNode child)
{
    if (!child)
        child = std::make_shared<QLXPdfGap>(0, 0);
    child->flex = 1;
    return child;
}

// The parts run from 0 to 1, not to 255: `rgb(1, 0, 0)` is full red.
QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(r, g, b);
}

// Records the drawing into bytes that QLXPdfImage plays back. The result is empty when a side of
// the size is not positive, there is no function, the function returns false, or nothing was
// recorded.
QByteArray vectorPicture(QSizeF size, const std::function<bool(QPaintDevice &)> &draw)
{
    if (size.isEmpty() || !draw)
        return {};
    QPicture picture;
    if (!draw(picture) || picture.isNull())
        return {};
    QByteArray bytes = kVectorTag;
    // Appending keeps the tag in front. The commands go in as a byte array, which the stream
    // stores with its length, so the reader knows where they end.
    QDataStream out(&bytes, QIODevice::Append);
    out << size.width() << size.height() << QByteArray(picture.data(), qsizetype(picture.size()));
    return out.status() == QDataStream::Ok ? bytes : QByteArray();
}

// Looks at the tag alone; whether the rest is complete is found out when the image is constructed.
bool isVectorPicture(const QByteArray &bytes)
{
    return bytes.startsWith(kVectorTag);
}
} // namespace qlxpdf
