/*
 * Reads the report's font and images into byte arrays and passes key lookups to the settings'
 * translator. The reads run one after another without awaiting anything.
 */
#include "report/qlx_report_data.h"

#include "platform/app_paths.h"
#include "platform/file_io.h"
#include "platform/registry.h"
#include "utils/qlx_logger.h"

QCoro::Task<QLXReportData *> QLXReportData::initConfig()
{
    auto load = [](const char *name) {
        QString err;
        auto bytes = FileIo::readFile(AppPaths::asset(QString::fromLatin1(name)), &err);
        if (!bytes)
            qlxlog::error(QStringLiteral("asset %1: %2").arg(QString::fromLatin1(name), err));
        // An asset that can't be read is logged and becomes an empty array, so the other loads
        // still run.
        return bytes.value_or(QByteArray());
    };
    reportFont = load("fonts/msyh.ttf");
    logoData = load("images/pdf_logo.png");
    pdfBkData = load("images/pdf_bk.png");
    co_return this;
}

QLXReportData *QLXReportData::to() { return Registry::find<QLXReportData>(); }

QString QLXReportData::getTranslateStr(const QString &key)
{
    return QLXSettingsLanguage::translate(key);
}
