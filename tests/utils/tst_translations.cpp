// The translation tables and the two lookups that read them.
#include "cfg/qlx_config.h"
#include "platform/registry.h"
#include "report/qlx_report_data.h"
#include "support/test_env.h"
#include "utils/qlx_languages.h"

#include <QTest>

// Guards the Chinese and English tables and the two lookups, trKey and
// QLXReportData::getTranslateStr. The tables are checked for size, matching keys and a few fixed
// texts, so adding or removing an entry means updating the counts here. trKey follows
// Registry::locale(), while getTranslateStr is tested through the language setting of the config.
// They differ on gaps: trKey turns to English for a locale without a table, and getTranslateStr
// returns the key.
class TstTranslations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tablesHaveTheirKeys()
    {
        const auto tables = QLXLanguages().keys();
        QCOMPARE(tables.size(), 2);
        const auto zh = tables.value(QStringLiteral("zh_CN"));
        const auto en = tables.value(QStringLiteral("en_US"));
        QCOMPARE(zh.size(), 280);
        QCOMPARE(en.size(), 281);
        // Each Chinese key must exist in English too. With 280 and 281 entries, English therefore
        // has exactly one key of its own. A failure prints the key that is absent.
        for (auto it = zh.cbegin(); it != zh.cend(); ++it)
            QVERIFY2(en.contains(it.key()), qPrintable(it.key()));
        // The keys are the Chinese texts themselves, so nearly every Chinese entry maps to itself
        // and only the exceptions are counted.
        int notSelf = 0;
        for (auto it = zh.cbegin(); it != zh.cend(); ++it)
            notSelf += it.key() != it.value();
        QCOMPARE(notSelf, 4); // 关于 and the three company texts
        QCOMPARE(zh.value(QStringLiteral("关于")), QStringLiteral("个人中心"));
        QCOMPARE(en.value(QStringLiteral("关于")), QStringLiteral("User Center"));
        QCOMPARE(en.value(QStringLiteral("打开MORVANE官网")), QStringLiteral("Open MORVANE Website"));
        for (const char *k : {"公司名称", "公司地址", "页脚"}) {
            QVERIFY(!zh.value(QString::fromUtf8(k)).isEmpty());
            QVERIFY(!en.value(QString::fromUtf8(k)).isEmpty());
        }
        // The duplicated keys keep one entry with the same text.
        QCOMPARE(en.value(QStringLiteral("重置")), QStringLiteral("Reset"));
        QCOMPARE(en.value(QStringLiteral("声压级")), QStringLiteral("SPL"));
    }

    void registryLookupFallsBackToEnglishThenKey()
    {
        TestEnv env;
        env.startTranslations();
        QCOMPARE(trKey(QStringLiteral("关于")), QStringLiteral("个人中心"));
        QCOMPARE(trKey(QStringLiteral("LAF")), QStringLiteral("LAF"));
        // An empty key gives an empty text.
        QCOMPARE(trKey(QString()), QString());
        Registry::locale().set(QStringLiteral("en_US"));
        QCOMPARE(trKey(QStringLiteral("关于")), QStringLiteral("User Center"));
        QCOMPARE(trKey(QStringLiteral("English(US)")), QStringLiteral("English(US)"));
        // A locale without a table falls back to English.
        Registry::locale().set(QStringLiteral("fr_FR"));
        QCOMPARE(trKey(QStringLiteral("设置")), QStringLiteral("Settings"));
        // An empty locale is not treated like an unknown one: the key comes back instead of the
        // English text.
        Registry::locale().set(QString());
        QCOMPARE(trKey(QStringLiteral("设置")), QStringLiteral("设置"));
    }

    void translatorFollowsTheSettingAtOnce()
    {
        TestEnv env;
        QLXConfig *config = env.startConfig();
        env.startTranslations();
        QCOMPARE(QLXReportData::getTranslateStr(QStringLiteral("设置")), QStringLiteral("设置"));
        config->usrConfig->language.set(1);
        // No events are processed after the setting changes, so the new language must already
        // apply to the very next call.
        QCOMPARE(QLXReportData::getTranslateStr(QStringLiteral("设置")), QStringLiteral("Settings"));
        QCOMPARE(QLXReportData::getTranslateStr(QStringLiteral("LCpeak")), QStringLiteral("LCpeak"));
        // No fallback: a key missing in English stays Chinese.
        QCOMPARE(QLXReportData::getTranslateStr(QStringLiteral("不存在的键")), QStringLiteral("不存在的键"));
    }
};

// Starts only a QCoreApplication, without a GUI, so a test that creates a widget cannot be added
// to this class.
QTEST_GUILESS_MAIN(TstTranslations)
#include "tst_translations.moc"
