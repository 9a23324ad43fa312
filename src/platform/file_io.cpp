#include "platform/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace FileIo {

bool saveToFile(const QString &path, const QByteArray &data, QString *error)
{
    auto fail = [error](const QString &msg) {
        if (error)
            *error = msg;
        return false;
    };
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("cannot create folder %1").arg(info.absolutePath()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(data) != data.size()) {
        const QString msg = file.errorString();
        file.cancelWriting();
        return fail(msg);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

std::optional<QByteArray> readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists()) {
        if (error)
            *error = QStringLiteral("no such file");
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace FileIo

QString safePathComponent(const QString &name)
{
    static const QString reserved = QStringLiteral("<>:\"/\\|?*%");
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || reserved.contains(c))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    // Names made only of dots, and trailing dots or spaces, mean something else
    // to the file system.
    if (out.isEmpty())
        return QStringLiteral("%00");
    bool onlyDots = true;
    for (QChar c : out)
        onlyDots = onlyDots && c == QLatin1Char('.');
    if (onlyDots)
        out.replace(QLatin1Char('.'), QStringLiteral("%2E"));
    while (out.endsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char('.'))) {
        const QChar last = out.back();
        out.chop(1);
        out += last == QLatin1Char(' ') ? QStringLiteral("%20") : QStringLiteral("%2E");
    }
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL")};
    const QString stem = out.section(QLatin1Char('.'), 0, 0).toUpper();
    const bool numbered = stem.size() == 4 && (stem.startsWith(QStringLiteral("COM")) ||
                                               stem.startsWith(QStringLiteral("LPT"))) && stem[3].isDigit();
    if (devices.contains(stem) || numbered)
        out.prepend(QLatin1Char('_'));
    return out;
}

bool isPathInside(const QString &folder, const QString &path)
{
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString full = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    return full.startsWith(base + QLatin1Char('/')) && full.size() > base.size() + 1;
}
