#include "utils/qlx_message.h"

#include "utils/qlx_functions.h"
#include "utils/qlx_languages.h"

namespace {
// Puts each value in at its "%n" in one pass, so a value that holds "%1"
// itself stays as it is.
QString fill(const QString &pattern, const QStringList &args)
{
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1] >= QLatin1Char('1') &&
            pattern[i + 1] <= QLatin1Char('9')) {
            const qsizetype n = pattern[i + 1].unicode() - '1';
            if (n < args.size()) {
                out += QLXFunctions::visibleText(args[n]);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
} // namespace

QString QLXMessage::shown() const
{
    return fill(QLXFunctions::visibleText(QLXSettingsLanguage::translate(key)), args);
}

QString QLXMessage::english() const
{
    return fill(QLXFunctions::visibleText(QLXSettingsLanguage::inEnglish(key)), args);
}
