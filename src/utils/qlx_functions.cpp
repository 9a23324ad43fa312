#include "utils/qlx_functions.h"

#include "platform/background_writer.h"
#include "platform/file_io.h"
#include "platform/ui_hooks.h"
#include "utils/qlx_languages.h"
#include "utils/qlx_logger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
} // namespace

std::optional<double> QLXFunctions::parseNumber(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    if (s.empty())
        return std::nullopt;
    bool negative = false;
    std::string_view body = s;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (body == "Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // digits [. digits] | . digits, then [eE [sign] digits]
    size_t i = 0;
    size_t intDigits = 0, fracDigits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9')
        ++i, ++intDigits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9')
            ++i, ++fracDigits;
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9')
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != body.size())
        return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    if (ptr != body.data() + body.size())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves v unset there; strtod gives the right infinity or zero
        v = std::strtod(std::string(body).c_str(), nullptr);
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

std::optional<double> QLXFunctions::parseNumber(const QString &text)
{
    const QByteArray b = text.toUtf8();
    return parseNumber(std::string_view(b.constData(), size_t(b.size())));
}

double QLXFunctions::strToDouble(const QString &text)
{
    auto v = parseNumber(text);
    if (!v) {
        qlxlog::info(QStringLiteral("strToDouble: not a number: %1").arg(text));
        return 0;
    }
    return *v;
}

namespace {
// A magnitude of `tenths` tenths, with its sign.
QString tenthsText(bool negative, long long tenths)
{
    QString s = QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
    return negative ? QLatin1Char('-') + s : s;
}
} // namespace

QString QLXFunctions::formatFixed1(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    if (std::fabs(v) >= 1e21) {
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        return QString::fromLatin1(buf, int(r.ptr - buf));
    }
    // A level is rounded as it was written, not as the double holds it: the
    // 46.55 a meter wrote is held as 46.5499..., but its shortest text, which
    // every text of those digits reads back as, is "46.55", a half. Such a
    // half goes away from zero. (Below 0.01 no shortest text ends in a
    // second decimal.)
    if (std::fabs(v) >= 0.01) {
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        const std::string_view s(buf, r.ec == std::errc() ? size_t(r.ptr - buf) : 0);
        const size_t dot = s.find('.');
        if (dot != std::string_view::npos && s.size() - dot == 3 && s.back() == '5') {
            // At most 17 digits: the hundredths fit in an integer.
            long long hundredths = 0;
            for (char c : s)
                if (c >= '0' && c <= '9')
                    hundredths = hundredths * 10 + (c - '0');
            return tenthsText(v < 0, hundredths / 10 + 1);
        }
    }
    // Any other value rounds its exact binary value. An exact half at the
    // second decimal happens only for quarters (x.25, x.75), whose shortest
    // text can be shorter than the quarter far up: there to_chars would round
    // to even, we round away from zero. Odd quarters exist below 2^51; the
    // tenths are counted in integers because v * 10 is no longer exact up there.
    const double q = std::fabs(v) * 4.0;
    if (q < 9007199254740992.0 && q == std::trunc(q) && std::fmod(q, 2.0) == 1.0)
        return tenthsText(v < 0, (long long)q * 10 / 4 + 1);
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    const QString text = QString::fromLatin1(buf, int(r.ptr - buf));
    // A level that rounds to zero reads "0.0", whatever side it came from.
    return text == QLatin1String("-0.0") ? QStringLiteral("0.0") : text;
}

QString QLXFunctions::stringAsFixed(const QString &text)
{
    auto v = parseNumber(text);
    if (!v)
        throw std::invalid_argument("not a number: " + text.toStdString());
    return formatFixed1(*v);
}

QString QLXFunctions::formatBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(std::max<qint64>(0, bytes));
    const char *const units[] = {"KB", "MB", "GB"};
    double v = double(bytes) / 1024;
    int unit = 0;
    // Past 1023.95 the text would read "1024.0": the next unit then.
    while (v >= 1023.95 && unit < 2) {
        v /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(v, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

QString QLXFunctions::trimTrailingZeros(const QString &text)
{
    if (!text.contains(QLatin1Char('.')))
        return text;
    QString s = text;
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

std::optional<double> QLXFunctions::convertHzDouble(const QString &label)
{
    QString s = label;
    s.remove(QStringLiteral("Hz"));
    s = s.toLower();
    const int k = int(s.indexOf(QLatin1Char('k')));
    if (k >= 0) {
        auto v = parseNumber(s.left(k));
        if (!v)
            return std::nullopt;
        return *v * 1000.0;
    }
    return parseNumber(s);
}

double QLXFunctions::bytesToFloat(const char *fourBytes)
{
    quint32 bits = quint32(quint8(fourBytes[0])) | (quint32(quint8(fourBytes[1])) << 8) |
                   (quint32(quint8(fourBytes[2])) << 16) | (quint32(quint8(fourBytes[3])) << 24);
    float f;
    std::memcpy(&f, &bits, 4);
    return double(f);
}

double QLXFunctions::bytesToFloat(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        throw std::invalid_argument("The byte array should be at least 4 bytes long.");
    return bytesToFloat(bytes.constData());
}

std::optional<QLXAppType> QLXFunctions::getAppByHttpName(const QString &name)
{
    for (QLXAppType a : kAllAppTypes)
        if (qlxapp::deviceName(a) == name)
            return a;
    return std::nullopt;
}

std::optional<QLXAppType> QLXFunctions::getAppByViewName(const QString &text)
{
    for (QLXAppType a : kAllAppTypes)
        if (qlxapp::viewName(a) == text)
            return a;
    return std::nullopt;
}

QString QLXFunctions::getAppImage(std::optional<QLXAppType> app)
{
    if (!app)
        return QStringLiteral("images/sound_meter.png");
    switch (*app) {
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        return QStringLiteral("images/octave.png");
    case QLXAppType::statistic:
        return QStringLiteral("images/statistic.png");
    case QLXAppType::fft:
        return QStringLiteral("images/fft.png");
    case QLXAppType::slm:
        break;
    }
    return QStringLiteral("images/sound_meter.png");
}

void QLXFunctions::showToast(const QString &key, int durationMs)
{
    const QString text = QLXSettingsLanguage::translate(key);
    if (auto &hook = UiHooks::instance().toast)
        hook(text, durationMs);
    else
        qlxlog::info(QStringLiteral("toast: %1").arg(text));
}

QString QLXFunctions::withReason(const QString &leadKey, const QString &reasonKey)
{
    return QLXSettingsLanguage::translate(leadKey) + QLatin1Char(':') +
           QLXSettingsLanguage::translate(reasonKey);
}

int &QLXFunctions::lastingToastMs()
{
    static int ms = 10000;
    return ms;
}

void QLXFunctions::showLastingToast(const QString &key)
{
    const QString text = QLXSettingsLanguage::translate(key);
    auto &hooks = UiHooks::instance();
    if (hooks.lastingToast)
        hooks.lastingToast(text, lastingToastMs());
    else if (hooks.toast)
        hooks.toast(text, lastingToastMs());
    else
        qlxlog::info(QStringLiteral("toast: %1").arg(text));
}

QString QLXFunctions::saveFailureReason(const FileIo::SaveError &error)
{
    using FileIo::SaveFailure;
    const char *key = nullptr;
    switch (error.reason) {
    case SaveFailure::noSpace:
        key = "磁盘空间不足";
        break;
    case SaveFailure::permissionDenied:
        key = "没有写入权限";
        break;
    case SaveFailure::readOnly:
        key = "磁盘为只读";
        break;
    case SaveFailure::noFolder:
        key = "文件夹不存在";
        break;
    case SaveFailure::noFile:
        key = "系统找不到指定的文件";
        break;
    case SaveFailure::nameTooLong:
        key = "文件名过长";
        break;
    case SaveFailure::danglingLink:
        key = "链接指向的文件不存在";
        break;
    case SaveFailure::other:
        break;
    }
    if (key)
        return QLXSettingsLanguage::translate(QString::fromUtf8(key));
    // Without a system error the text is the program's own words already.
    if (!error.code && !error.text.isEmpty())
        return error.text;
    // The system's words are often in another language than the UI's: our
    // own general words come first, theirs follow for the details.
    const QString general = QLXSettingsLanguage::translate(QStringLiteral("系统错误"));
    return error.text.isEmpty() ? general : general + QStringLiteral(" (") + error.text + QLatin1Char(')');
}

QString QLXFunctions::saveErrorText(const QString &path, const FileIo::SaveError &error)
{
    const QString reason = saveFailureReason(error);
    QString text = QLXSettingsLanguage::translate(QStringLiteral("无法保存文件")) + QLatin1Char(' ') +
                   QFileInfo(path).fileName();
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    return text;
}

void QLXFunctions::showSaveError(const QString &path, const FileIo::SaveError &error)
{
    const QString text = saveErrorText(path, error);
    qlxlog::error(QStringLiteral("save %1 failed: %2").arg(path, error.text));
    showToast(text, 5000);
}

QCoro::Task<void> QLXFunctions::openFilePicker(std::function<QCoro::Task<void>(QString)> callback,
                                               QStringList extensions)
{
    const QStringList paths = co_await FileDialogs::instance()->openFiles(extensions);
    for (const QString &p : paths)
        co_await callback(p);
}

namespace {
// Where the extension of a file name starts: a dot followed by one to eight
// ASCII letters or digits ("pdf", "png", "csv"). Any other dot belongs to
// the name ("SN1.2", "r."), as does a dot that begins it.
qsizetype extensionStart(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype length = name.size() - dot - 1;
    if (dot <= 0 || length < 1 || length > 8)
        return name.size();
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (c > 0x7F || !std::isalnum(int(c)))
            return name.size();
    }
    return dot;
}

// The positions between whole characters (a surrogate pair, or a letter with
// its marks, is one), from 0 to the end, with the UTF-8 bytes before each.
struct CharBounds
{
    std::vector<qsizetype> at;
    std::vector<qsizetype> bytes;
};
CharBounds charBounds(const QString &text)
{
    CharBounds b{{0}, {0}};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        b.bytes.push_back(b.bytes.back() +
                          QStringView(text).mid(b.at.back(), at - b.at.back()).toUtf8().size());
        b.at.push_back(at);
    }
    return b;
}
} // namespace

QString QLXFunctions::fitFileName(const QString &name, int maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    const qsizetype dot = extensionStart(name);
    const QString suffix = name.mid(dot);
    const QString stem = name.left(dot);
    const qsizetype room = std::max<qsizetype>(0, maxBytes - suffix.toUtf8().size());
    const CharBounds b = charBounds(stem);
    const size_t last = b.at.size() - 1;
    // Similar records differ at the end of their names (position, repeat,
    // date) as often as at the start: both are kept and the middle is cut.
    // What was cut is told by a digest of the whole name, so two names that
    // differ only there still suggest two files.
    const QByteArray digest =
        QCryptographicHash::hash(stem.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    const QString mark = QChar(0x2026) + QString::fromLatin1(digest) + QChar(0x2026);
    const qsizetype markBytes = mark.toUtf8().size();
    if (room < markBytes + 2) {
        // Too little room to say what was cut: the start alone.
        size_t keep = 0;
        while (keep < last && b.bytes[keep + 1] <= room)
            ++keep;
        return stem.left(b.at[keep]) + suffix;
    }
    const qsizetype rest = room - markBytes;
    size_t head = 0;
    while (head < last && b.bytes[head + 1] <= rest / 2)
        ++head;
    size_t tail = last; // the kept end starts at b.at[tail]
    while (tail > head + 1 && b.bytes[last] - b.bytes[tail - 1] <= rest - b.bytes[head])
        --tail;
    return stem.left(b.at[head]) + mark + stem.mid(b.at[tail]) + suffix;
}

namespace {
// A file is written beside its place first under its name and ".XXXXXX", so
// 7 of the 255 bytes a name may have are kept for that.
constexpr int kSaveNameBytes = 255 - 7;
} // namespace

QString QLXFunctions::savePathFor(const QString &chosen, const QString &extension, bool *shortened)
{
    const QString path = QDir::fromNativeSeparators(chosen);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString name = path.mid(slash + 1);
    // Spaces and dots at the end are lost to the eye and to some file
    // systems: "y " is y.csv, and "x." has its empty extension replaced.
    while (name.endsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char('.')))
        name.chop(1);
    // What follows a dot is the user's ("P1.5m", "2026.10.25"), never taken for an extension.
    const QString suffix = QLatin1Char('.') + extension;
    if (!name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    const QString fitted = fitFileName(name, kSaveNameBytes);
    if (shortened)
        *shortened = fitted != name;
    return path.left(slash + 1) + fitted;
}

QCoro::Task<QString> QLXFunctions::saveFilePicker(QString defaultName, QString extension)
{
    defaultName.replace(QLatin1Char('/'), QLatin1Char('_'));
    // A name the file system refuses would fail only when it is written.
    QString suggested = fitFileName(defaultName, kSaveNameBytes);
    const QString title = QLXSettingsLanguage::translate(QStringLiteral("保存"));
    // The dialogs are looked up at each step: the window that installed them may be gone meanwhile.
    auto dialogs = [] { return FileDialogs::instance(); };
    for (;;) {
        const QString chosen = co_await dialogs()->saveFile(title, suggested, extension);
        if (chosen.isEmpty())
            co_return QString();
        // Whatever the answer, the dialog comes back where the user was, with what was typed.
        suggested = chosen;
        bool shortened = false;
        const QString path = savePathFor(chosen, extension, &shortened);
        const QFileInfo info(path);
        const QString shownName = visibleText(info.fileName());
        if (info.fileName().compare(QLatin1Char('.') + extension, Qt::CaseInsensitive) == 0) {
            // Nothing but the extension would be a hidden file without a name.
            co_await dialogs()->tell(
                QLXSettingsLanguage::translate(QStringLiteral("请输入文件名，不能只有扩展名")));
            continue;
        }
        if (info.isDir()) {
            co_await dialogs()->tell(
                QLXSettingsLanguage::translate(QStringLiteral("%1 是文件夹，请输入其他名称")).arg(shownName));
            continue;
        }
        if (shortened)
            co_await dialogs()->tell(
                QLXSettingsLanguage::translate(QStringLiteral("文件名过长，将保存为 %1")).arg(shownName));
        // The dialog asked nothing, or asked about the name as typed: the
        // question is about the file that will be written.
        if (FileIo::isMissing(path))
            co_return path;
        switch (co_await dialogs()->askReplace(path)) {
        case FileDialogs::Replace::replace:
            co_return path;
        case FileDialogs::Replace::chooseAgain:
            break;
        case FileDialogs::Replace::cancel:
            co_return QString();
        }
    }
}

std::optional<QByteArray> QLXFunctions::csvText(const QString &firstTitle, const QStringList &rowLabels,
                                                const QStringList &titles,
                                                const std::vector<std::vector<double>> &columns)
{
    for (const auto &c : columns)
        if (c.size() < size_t(rowLabels.size()))
            return std::nullopt;
    QByteArray out = firstTitle.toUtf8();
    for (const QString &t : titles) {
        out += ',';
        out += t.toUtf8();
    }
    for (int r = 0; r < rowLabels.size(); ++r) {
        out += '\n';
        out += rowLabels[r].toUtf8();
        for (const auto &c : columns) {
            out += ',';
            out += formatFixed1(c[size_t(r)]).toLatin1();
        }
    }
    return out;
}

QCoro::Task<bool> QLXFunctions::saveToString(QString path, QString firstTitle, QStringList rowLabels,
                                             QStringList titles, std::vector<std::vector<double>> columns,
                                             QString *error)
{
    FileIo::SaveError failure;
    const auto text = csvText(firstTitle, rowLabels, titles, columns);
    if (!text) {
        failure.text = QStringLiteral("a column is shorter than the row labels");
    } else {
        // Written and synced on the writer, the window free meanwhile.
        struct Saved
        {
            bool ok = false;
            FileIo::SaveError failure;
        };
        // Named, not a temporary of the awaiting expression.
        std::function<Saved()> work = [path, bytes = *text] {
            Saved out;
            out.ok = FileIo::saveToFile(path, bytes, &out.failure, FileIo::SaveMode::plain,
                                        FileIo::MissingFolder::refuse);
            return out;
        };
        const Saved saved = co_await BackgroundWriter::instance().result<Saved>(std::move(work));
        if (saved.ok)
            co_return true;
        failure = saved.failure;
    }
    if (error)
        *error = saveErrorText(path, failure);
    co_return false;
}

void QLXFunctions::showErrorListMsg(const std::vector<QLXErrorCode> &errors)
{
    std::vector<std::pair<QString, QString>> list;
    list.reserve(errors.size());
    for (const auto &e : errors)
        list.emplace_back(e.name, e.message);
    if (auto &hook = UiHooks::instance().errorList)
        hook(list);
}

bool QLXFunctions::isValidIpAddress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &p : parts) {
        if (p.isEmpty() || p.size() > 3)
            return false;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (p.toInt() > 255)
            return false;
    }
    return true;
}

namespace {
bool isHidden(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}
} // namespace

QString QLXFunctions::visibleText(const QString &text)
{
    QString out;
    bool changed = false;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        if (isHidden(c)) {
            if (!changed) {
                out = text.left(i);
                changed = true;
            }
            out += QStringLiteral("[U+%1]").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        } else if (changed) {
            out += text.mid(i, length);
        }
        i += length;
    }
    return changed ? out : text;
}

bool QLXFunctions::compareNoCase(const QString &a, const QString &b)
{
    return a.toLower() == b.toLower();
}

QLXPdfColor QLXFunctions::convertColorToPdfColor(quint32 argb)
{
    return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
            ((argb >> 24) & 0xFF) / 255.0};
}
