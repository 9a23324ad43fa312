#pragma once
// What the content area shows when there is nothing to show: the blank
// picture with "暂无数据" over its lower part, centred. For a record that
// cannot be read the caption says why, and the file's path stands below.

#include <QWidget>

class QLabel;
class QLXText;

class QLXBlankPage : public QWidget
{
    Q_OBJECT
public:
    explicit QLXBlankPage(QWidget *parent = nullptr);
    // `reasonKey` a translation key, `path` the record file's.
    QLXBlankPage(const QString &reasonKey, const QString &path, QWidget *parent = nullptr);
    QLXText *caption() const { return m_caption; }
    // The path under the picture; null on the plain page.
    QLabel *detail() const { return m_detail; }

private:
    QLXText *m_caption;
    QLabel *m_detail = nullptr;
};
