#pragma once
// A small layout layer over QPdfWriter/QPainter: boxes, rows and columns,
// stacks with pinned children and clipping, tables with fixed, fractional and
// content column widths, text and pictures. Lengths are PDF points (the
// writer runs at 72 dpi). Pages are laid out when the document is saved.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;
class QPicture;

inline constexpr double kPdfInf = std::numeric_limits<double>::infinity();
inline constexpr double kPdfPageWidth = 595.2755905511812;  // A4 in points
inline constexpr double kPdfPageHeight = 841.8897637795277; // A4 in points

struct QLXPdfContext
{
    QPaintDevice *device = nullptr; // for font metrics; the writer while saving
};

class QLXPdfWidget;
using QLXPdfNode = std::shared_ptr<QLXPdfWidget>;

class QLXPdfWidget
{
public:
    virtual ~QLXPdfWidget() = default;
    // Lays the element out within the given room and keeps and returns its size.
    virtual QSizeF layout(const QLXPdfContext &ctx, double maxW, double maxH) = 0;
    // Paints at `at` (its top-left corner) with the size of the last layout.
    virtual void paint(QPainter &p, QPointF at) const = 0;
    // Paints and remembers where: containers paint their children this way.
    void paintAt(QPainter &p, QPointF at) const
    {
        m_paintedAt = at;
        paint(p, at);
    }
    // The box the element took in the last painting.
    QRectF paintedRect() const { return QRectF(m_paintedAt, size); }
    // The width it takes when nothing limits it (content-sized table columns).
    virtual double naturalWidth(const QLXPdfContext &ctx) { return layout(ctx, kPdfInf, kPdfInf).width(); }
    // The narrowest width it can take without breaking a word (wrapping
    // texts); its natural width for elements that cannot wrap.
    virtual double minWidth(const QLXPdfContext &ctx) { return naturalWidth(ctx); }
    // Visits the direct children (after a layout for built elements).
    virtual void forEachChild(const std::function<void(const QLXPdfNode &)> &fn) const { Q_UNUSED(fn); }

    QSizeF size;
    int flex = 0; // > 0: shares the room left over in a row or column

private:
    mutable QPointF m_paintedAt;
};

// An element that builds its tree when it is laid out.
class QLXPdfComposite : public QLXPdfWidget
{
public:
    QSizeF layout(const QLXPdfContext &ctx, double maxW, double maxH) override;
    void paint(QPainter &p, QPointF at) const override;
    double naturalWidth(const QLXPdfContext &ctx) override;
    double minWidth(const QLXPdfContext &ctx) override;
    void forEachChild(const std::function<void(const QLXPdfNode &)> &fn) const override
    {
        if (m_root)
            fn(m_root);
    }
    const QLXPdfNode &root() const { return m_root; }
    // Builds the tree now rather than at the first layout.
    void buildTree()
    {
        if (!m_root)
            m_root = build();
    }

protected:
    virtual QLXPdfNode build() = 0;

private:
    QLXPdfNode m_root;
};

struct QLXPdfTextStyle
{
    QString family;              // empty: the painter's default font
    double fontSize = 10;        // points
    std::optional<QColor> color; // RGB only; none: black
};

// One span of text. Nothing of it is ever cut: a text wider than its room
// wraps onto more lines, at word breaks where it can and anywhere in a word
// only when a single word is wider than the room. With a fit floor it is
// drawn smaller first, down to the floor: on one line when that is enough,
// else at the largest size whose words all fit, wrapping between them.
class QLXPdfTextSpan : public QLXPdfWidget
{
public:
    QLXPdfTextSpan(QString text, QLXPdfTextStyle style, Qt::Alignment align = Qt::AlignLeft)
        : text(std::move(text)), style(std::move(style)), align(align)
    {
    }
    QSizeF layout(const QLXPdfContext &ctx, double maxW, double maxH) override;
    void paint(QPainter &p, QPointF at) const override;
    double minWidth(const QLXPdfContext &ctx) override;
    QFont font() const;
    // As the last layout drew it: the font size and the lines.
    double shownFontSize() const { return m_shownSize; }
    QStringList shownLines() const;
    // Where each of those lines starts in `text`.
    QList<int> shownLineStarts() const;
    // Every line together: the whole text when nothing was lost.
    QString shownText() const { return shownLines().join(QString()); }

