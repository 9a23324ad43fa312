// What a user waits for on opening a meter's record not yet in the cache:
// its download, with the window answering meanwhile. A big 1/3-octave
// record downloaded as opening a meter's record does it, beside curl of the
// same URL in the same run. The meter is a thread that serves a prepared
// reply from a file as fast as the socket takes it, so what is timed is the
// client. Per run: the download's time, curl's own transfer time, their
// ratio, the longest time the event loop did not turn and the CPU the event
// loop's thread used meanwhile; then the medians and the process's peak
// memory. The download's file is on the disk when it ends (synced before it
// takes its name), curl's is in the system's cache: curl is timed also with
// the same sync of its file. Linux only (sendfile, curl).
//
//   bench_record_download [MB of record] [runs]      (200 and 3 when not given)

#include "data/qlx_device.h"
#include "network_device/qlx_http_device.h"
#include "platform/app_paths.h"
#include "support/record_generator.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double threadCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll().split(' ').mid(0, 3).join(' '));
}

// The record text as a JSON string's content.
QByteArray escaped(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() * 6 / 5);
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Writes the meter's whole reply (status line to the last byte) to `path`:
// an hour of 1/3-octave rows, again and again, up to `recordBytes` of record.
// Written piece by piece, so the bench's own memory stays small.
qint64 writeReply(const QString &path, qint64 recordBytes, qint64 *recordSize)
{
    RecordSpec spec;
    spec.app = QLXAppType::oct3;
    spec.rows = 3600;
    spec.crlf = true;
    const QByteArray record = RecordGenerator::generate(spec);
    const qsizetype headerEnd = record.indexOf("\r\n", record.indexOf("\r\nHeader")) + 2;
    const QByteArray head = escaped(record.left(headerEnd));
    const QByteArray rows = escaped(record.mid(headerEnd));
    const qint64 rowBytes = record.size() - headerEnd;
    const qint64 repeats = std::max<qint64>(1, (recordBytes - headerEnd + rowBytes - 1) / rowBytes);
    *recordSize = headerEnd + repeats * rowBytes;
    const QByteArray open = "{\"result\":0,\"msg\":\"\",\"tsv\":\"";
    const QByteArray close = "\"}";
    const qint64 body = open.size() + head.size() + repeats * rows.size() + close.size();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
            QByteArray::number(body) + "\r\nConnection: close\r\n\r\n");
    f.write(open + head);
    for (qint64 i = 0; i < repeats; ++i)
        f.write(rows);
    f.write(close);
    return f.size();
}

// Answers each connection, one after the other, with the reply file.
class Sender
{
public:
    explicit Sender(QByteArray file) : m_file(std::move(file))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = QThread::create([this] { run(); });
        m_thread->start();
    }
    ~Sender()
    {
        ::shutdown(m_listen, SHUT_RDWR); // ends the accept
        if (m_thread) {
            m_thread->wait();
            delete m_thread;
        }
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }

private:
    void run()
    {
        for (;;) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0)
                return;
            QByteArray request;
            char buf[4096];
            while (!request.contains("\r\n\r\n")) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0)
                    break;
                request.append(buf, n);
            }
            const int f = ::open(m_file.constData(), O_RDONLY);
            off_t at = 0;
            const off_t size = ::lseek(f, 0, SEEK_END);
            while (f >= 0 && at<size && ::sendfile(c, f, &at, size_t(size - at))> 0) {
            }
            if (f >= 0)
                ::close(f);
            ::shutdown(c, SHUT_WR);
            while (::read(c, buf, sizeof buf) > 0) {
            }
            ::close(c);
        }
    }

    QByteArray m_file;
    int m_listen = -1;
    quint16 m_port = 0;
    QThread *m_thread = nullptr;
};

