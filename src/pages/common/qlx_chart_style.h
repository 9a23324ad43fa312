#pragma once
// The frame around every on-screen chart: the chart with a small toolbar at
// its top right (settings, the save menu of record charts, delete). It knows
// nothing of the chart's data: settings, delete and the CSV data are the
// chart's callbacks; a saved picture is drawn by the picture saver from a
// second instance of the chart, built without trackball.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLXIconButton;

class QLXChartStyle : public QWidget
{
    Q_OBJECT
public:
    // Builds a fresh copy of the chart for one saved picture; the picture
    // saver takes it over.
    using ChartFactory = std::function<QWidget *()>;

    // `chart` is taken over. `title` is a translation key or an already
    // translated text. `onSaveCsv` receives the chosen path; live charts
    // leave it empty and pass `download` false, which hides the save menu.
    QLXChartStyle(QWidget *chart, ChartFactory chartCopy, std::function<void()> onSetting,
                  std::function<void()> onDelete, std::function<void(const QString &path)> onSaveCsv,
                  QString title, QString sn, QString shortName, bool download, QWidget *parent = nullptr);

    // The overlay group of the "正在保存" dialog.
    static QString savingDialogKey() { return QStringLiteral("chart_setting"); }

    QWidget *chart() const { return m_chart; }
    // A fresh copy of the chart, as a saved picture draws it; the caller owns it.
    QWidget *chartCopy() const { return m_chartCopy ? m_chartCopy() : nullptr; }
    QWidget *toolbar() const { return m_toolbar; }
    QLXIconButton *settingButton() const { return m_setting; }
    QLXIconButton *downloadButton() const { return _downloadButton; }
    QLXIconButton *deleteButton() const { return m_delete; }
    // "shortName-translated title.ext", before the "/" of the name are replaced.
    QString defaultFileName(const QString &extension) const;

    // The two entries of the save menu; both start without waiting.
    QCoro::Task<void> _saveToImage();
    QCoro::Task<void> _saveToCSV();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void openSaveMenu();
    QWidget *buildMenuItem(const QString &key, std::function<void()> action, QWidget *parent);
    void layoutChildren();

    QWidget *m_chart = nullptr;
    ChartFactory m_chartCopy;
    std::function<void()> m_onSetting;
    std::function<void()> m_onDelete;
    std::function<void(const QString &)> m_onSaveCsv;
    QString m_title, m_sn, m_shortName;
    bool m_download = false;

    QWidget *m_toolbar = nullptr;
    QLXIconButton *m_setting = nullptr;
    QLXIconButton *_downloadButton = nullptr;
    QLXIconButton *m_delete = nullptr;
    std::function<void()> m_closeMenu;
};
