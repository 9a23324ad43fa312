/*
 * Computes the sizes and positions of areas along one axis and changes them when a divider moves.
 * Fixed sizes are taken first and flexible areas share what remains in proportion to their flex.
 * updateAreas checks the list and caches the flex sum on which performLayout and move rely, so it
 * has to run after the list or the flex total changes. adjustAreas makes fixed sizes fit the
 * space, performLayout then walks the areas to report positions, and move shifts extent between
 * two neighbours without notifying anyone.
 */
#include "utils/split_view/split_view_layout.h"

#include <QHash>
#include <QSet>
#include <QTimer>
#include <cmath>

void SplitNumUtil::validateDouble(const QString &name, std::optional<double> v)
{
    if (!v)
        return;
    if (std::isnan(*v))
        throw SplitArgumentError(name, QStringLiteral("Cannot be NaN"));
    if (std::isinf(*v))
        throw SplitArgumentError(name, QStringLiteral("Cannot be Infinite"));
    if (*v < 0)
        throw SplitArgumentError(name, QStringLiteral("Cannot be negative"));
}

void SplitNumUtil::validateInt(qint64 n)
{
    if (n < 0)
        throw SplitArgumentError(QStringLiteral("childrenCount"),
                                 QStringLiteral("Cannot be negative: %1").arg(n));
}

double SplitNumUtil::round(double v)
{
    // Six decimals are kept, so 33.33333333 becomes 33.333333 and tiny remainders of the
    // arithmetic vanish.
    return std::round(v * 1e6) / 1e6;
}

double SplitNumUtil::fix(const QString &name, double v)
{
    // Negative values become 0 before the check, so a subtraction that ends slightly below zero
    // does not throw. An infinite value still does.
    v = std::max(0.0, v);
    validateDouble(name, v);
    return round(v);
}

SplitAreaId::SplitAreaId() : m_hash(reinterpret_cast<quintptr>(this)) {}
QString SplitAreaId::toString() const
{
    return QStringLiteral("area id: %1").arg(m_hash);
}

SplitArea::SplitArea(std::optional<double> size_, std::optional<double> flex_, std::optional<double> min_,
                     std::optional<double> max_, QWidget *content_)
    : min(min_), max(max_), size(size_), flex(flex_), content(content_), id(std::make_shared<SplitAreaId>())
{
    SplitNumUtil::validateDouble(QStringLiteral("size"), size);
    SplitNumUtil::validateDouble(QStringLiteral("flex"), flex);
    SplitNumUtil::validateDouble(QStringLiteral("min"), min);
    SplitNumUtil::validateDouble(QStringLiteral("max"), max);
    // The minimum is in the unit of the value it limits: flex for a flexible area, pixels for a
    // fixed one. Flex 1 with minimum 2 becomes flex 2.
    if (min) {
        if (flex)
            flex = std::max(*flex, *min);
        else if (size)
            size = std::max(*size, *min);
    }
}

void SplitViewController::setAreas(std::vector<SplitArea> areas)
{
    m_areas = std::move(areas);
    updateAreas();
    notifyListeners();
}

void SplitViewController::updateAreas()
{
    // A new object gives a new address, by which a view notices that the areas need fitting again.
    m_revision = std::make_shared<int>(0);
    m_flexCount = 0;
    m_flexSum = 0;
    QSet<const SplitAreaId *> seen;
    for (const SplitArea &a : m_areas) {
        if (seen.contains(a.id.get()))
            throw std::logic_error("Duplicate area id.");
        seen.insert(a.id.get());
        if (a.flex) {
            m_flexCount += 1;
            m_flexSum += *a.flex;
        }
    }
    // If all flex values are 0 there is no ratio to share by, so each flexible area gets flex 1
    // and loses its limits. Three such areas give a sum of 3 and equal shares.
    if (m_flexCount > 0 && m_flexSum == 0) {
        for (SplitArea &a : m_areas) {
            if (!a.flex)
                continue;
            SplitAreaHelper::setFlex(a, 1);
            a.min.reset();
            a.max.reset();
        }
        m_flexSum = m_flexCount;
    }
}

