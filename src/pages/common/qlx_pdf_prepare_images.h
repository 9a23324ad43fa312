#pragma once
// Body of the report's preparation panel: draws the print chart of every
// chart of a record view under a white cover, at the size it prints, captures
// each one after its first frame as a vector drawing into its chart
// configuration, and calls the completion action once all are captured. The
// charts are made only once the panel's first frame is on screen.

#include "platform/observable.h"
#include "utils/qlx_app_type.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLXHistoryCfg;
class QLXHistoryData;
class QLXText;

class QLXPdfPrepareImages : public QWidget
{
    Q_OBJECT
public:
    QLXPdfPrepareImages(QLXAppType appType, std::shared_ptr<QLXHistoryCfg> historyCfg,
                        std::shared_ptr<QLXHistoryData> data, std::function<void()> onFinish, int width,
                        int height, QWidget *parent = nullptr);

    std::shared_ptr<QLXHistoryCfg> historyCfg;
    std::shared_ptr<QLXHistoryData> data;
    QLXAppType appType;
    Observable<bool> saving{false};
    std::function<void()> onFinish;
    int boxWidth, boxHeight;
    QMap<QString, bool> captured; // capture key -> picture stored

    // The capture request of one print chart.
    QCoro::Task<void> onSaveToImage(int index, QString captureKey);
    QCoro::Task<void> saveToBuffer(std::shared_ptr<QLXHistoryCfg> cfg, int index, QString captureKey);
    void updateProgress();
    // The fallback picture of a layer that holds no print chart: a PNG of
    // kRasterPpi at its printed size (one layer pixel a point).
    static QByteArray rasterPicture(QWidget *layer);
    static constexpr double kRasterPpi = 306;

    QWidget *box() const { return m_box; }
    QWidget *layer(const QString &captureKey) const { return m_layers.value(captureKey); }
    QStringList captureKeys() const { return m_keys; }
    QLXText *coverText() const { return m_coverText; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _createForm();
    // Puts the print charts in their layers: after the panel's first frame.
    void _startCharts();
    void _startChart(int index);
    QWidget *_childPdfHistoryChart(int index, const QString &captureKey);

    QWidget *m_box = nullptr;
    QWidget *m_cover = nullptr;
    QLXText *m_coverText = nullptr;
    QHash<QString, QPointer<QWidget>> m_layers;
    QStringList m_keys;
    bool m_finished = false;
    bool m_chartsQueued = false;
    bool m_chartsStarted = false;
};
