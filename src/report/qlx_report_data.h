#pragma once
// Report resources (font, header logo, page background) and the translator
// that follows the language of the user settings.

#include "utils/qlx_languages.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

class QLXReportData
{
public:
    QLXReportData() = default;

    QLXLanguages languages;
    QByteArray reportFont; // TrueType bytes of "fonts/msyh.ttf"
    QByteArray logoData;   // PNG bytes of "images/pdf_logo.png"
    QByteArray pdfBkData;  // PNG bytes of "images/pdf_bk.png"

    QCoro::Task<QLXReportData *> initConfig();

    static QLXReportData *to();
    // The text of a key in the language of the user settings; the key itself
    // when that table has no entry (no fallback to the other language).
    static QString getTranslateStr(const QString &key);
};
