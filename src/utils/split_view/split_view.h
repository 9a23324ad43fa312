/*
 * Divides the work between a view that holds all drag and hover state and thin divider widgets
 * that report gestures and show the flags they are given. The view does not own its controller; it
 * listens to it and fits, builds and places everything anew when it changes. Theme data is looked
 * up through the parent chain at each use, so moving a view under another theme needs no
 * registration.
 */
#pragma once
// The split view control: the areas of a SplitViewController one below the
// other, with a draggable divider between each two. Dividers are drawn through
// the theme of the nearest SplitViewTheme above it.

#include "utils/split_view/split_view_layout.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class QVariantAnimation;

// Paints a divider's background; animated values by integer key (0: the
// background colour) as value ranges.
struct SplitDividerPainter
{
    bool animated = true;
    // Used when animatableValues has no range for key 0.
    QColor backgroundColor;
    int animationDuration = 250;
    // The first colour of a pair shows at rest, the second when the divider is fully highlighted.
    std::map<int, std::pair<QColor, QColor>> animatableValues;
    bool operator==(const SplitDividerPainter &o) const { return animatableValues == o.animatableValues; }
};

namespace SplitDividerPainters {
inline SplitDividerPainter background()
{
    // With no ranges given, the divider keeps this one translucent colour whatever the animation's
    // progress.
    return {true, QColor::fromRgba(0x33FFFFFF), 250, {}};
}
} // namespace SplitDividerPainters

struct SplitViewThemeData
{
    explicit SplitViewThemeData(double dividerThickness = 10,
                                std::optional<SplitDividerPainter> dividerPainter = std::nullopt);
    double dividerThickness;
    // If empty, the divider paints nothing and does not report hovering, but it still takes up its
    // thickness and can be dragged.
    std::optional<SplitDividerPainter> dividerPainter;
};

// Holds the theme for the split views below it.
class SplitViewTheme : public QWidget
{
    Q_OBJECT
public:
    SplitViewTheme(SplitViewThemeData data, QWidget *child, QWidget *parent = nullptr);
    const SplitViewThemeData &data() const { return m_data; }
    void setData(SplitViewThemeData data);
    static SplitViewThemeData of(const QWidget *w);

private:
    SplitViewThemeData m_data;
};

class SplitView;

class SplitDivider : public QWidget
{
    Q_OBJECT
public:
    SplitDivider(SplitView *view, int index);
    int index() const { return m_index; }
    bool dragging = false;
    bool highlighted = false;
    void setFlags(bool dragging, bool highlighted);
    QColor currentColor() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // The view is also the parent widget, so it deletes its dividers and this pointer needs no
    // guard.
    SplitView *m_view;
    int m_index;
    // Progress of the highlight, from 0 at rest to 1 when fully highlighted.
    qreal m_t = 0;
    // Guarded because the animation deletes itself when it stops.
    QPointer<QVariantAnimation> m_anim;
    // A copy of the theme's painter, compared with the current theme on each setFlags call.
    std::optional<SplitDividerPainter> m_painter;
    double m_lastGlobalY = 0;
    void run(bool forward);
};

struct SplitDraggingDivider
{
    int index;
    // Distance from the divider's top edge to the point where it was grabbed; subtracting it keeps
    // that point under the pointer.
    double grabOffset;
};

class SplitView : public QWidget
{
    Q_OBJECT
public:
    using AreaBuilder = std::function<QWidget *(const SplitArea &area)>;
    SplitView(SplitViewController *controller, AreaBuilder areaBuilder, QWidget *parent = nullptr);
    ~SplitView() override;

    void setController(SplitViewController *controller);
    SplitViewController *controller() const { return m_controller; }
    std::function<void(int)> onDividerTap;
    std::function<void(int)> onDividerDoubleTap;
    std::function<void(int)> onDividerDragUpdate;
    // After the areas were fitted to a new size of the view.
    std::function<void()> onResized;
    double unboundedWidth = 500;
    // Stands in for the height while the widget's own height is 0.
    double unboundedHeight = 500;

    std::optional<SplitDraggingDivider> draggingDivider() const { return m_dragging; }
    std::optional<int> hoveredDivider() const { return m_hovered; }
    QList<SplitDivider *> dividers() const { return m_dividers; }
    QWidget *areaWidget(int i) const;
    SplitViewThemeData theme() const { return SplitViewTheme::of(this); }

    // The divider's gestures.
    void dividerPressed(int index, double grabOffset);
    void dividerDragged(int index, double yInView, double dy);
    void dividerReleased();
    void dividerHovered(std::optional<int> index);

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void take(SplitViewController *c);
    void release();
    void relayout();
    void refreshDividers();

    // Not owned; it turns null by itself if the controller is destroyed first.
    QPointer<SplitViewController> m_controller;
    AreaBuilder m_builder;
    std::optional<SplitDraggingDivider> m_dragging;
    std::optional<int> m_hovered;
    // Revision of the areas last fitted. It is only compared, never dereferenced.
    const void *m_revisionSeen = nullptr;
    // Constraints of the last layout. Drags compute with them, so they work in the same space that
    // is on screen.
    SplitLayoutConstraints m_last{0, 0, 0};
    // Keyed by identity and not by position, so an area that changes its place in the list keeps
    // its widget.
    QHash<const SplitAreaId *, QPointer<QWidget>> m_areaWidgets;
    QList<SplitDivider *> m_dividers;
    QMetaObject::Connection m_listen;
    bool m_inLayout = false;
};
