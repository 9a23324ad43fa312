#pragma once
// What the content area shows when there is nothing to show: the blank
// picture with "暂无数据" over its lower part, centred. For a record that
// cannot be read the caption says why, and below it stand the file's name,
// the reader's words for what is wrong in it and the folder that holds it.

#include "utils/qlx_message.h"

#include <QWidget>

class QLabel;
class QLXText;

class QLXBlankPage : public QWidget
{
    Q_OBJECT
public:
    explicit QLXBlankPage(QWidget *parent = nullptr);
    // `reasonKey` a translation key, `why` the reader's words (may be
    // empty), `path` the record file's.
    QLXBlankPage(const QString &reasonKey, const QLXMessage &why, const QString &path,
                 QWidget *parent = nullptr);
    QLXText *caption() const { return m_caption; }
    // The lines under the picture; null on the plain page (and `why` without words).
    QLabel *fileName() const { return m_fileName; }
    QLabel *why() const { return m_why; }
    QLabel *folder() const { return m_folder; }

private:
    QLXText *m_caption;
    QLabel *m_fileName = nullptr;
    QLabel *m_why = nullptr;
    QLabel *m_folder = nullptr;
};
