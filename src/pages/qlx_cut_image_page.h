#pragma once
// The picture saver: draws a chart under a two-line caption (title, then
// "SN : short name"), captures that picture area at pixel ratio 1 a moment
// after it is first drawn, writes it as PNG and calls onDone. A white cover
// hides the picture area from the user while it works.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLXText;

struct _QLXCutImagePageState
{
    // The picture area that the capture takes.
    QPointer<QWidget> boundaryKey;
    bool started = false;
    bool cancelled = false;
};

class QLXCutImagePage : public QWidget
{
    Q_OBJECT
public:
    // `chart` is taken over and takes no pointer input.
    QLXCutImagePage(std::function<void()> onDone, int height, int width, QString path, QWidget *chart,
                    QString title, QString sn, QString shortName, QWidget *parent = nullptr);

    // The wait between the first drawing and the capture; tests shorten it.
    static int &captureDelayMs();

    // Stops a save that has not captured yet (the dialog was closed).
    void cancel() { m_state.cancelled = true; }

    QWidget *pictureArea() const { return m_state.boundaryKey; }
    QWidget *cover() const { return m_cover; }
    QLXText *titleLine() const { return m_titleLine; }
    QLXText *snLine() const { return m_snLine; }
    // The picture as the capture takes it: width x height at pixel ratio 1.
    QImage capture() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void start();
    void onSaveToImage();

    std::function<void()> m_onDone;
    int m_height, m_width;
    QString m_path;
    QWidget *m_box = nullptr;
    QWidget *m_cover = nullptr;
    QLXText *m_titleLine = nullptr;
    QLXText *m_snLine = nullptr;
    _QLXCutImagePageState m_state;
};