SplitLayoutConstraints::SplitLayoutConstraints(qint64 count, double container, double thickness)
    : childrenCount(count), containerSize(container), dividerThickness(thickness)
{
    SplitNumUtil::validateInt(childrenCount);
    SplitNumUtil::validateDouble(QStringLiteral("dividerThickness"), dividerThickness);
    SplitNumUtil::validateDouble(QStringLiteral("containerSize"), containerSize);
    // Dividers lie only between areas: three areas in 500 pixels with thickness 10 leave 500 - 2 *
    // 10 = 480. If the dividers alone need more than the container, the space is 0.
    spaceForAreas = std::max(
        0.0, containerSize - (childrenCount < 2 ? 0.0 : double(childrenCount - 1) * dividerThickness));
}

void SplitAreaHelper::setSize(SplitArea &area, double v)
{
    area.size = SplitNumUtil::fix(QStringLiteral("size"), v);
}

void SplitAreaHelper::setFlex(SplitArea &area, double v)
{
    double f = SplitNumUtil::fix(QStringLiteral("flex"), v);
    // Applied after the rounding, so the stored flex does not fall below the minimum.
    if (area.min)
        f = std::max(f, *area.min);
    area.flex = f;
}

// Only fixed areas are resized here; a missing size counts as 0. Too much is cut from the end,
// spare room first restores minimums from the start, and what is still left goes to the last area
// if no area is flexible.
bool SplitLayout::adjustAreas(SplitControllerHelper helper, const SplitLayoutConstraints &constraints)
{
    auto &areas = helper.areas();
    const double S = constraints.spaceForAreas;
    int flexCount = 0;
    double sum = 0;
    std::vector<size_t> belowMin;
    for (size_t i = 0; i < areas.size(); ++i) {
        const SplitArea &a = areas[i];
        if (a.flex) {
            ++flexCount;
            continue;
        }
        sum += a.size.value_or(0);
        if (a.min && a.size.value_or(0) < *a.min)
            belowMin.push_back(i);
    }
    bool changed = false;
    // Sizes are stored to six decimals: closer than that counts as a fit.
    constexpr double eps = 1e-6;
    if (sum > S + eps) {
        // Cutting goes down to 0 and does not look at minimums. Sizes 300, 200 and 100 in a space
        // of 480 are 120 too many: the last gives 100, the middle one 20, leaving 300, 180 and 0.
        for (auto it = areas.rbegin(); it != areas.rend() && sum > S; ++it) {
            if (it->flex)
                continue;
            const double size = it->size.value_or(0);
            const double g = std::min(size, sum - S);
            it->size = SplitNumUtil::fix(QStringLiteral("size"), size - g);
            sum -= g;
            changed = changed || g != 0;
        }
    }
    if (sum < S - eps && !belowMin.empty()) {
        // With 230 pixels free, an area of size 50 and minimum 100 takes 50 of them. The loop ends
        // when the space is used up, so earlier areas come first.
        for (size_t i : belowMin) {
            const double free = std::max(0.0, S - sum);
            if (free == 0)
                break;
            SplitArea &a = areas[i];
            const double size = a.size.value_or(0);
            const double g = std::min(*a.min - size, free);
            a.size = SplitNumUtil::fix(QStringLiteral("size"), std::min(*a.min, size + g));
            sum += g;
            changed = changed || g != 0;
        }
    }
    // Without flexible areas nothing else would fill the gap: sizes 100 and 200 in a space of 480
    // become 100 and 380.
    if (sum < S - eps && flexCount == 0 && !areas.empty()) {
        SplitAreaHelper::setSize(areas.back(), areas.back().size.value_or(0) + (S - sum));
        changed = true;
    }
    if (changed) {
        helper.updateAreas();
        QPointer<SplitViewController> c(helper.controller);
        // Notification waits for the event loop because this runs inside the view's layout, where
        // a direct signal would be turned away by its nesting guard.
        QTimer::singleShot(0, helper.controller, [c] {
            if (c)
                c->notifyListeners();
        });
    }
    return changed;
}

double SplitLayout::calculateAvailableSpaceForFlexAreas(const SplitViewController &controller,
                                                        const SplitLayoutConstraints &constraints)
{
    double sized = 0;
    for (const SplitArea &a : controller.areas())
        if (!a.flex)
            sized += a.size.value_or(0);
    // Never negative: if fixed sizes fill the space or exceed it, flexible areas get 0.
    return std::max(0.0, constraints.spaceForAreas - sized);
}

