#pragma once
// Translation tables of the UI and the report, keyed by locale name
// ("zh_CN", "en_US"); each maps a key (the Chinese wording) to its text.

#include <QHash>
#include <QString>

using QLXTranslationTable = QHash<QString, QString>;
using QLXTranslationTables = QHash<QString, QLXTranslationTable>;

class QLXLanguagesTransform
{
public:
    // Builds the two tables anew.
    QLXTranslationTables keys() const;
};

class QLXLanguages
{
public:
    QLXTranslationTables keys() const { return QLXLanguagesTransform().keys(); }
};

enum class QLXLanguageType { chineseSimplified, englishUS };

inline constexpr int kLanguageCount = 2;
QLXLanguageType qlxLanguageFromIndex(int index); // unknown indexes give Chinese
QString qlxLanguageDisplayName(QLXLanguageType t);
QString qlxLanguageCode(QLXLanguageType t);
QString qlxCountryCode(QLXLanguageType t);
QString qlxLanguageLocaleName(QLXLanguageType t); // "zh_CN", "en_US"

// The language index of the user settings, which toasts, hints, dialog titles,
// the report and the UI font family follow (text controls follow the
// registry's locale instead). The settings publish it here so that the control
// kit and the report can read it without knowing the settings; 0 while no
// settings exist.
class QLXSettingsLanguage
{
public:
    static int index();
    // `owner` is the settings object; only the current owner may withdraw.
    static void publish(const void *owner, int index);
    static void withdraw(const void *owner);

    // The text of a key in the table of the settings language; the key itself
    // when that table has no entry (no fallback to the other language).
    static QString translate(const QString &key);
    // The same in the English table, whatever the settings: for the log.
    static QString inEnglish(const QString &key);
};

// "AtHaussAero" when the saved language is English, else "OPPOSans".
QString localeFontFamily();