    QString text;
    QLXPdfTextStyle style;
    Qt::Alignment align;
    std::optional<double> fitFloor; // smallest font size a text is drawn at to fit
    // A size set from outside (one size for a whole table): drawn at it,
    // never smaller, wrapping when it does not fit.
    std::optional<double> sizeOverride;
    double ownSize() const { return sizeOverride.value_or(style.fontSize); }

private:
    struct Line
    {
        int start = 0, length = 0;
        double x = 0, width = 0;
    };
    QFont fontOfSize(double pointSize) const;
    double floorSize() const
    {
        return sizeOverride ? *sizeOverride : fitFloor ? std::min(*fitFloor, ownSize()) : ownSize();
    }
    // The lines of the text at `pointSize` within `maxW`; words are broken
    // only when `anywhere`.
    std::vector<Line> breakLines(const QLXPdfContext &ctx, double pointSize, double maxW,
                                 bool anywhere) const;
    double widestWord(const QLXPdfContext &ctx, double pointSize) const;
    double m_shownSize = 0;
    double m_lineHeight = 0, m_ascent = 0;
    std::vector<Line> m_lines;
};

// A box: optional requested size (limited to its room; kPdfInf fills it),
// inner padding, outer margin, fill, clipping and the child's alignment.
class QLXPdfBox : public QLXPdfWidget
{
public:
    QSizeF layout(const QLXPdfContext &ctx, double maxW, double maxH) override;
    void paint(QPainter &p, QPointF at) const override;
    void forEachChild(const std::function<void(const QLXPdfNode &)> &fn) const override
    {
        if (child)
            fn(child);
    }

    double minWidth(const QLXPdfContext &ctx) override;

    std::optional<double> width, height;
    std::optional<double> minHeight; // the box grows past it for a taller child
    QMarginsF padding, margin;
    std::optional<QColor> fill;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool clip = false;
    QLXPdfNode child;
};

// Empty room of a fixed size (a gap in a column or row).
class QLXPdfGap : public QLXPdfWidget
{
public:
    QLXPdfGap(double w, double h) : m_w(w), m_h(h) {}
    QSizeF layout(const QLXPdfContext &, double maxW, double maxH) override;
    void paint(QPainter &, QPointF) const override {}

private:
    double m_w, m_h;
};

// Children one after the other, top to bottom (column) or left to right (row).
// Flex children share what the others leave of the main axis.
class QLXPdfFlexLine : public QLXPdfWidget
{
public:
    enum class Cross { start, center, end };
    explicit QLXPdfFlexLine(bool vertical) : vertical(vertical) {}
    QSizeF layout(const QLXPdfContext &ctx, double maxW, double maxH) override;
    void paint(QPainter &p, QPointF at) const override;
    void forEachChild(const std::function<void(const QLXPdfNode &)> &fn) const override
    {
        for (const auto &c : children)
            if (c)
                fn(c);
    }

    bool vertical;
    Cross cross = Cross::start;
    bool fillMain = false;  // take all the room along the main axis
    bool fillCross = false; // take all the room across
    bool mainAtEnd = false; // children packed at the end of the main axis
    std::vector<QLXPdfNode> children;

private:
    std::vector<QPointF> m_offsets;
};

// Children on top of each other, as large as its room; a child with pins is
// placed at those distances from the edges, unpinned children get the whole
// stack and sit at its top-left corner.
class QLXPdfStack : public QLXPdfWidget
{
public:
    struct Pins
    {
        std::optional<double> left, top, right, bottom;
    };
    QSizeF layout(const QLXPdfContext &ctx, double maxW, double maxH) override;
    void paint(QPainter &p, QPointF at) const override;
    void add(QLXPdfNode child, Pins pins = {}) { m_children.push_back({std::move(child), pins, {}}); }
    void forEachChild(const std::function<void(const QLXPdfNode &)> &fn) const override
    {
        for (const auto &e : m_children)
            fn(e.node);
    }
    QPointF childOffset(int i) const { return m_children.at(size_t(i)).offset; }

    bool clip = false;

private:
    struct Entry
    {
        QLXPdfNode node;
        Pins pins;
        QPointF offset;
    };
    std::vector<Entry> m_children;
};

// A picture scaled to fit its room with its aspect ratio kept, centred:
// a PNG (or any Qt image), or a vector drawing made by
// qlxpdf::vectorPicture, which the writer keeps as lines, shapes and text;
// nothing when the bytes are neither.
class QLXPdfImage : public QLXPdfWidget
{
public:
    explicit QLXPdfImage(const QByteArray &bytes);
    ~QLXPdfImage() override;
    QSizeF layout(const QLXPdfContext &ctx, double maxW, double maxH) override;
    void paint(QPainter &p, QPointF at) const override;
    bool isNull() const { return m_image.isNull() && !m_vector; }
    bool isVector() const { return bool(m_vector); }
    // The size of the picture itself (pixels, or points of a vector drawing).
    QSizeF pictureSize() const;

private:
    // A raster picture decoded, the same image for the same bytes.
    static QImage decodedPicture(const QByteArray &bytes);
    QImage m_image;
    std::unique_ptr<QPicture> m_vector;
    QSizeF m_vectorSize;
};

