#pragma once
// Small conversions and shared UI steps used across the program.

#include "platform/file_io.h"
#include "utils/qlx_app_type.h"
#include "utils/qlx_error_code.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

struct QLXPdfColor
{
    double red = 0, green = 0, blue = 0, alpha = 1;
};

class QLXFunctions
{
public:
    // The program's one number grammar: optional sign, digits with an optional
    // "." and exponent, blanks around ignored, "NaN" and "Infinity" accepted.
    static std::optional<double> parseNumber(std::string_view text);
    static std::optional<double> parseNumber(const QString &text);

    static double strToDouble(const QString &text); // 0 (logged) when not a number
    // One decimal, rounded as the number was written (its shortest text:
    // 46.55 gives 46.6 though the double is 46.5499...), halves away from
    // zero; "NaN" for NaN. Every one-decimal text of a level goes through
    // it. stringAsFixed throws std::invalid_argument when the text is not a number.
    static QString stringAsFixed(const QString &text);
    static QString formatFixed1(double v);
    // An amount of data as a user reads it: "512 B", "3.4 KB", "12.3 MB", "1.2 GB" (of 1024).
    static QString formatBytes(qint64 bytes);
    static QString trimTrailingZeros(const QString &text);
    static std::optional<double> convertHzDouble(const QString &label);
    static double bytesToFloat(const QByteArray &bytes); // throws with fewer than 4 bytes
    static double bytesToFloat(const char *fourBytes);

    static std::optional<QLXAppType> getAppByHttpName(const QString &name);
    static std::optional<QLXAppType> getAppByViewName(const QString &text);
    static QString getAppImage(std::optional<QLXAppType> app);

    static void showToast(const QString &key, int durationMs = 2000);
    // "<lead>:<reason>" in the UI language; a reason that is no key (the
    // meter's own text) is shown as it came.
    static QString withReason(const QString &leadKey, const QString &reasonKey);
    // The failure that ends a long operation (a download, an export, an
    // import), for a user who may have looked away: it stays for
    // lastingToastMs() unless closed, and a short toast does not replace it.
    static void showLastingToast(const QString &key);
    static int &lastingToastMs(); // 10 s; tests shorten it
    // Why a save failed, in the UI language: our own words for the common
    // system errors, else the system's.
    static QString saveFailureReason(const FileIo::SaveError &error);
    // "无法保存文件 <file name>: <reason>" in the UI language.
    static QString saveErrorText(const QString &path, const FileIo::SaveError &error);
    // The same as a 5 s error toast.
    static void showSaveError(const QString &path, const FileIo::SaveError &error);
    static QCoro::Task<void> openFilePicker(std::function<QCoro::Task<void>(QString)> callback,
                                            QStringList extensions);
    // The path to write, "" when the user gave up. A path that exists is
    // given only after the user agreed to replace that very file; a name
    // that is only the extension, or a folder's, is told and asked again,
    // and a shortened one is told before it is written.
    static QCoro::Task<QString> saveFilePicker(QString defaultName, QString extension);
    // `name` within the file system's limit of `maxBytes` bytes (UTF-8): a
    // longer one keeps its extension, start and end, and has its middle cut
    // at character boundaries and replaced by a mark that depends on the
    // whole name, so two names never fit to one.
    static QString fitFileName(const QString &name, int maxBytes = 255);
    // The path a save writes for the name the user chose: the name without
    // the spaces and dots it ends in, with "." and `extension` added unless
    // it ends in them already (letter case aside), fitted to the file
    // system's name length (`shortened` says whether it had to be).
    static QString savePathFor(const QString &chosen, const QString &extension, bool *shortened = nullptr);
    // Writes the CSV text of a chart's data; false with the message for the
    // user in `error` on failure.
    static QCoro::Task<bool> saveToString(QString path, QString firstTitle, QStringList rowLabels,
                                          QStringList titles, std::vector<std::vector<double>> columns,
                                          QString *error = nullptr);
    static std::optional<QByteArray> csvText(const QString &firstTitle, const QStringList &rowLabels,
                                             const QStringList &titles,
                                             const std::vector<std::vector<double>> &columns);
    static void showErrorListMsg(const std::vector<QLXErrorCode> &errors);
    static bool isValidIpAddress(const QString &text);
    // A name from a meter, a file or a user as it is to be read: the
    // characters that change how a text reads without being seen (control
    // characters, bidirectional overrides, embeddings and isolates,
    // zero-width and other format characters, line and paragraph
    // separators, lone surrogates) written as "[U+XXXX]"; every other
    // character stays. So "a_<U+202E>evil" never reads as "a_live".
    static QString visibleText(const QString &text);
    static bool compareNoCase(const QString &a, const QString &b);
    static QLXPdfColor convertColorToPdfColor(quint32 argb);
};
