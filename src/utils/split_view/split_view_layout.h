/*
 * Keeps areas as plain values in a controller that lets the outside read them but change them only
 * through setAreas and a few friend helpers. A change of the list gives a new revision, while a
 * divider move writes sizes or flex directly and leaves the revision alone. Fitting and
 * positioning are free functions over the controller and a set of constraints, so the same input
 * gives the same positions for drawing and for dragging. Whoever moves a divider has to call
 * notifyListeners afterwards.
 */
#pragma once
// The arithmetic of the split view: areas along one axis, the controller that
// owns them, the adjustment that makes their sizes fit the space, positions
// of areas and dividers, and the divider move. Free of any screen part.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QWidget>

// Argument errors carry the argument's name, as the messages say.
class SplitArgumentError : public std::invalid_argument
{
public:
    // The base class is built first, so both strings are joined before they are moved into the
    // members. what() then reads, for example, "flex: Cannot be NaN".
    SplitArgumentError(QString name, QString message)
        : std::invalid_argument((name + QStringLiteral(": ") + message).toStdString()), name(std::move(name)),
          message(std::move(message))
    {
    }
    QString name;
    QString message;
};

class SplitNumUtil
{
public:
    static void validateDouble(const QString &name, std::optional<double> v);
    static void validateInt(qint64 n);
    static double round(double v);
    static double fix(const QString &name, double v);
};

// Identity of one area, unique to it.
class SplitAreaId
{
public:
    SplitAreaId();
    QString toString() const;
    quintptr hash() const { return m_hash; }

private:
    // The object's own address as a number, which no other living id shares.
    quintptr m_hash;
};

struct SplitArea
{
    SplitArea(std::optional<double> size = std::nullopt, std::optional<double> flex = std::nullopt,
              std::optional<double> min = std::nullopt, std::optional<double> max = std::nullopt,
              QWidget *content = nullptr);
    // In pixels for a fixed area, in flex units for a flexible one.
    std::optional<double> min;
    std::optional<double> max;
    // In pixels; a missing size counts as 0 in the layout.
    std::optional<double> size;
    // If set, the area is flexible and its size is ignored by the layout.
    std::optional<double> flex;
    // Not owned; it becomes null when the widget is deleted.
    QPointer<QWidget> content;
    // Copies of an area share this id and so count as the same area. Putting two of them in one
    // list makes updateAreas throw.
    std::shared_ptr<const SplitAreaId> id;
};

enum class SplitOverflowPolicy { shrinkLast };
enum class SplitUnderflowPolicy { stretchLast };
enum class SplitMinSizeRecoveryPolicy { firstToLast };

class SplitViewController : public QObject
{
    Q_OBJECT
public:
    SplitViewController() = default;
    const std::vector<SplitArea> &areas() const { return m_areas; }
    void setAreas(std::vector<SplitArea> areas);
    // Meant for comparison only: a different address means the list was set or fitted anew.
    const void *areasRevision() const { return m_revision.get(); }
    double flexCount() const { return m_flexCount; }
    // Cached by updateAreas, not summed on each call.
    double flexSum() const { return m_flexSum; }
    // Address of the view now using this controller, empty while it is free.
    std::optional<quintptr> ownerHash;

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    friend class SplitControllerHelper;
    friend class SplitAreaHelper;
    friend class SplitDividerUtil;
    void updateAreas();
    std::vector<SplitArea> m_areas;
    // Filled from the start, so a view that remembers null sees even an untouched controller as
    // new.
    std::shared_ptr<int> m_revision = std::make_shared<int>(0);
    double m_flexCount = 0;
    double m_flexSum = 0;
};

class SplitLayoutConstraints
{
public:
    SplitLayoutConstraints(qint64 childrenCount, double containerSize, double dividerThickness);
    qint64 childrenCount;
    double containerSize;
    double dividerThickness;
    // What remains of the container after the dividers, never below 0. It follows from the other
    // three values, so the comparison leaves it out.
    double spaceForAreas;
    bool operator==(const SplitLayoutConstraints &o) const
    {
        return childrenCount == o.childrenCount && containerSize == o.containerSize &&
               dividerThickness == o.dividerThickness;
    }
};

class SplitAreaHelper
{
public:
    static void setSize(SplitArea &area, double v);
    // Raises the value to the area's minimum, which setSize does not do.
    static void setFlex(SplitArea &area, double v);
};

// Gives the fitting code write access to the areas. After changing them it has to call
// updateAreas, so that the sums and the revision follow.
class SplitControllerHelper
{
public:
    explicit SplitControllerHelper(SplitViewController *c) : controller(c) {}
    SplitViewController *controller;
    std::vector<SplitArea> &areas() { return controller->m_areas; }
    void updateAreas() { controller->updateAreas(); }
    void notifyListeners() { controller->notifyListeners(); }
};

// Describes an area or a divider, in unrounded pixels from the start of the container. Divider i
// lies directly after area i.
struct SplitLayoutItem
{
    int index;
    double start;
    double thickness;
};

namespace SplitLayout {
// Returns whether anything changed (listeners are then told after the current step).
bool adjustAreas(SplitControllerHelper helper, const SplitLayoutConstraints &constraints);
double calculateAvailableSpaceForFlexAreas(const SplitViewController &controller,
                                           const SplitLayoutConstraints &constraints);
// Either callback may be empty. onlyOnIndex limits the divider callback to one divider and has no
// effect on areas.
void performLayout(const SplitViewController &controller, const SplitLayoutConstraints &constraints,
                   const std::function<void(SplitLayoutItem)> &onDividerLayout,
                   const std::function<void(SplitLayoutItem)> &onAreaLayout = {},
                   std::optional<int> onlyOnIndex = std::nullopt);
double dividerStartOf(const SplitViewController &controller, const SplitLayoutConstraints &constraints,
                      int index);
} // namespace SplitLayout

class SplitDividerUtil
{
public:
    // Moves divider `index` by `pixels`; returns the part left unmoved.
    static double move(SplitViewController &controller, int index, const SplitLayoutConstraints &constraints,
                       double pixels);
};