// A table as wide as its room. Column widths start fixed, fractional or as
// wide as the widest cell; fixed and content widths are then scaled in
// proportion to fill the width, fractions share what fixed columns leave.
// With `widestGiveWay`, columns that are together too wide for the room are
// narrowed from the widest down instead, so short columns keep their width.
class QLXPdfTable : public QLXPdfWidget
{
public:
    struct Column
    {
        enum Kind { fixed, fraction, content } kind = fraction;
        double value = 1;
    };
    bool widestGiveWay = false;
    // Content columns too wide for the room: texts that fit a fair share of
    // the width keep their room on one line, and the longer texts share the
    // rest in proportion to their length, so they wrap onto about as many
    // lines each.
    bool shareByNeed = false;
    // Every text of the table at one size: the largest (down to this floor)
    // at which each value fits its column on one line and each head cell
    // between its words; below that they wrap.
    std::optional<double> oneTextSize;
    // Rows that count for the column widths and the text size but are not
    // shown: the rest of a table printed in parts, so all parts match.
    std::vector<std::vector<QLXPdfNode>> sizingRows;
    double textSize() const { return m_textSize; }
    QSizeF layout(const QLXPdfContext &ctx, double maxW, double maxH) override;
    void paint(QPainter &p, QPointF at) const override;
    void forEachChild(const std::function<void(const QLXPdfNode &)> &fn) const override
    {
        for (const auto &r : rows)
            for (const auto &c : r)
                if (c)
                    fn(c);
    }

    std::vector<Column> columns; // missing entries count as fraction 1
    std::vector<std::vector<QLXPdfNode>> rows;
    QColor borderColor = Qt::black;
    double borderWidth = 1; // 0: the thinnest line the viewer draws
    std::vector<double> columnWidths() const { return m_colW; }
    std::vector<double> rowHeights() const { return m_rowH; }

private:
    std::vector<double> widthsFor(const QLXPdfContext &ctx, double width) const;
    void chooseTextSize(const QLXPdfContext &ctx, double width);
    std::vector<double> m_colW, m_rowH;
    double m_textSize = 0;
};

// A document of pages, all A4 portrait without margin, each page one element
// laid out over the whole page.
class QLXPdfDocument
{
public:
    void addPage(QLXPdfNode content) { m_pages.push_back(std::move(content)); }
    int pageCount() const { return int(m_pages.size()); }
    const std::vector<QLXPdfNode> &pages() const { return m_pages; }
    // Builds every element that builds itself from the record, the chart
    // list or the program's resources. After it, save() reads nothing but
    // the document, and may run on another thread.
    void buildAll() const;
    // Lays out and draws every page; empty with `error` set on failure.
    QByteArray save(QString *error = nullptr) const;

private:
    std::vector<QLXPdfNode> m_pages;
};

// Small builders that keep report code close to the shape of the page.
namespace qlxpdf {
std::shared_ptr<QLXPdfBox> box(QLXPdfNode child = nullptr);
std::shared_ptr<QLXPdfGap> gap(double h, double w = 0);
std::shared_ptr<QLXPdfFlexLine> column(std::vector<QLXPdfNode> children,
                                       QLXPdfFlexLine::Cross cross = QLXPdfFlexLine::Cross::start);
std::shared_ptr<QLXPdfFlexLine> row(std::vector<QLXPdfNode> children,
                                    QLXPdfFlexLine::Cross cross = QLXPdfFlexLine::Cross::center);
// Takes its share of the room left over (flex 1).
QLXPdfNode expanded(QLXPdfNode child);
QColor rgb(double r, double g, double b);
// The bytes of a vector drawing of `size` points for QLXPdfImage: `draw`
// paints it from (0, 0) with a painter of its own on the recording device
// (one device unit a point); nothing when it returns false.
QByteArray vectorPicture(QSizeF size, const std::function<bool(QPaintDevice &)> &draw);
// Whether `bytes` hold such a drawing.
bool isVectorPicture(const QByteArray &bytes);
} // namespace qlxpdf
