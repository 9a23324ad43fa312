#pragma once
// A picture card of the chart-type dialogs: picture, caption, a check mark
// and a dark veil while chosen. It reports the wish; the caller decides.

#include <QWidget>
#include <functional>

class QLXAtlasCardBox : public QWidget
{
    Q_OBJECT
public:
    QLXAtlasCardBox(const QString &title, const QString &image, bool checked,
                    std::function<void(bool)> onChanged, QWidget *parent = nullptr);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QString m_title;
    QString m_image;
    bool m_checked;
    std::function<void(bool)> m_onChanged;
};