// With a space of 480, a fixed area of 120 and flex values 1 and 2, F is 360 and the extents are
// 120, 120 and 240. Thickness 10 puts the areas at 0, 130 and 260 and the dividers at 120 and 250.
void SplitLayout::performLayout(const SplitViewController &controller,
                                const SplitLayoutConstraints &constraints,
                                const std::function<void(SplitLayoutItem)> &onDividerLayout,
                                const std::function<void(SplitLayoutItem)> &onAreaLayout,
                                std::optional<int> onlyOnIndex)
{
    const double F = calculateAvailableSpaceForFlexAreas(controller, constraints);
    const auto &areas = controller.areas();
    double start = 0;
    for (size_t i = 0; i < areas.size(); ++i) {
        const SplitArea &a = areas[i];
        const double extent =
            a.flex ? (controller.flexSum() > 0 ? F / controller.flexSum() * *a.flex : 0) : a.size.value_or(0);
        if (onAreaLayout)
            onAreaLayout({int(i), start, extent});
        start += extent;
        if (i + 1 < areas.size()) {
            // The filter applies to divider callbacks only; the walk still covers all areas, since
            // each start depends on those before it.
            if (!onlyOnIndex || *onlyOnIndex == int(i))
                if (onDividerLayout)
                    onDividerLayout({int(i), start, constraints.dividerThickness});
            start += constraints.dividerThickness;
        }
    }
}

double SplitLayout::dividerStartOf(const SplitViewController &controller,
                                   const SplitLayoutConstraints &constraints, int index)
{
    std::optional<double> found;
    // Using the same walk as the layout makes the result agree with the position on screen, before
    // rounding. An index without a divider leaves found empty.
    performLayout(
        controller, constraints, [&](SplitLayoutItem d) { found = d.start; }, {}, index);
    if (!found)
        throw SplitArgumentError(QStringLiteral("index"), QStringLiteral("Invalid index: %1").arg(index));
    return *found;
}

double SplitDividerUtil::move(SplitViewController &controller, int index,
                              const SplitLayoutConstraints &constraints, double pixels)
{
    if (pixels == 0)
        return 0;
    auto &areas = controller.m_areas;
    if (index < 0 || size_t(index) + 1 >= areas.size())
        throw SplitArgumentError(QStringLiteral("index"), QStringLiteral("Invalid index: %1").arg(index));
    const bool forward = pixels > 0;
    // G grows and A gives. Moving down enlarges the area before the divider, moving up the one
    // after it.
    SplitArea &G = forward ? areas[size_t(index)] : areas[size_t(index) + 1];
    SplitArea &A = forward ? areas[size_t(index) + 1] : areas[size_t(index)];
    const double d = std::abs(pixels);
    const double F = SplitLayout::calculateAvailableSpaceForFlexAreas(controller, constraints);
    const double flexSum = controller.flexSum();
    const double pixelsPerFlex = flexSum > 0 ? F / flexSum : 0;
    // No space for flexible areas would mean a division by zero; 0 leaves their flex unchanged.
    const double flexPerPixel = F == 0 ? 0 : flexSum / F;
    double m;
    if (A.flex && G.flex) {
        const double canGive = std::max(0.0, *A.flex * pixelsPerFlex - (A.min ? *A.min * pixelsPerFlex : 0));
        m = std::min(d, canGive);
    } else {
        m = A.flex ? d : std::min(d, std::max(0.0, A.size.value_or(0) - A.min.value_or(0)));
        // A growing fixed area takes no more than the giving area's current extent, so the total
        // still fits.
        if (!G.flex && flexSum > 0) {
            const double extent = A.flex ? *A.flex * pixelsPerFlex : A.size.value_or(0);
            m = std::min(m, extent);
        }
    }
    m = SplitNumUtil::fix(QStringLiteral("movedPixels"), m);
    if (A.flex && G.flex) {
        // What A loses G gains, so the cached flex sum stays valid. With F 400 and flex 1 and 3,
        // moving the divider down by 50 pixels shifts 50 * 0.01 = 0.5, giving 1.5 and 2.5.
        SplitAreaHelper::setFlex(A, *A.flex - m * flexPerPixel);
        SplitAreaHelper::setFlex(G, *G.flex + m * flexPerPixel);
    } else {
        // In a mixed pair only the fixed size is stored; the flexible side follows from the
        // remaining space at the next layout.
        if (!A.flex)
            SplitAreaHelper::setSize(A, A.size.value_or(0) - m);
        if (!G.flex)
            SplitAreaHelper::setSize(G, G.size.value_or(0) + m);
    }
    // The unmoved part keeps the direction's sign: asked for -80 with only 60 to give, the result
    // is -20.
    const double rest = d - m;
    return forward ? rest : -rest;
}
