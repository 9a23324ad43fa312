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