struct Run
{
    double seconds = 0;
    double curlSeconds = 0;
    double curlSyncSeconds = 0; // and its file synced to the disk
    qint64 longestStallMs = 0;
    double uiCpuMs = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 recordBytes = qint64((argc > 1 ? std::atof(argv[1]) : 200.0) * 1000 * 1000);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir dir;
    AppPaths::setAppDataDir(dir.path());
    const QString replyPath = QDir(dir.path()).filePath(QStringLiteral("reply.http"));
    qint64 recordSize = 0;
    const qint64 replySize = writeReply(replyPath, recordBytes, &recordSize);
    if (replySize < 0) {
        std::fprintf(stderr, "cannot write the reply\n");
        return 1;
    }
    Sender meter(QFile::encodeName(replyPath));
    if (meter.port() == 0) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    QLXHttpDevice::timing().port = meter.port();
    QLXHttpDevice http;
    QLXDevice device(QLXDeviceModel::devQlx7400, QStringLiteral("SN"), QLXDeviceConnectMethod::newWork, false,
                     QStringLiteral("127.0.0.1"));
    const QString path = device.getRealNodeHistoryFileName(QLXAppType::oct3, QStringLiteral("day"));
    const QString url = QLXHttpDevice::getUrlStr(QStringLiteral("Q7400/api/data/v1/historyInfo?"),
                                                 QStringLiteral("127.0.0.1")) +
                        QStringLiteral("app=1/3%20OCT&file=day");
    const QString curlOut = QDir(dir.path()).filePath(QStringLiteral("curl.out"));
    std::printf("reply %.1f MB, record %.1f MB, %d runs; load average before: %s\n", double(replySize) / 1e6,
                double(recordSize) / 1e6, runs, qPrintable(loadAverage()));

    const long beforeKb = peakKb();
    std::vector<Run> results;
    for (int i = 0; i < runs; ++i) {
        QFile::remove(path);
        QFile::remove(curlOut);
        Run r;
        // How long the event loop goes without turning while the record comes.
        QElapsedTimer ticks;
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = ticks.elapsed();
            r.longestStallMs = std::max(r.longestStallMs, now - last);
            last = now;
        });
        const double cpuBefore = threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        ticks.start();
        tick.start();
        const QLXErrorText error = makeErrorText();
        const bool ok = QCoro::waitFor(
            http.downLoadSDFile(&device, QLXAppType::oct3, path, QStringLiteral("day"), error));
        r.seconds = double(clock.nsecsElapsed()) / 1e9;
        r.longestStallMs = std::max(r.longestStallMs, ticks.elapsed() - last);
        tick.stop();
        r.uiCpuMs = threadCpuMs() - cpuBefore;
        if (!ok || QFileInfo(path).size() != recordSize) {
            std::fprintf(stderr, "download failed: %s\n", qPrintable(error->value()));
            return 1;
        }
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), curlOut,
                                            QStringLiteral("-w"), QStringLiteral("%{time_total}"), url});
        if (!curl.waitForFinished(600000) || curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        r.curlSeconds = curl.readAllStandardOutput().trimmed().toDouble();
        // The download's file is on the disk when it ends; curl leaves its
        // file to the system's cache. The same sync after curl gives the
        // time of a download that keeps what it got.
        QElapsedTimer syncClock;
        syncClock.start();
        const int fd = ::open(QFile::encodeName(curlOut).constData(), O_WRONLY);
        if (fd < 0 || ::fdatasync(fd) != 0) {
            std::fprintf(stderr, "cannot sync curl's file\n");
            return 1;
        }
        ::close(fd);
        r.curlSyncSeconds = r.curlSeconds + double(syncClock.nsecsElapsed()) / 1e9;
        std::printf(
            "run %d: download %.3f s (%.0f MB/s of reply), curl %.3f s, %.2f x curl, curl and sync "
            "%.3f s, %.2f x that; event loop held up at most %lld ms, its thread used %.0f ms of CPU\n",
            i + 1, r.seconds, double(replySize) / 1e6 / r.seconds, r.curlSeconds, r.seconds / r.curlSeconds,
            r.curlSyncSeconds, r.seconds / r.curlSyncSeconds, static_cast<long long>(r.longestStallMs),
            r.uiCpuMs);
        results.push_back(r);
    }
    std::vector<double> seconds, curls, ratios, synced, syncedRatios, stalls, cpus;
    for (const Run &r : results) {
        seconds.push_back(r.seconds);
        curls.push_back(r.curlSeconds);
        ratios.push_back(r.seconds / r.curlSeconds);
        synced.push_back(r.curlSyncSeconds);
        syncedRatios.push_back(r.seconds / r.curlSyncSeconds);
        stalls.push_back(double(r.longestStallMs));
        cpus.push_back(r.uiCpuMs);
    }
    std::printf(
        "median: download %.3f s, curl %.3f s, %.2f x curl, curl and sync %.3f s, %.2f x that; event "
        "loop held up at most %.0f ms, its thread %.0f ms of CPU; peak %.1f MB, %.1f MB of it for the "
        "downloads; load average after: %s\n",
        median(seconds), median(curls), median(ratios), median(synced), median(syncedRatios), median(stalls),
        median(cpus), double(peakKb()) * 1024 / 1e6, double(peakKb() - beforeKb) * 1024 / 1e6,
        qPrintable(loadAverage()));
    return 0;
}
