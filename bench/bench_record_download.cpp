// What a user waits for on opening a meter's record not yet in the cache: its
// download, with the window answering meanwhile. One record download in a
// fresh process, as opening a meter's record does it: a meter on a thread of
// its own serves a record of the given size (rows made as they are sent, so
// the meter holds none of it), the client streams it into the record cache.
// Prints the throughput, the process's peak memory against the record size,
// and the longest time the event loop was held up.
//
//   bench_record_download [MB]        (200 when not given)

#include "data/qlx_device.h"
#include "network_device/qlx_http_device.h"
#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A meter row as the reply carries it: tabs and line ends escaped.
QByteArray escapedRow(int second)
{
    QByteArray row = "2024-01-01 10:" + QByteArray::number(second / 60 % 60).rightJustified(2, '0') + ':' +
                     QByteArray::number(second % 60).rightJustified(2, '0');
    for (int i = 0; i < 30; ++i)
        row += "\\t" + QByteArray::number(40 + (second + i) % 50) + ".5";
    return row + "\\r\\n";
}

// Serves every request with a record reply of `bytes`, written as the
// socket drains, then closes the connection. The same hour of rows goes out
// again and again: making rows would cost the meter more than the client.
void serve(QTcpServer &server, qint64 bytes)
{
    auto hour = std::make_shared<QByteArray>();
    for (int second = 0; second < 3600; ++second)
        *hour += escapedRow(second);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, bytes, hour] {
        QTcpSocket *s = server.nextPendingConnection();
        auto sent = std::make_shared<qint64>(-1);
        const auto pump = [s, sent, hour, bytes] {
            if (*sent < 0) {
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
                         "{\"result\":0,\"msg\":\"\",\"tsv\":\"AppName\\tSLM\\n");
                *sent = 0;
            }
            while (s->bytesToWrite() < 1024 * 1024 && *sent < bytes) {
                *sent += hour->size();
                s->write(*hour);
            }
            if (*sent >= bytes && *sent != INT64_MAX && s->bytesToWrite() == 0) {
                *sent = INT64_MAX; // the end goes out once
                s->write("\"}");
                s->disconnectFromHost();
            }
        };
        QObject::connect(s, &QTcpSocket::readyRead, s, pump);
        QObject::connect(s, &QTcpSocket::bytesWritten, s, pump);
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    });
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 bytes = qint64(argc > 1 ? std::atof(argv[1]) : 200.0) * 1000 * 1000;
    QTemporaryDir dir;
    AppPaths::setAppDataDir(dir.path());

    std::atomic<quint16> port{0};
    QThread *meter = QThread::create([&port, bytes] {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        serve(server, bytes);
        port = server.serverPort();
        QEventLoop loop;
        QObject::connect(QThread::currentThread(), &QThread::finished, &loop, &QEventLoop::quit);
        loop.exec();
    });
    meter->start();
    while (port == 0)
        QThread::msleep(1);
    QLXHttpDevice::timing().port = port;

    QLXHttpDevice http;
    QLXDevice device(QLXDeviceModel::devQlx7400, QStringLiteral("SN"), QLXDeviceConnectMethod::newWork, false,
                     QStringLiteral("127.0.0.1"));
    const QString path = device.getRealNodeHistoryFileName(QLXAppType::slm, QStringLiteral("day"));

    // How long the event loop goes without turning while the record comes.
    QElapsedTimer ticks;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = ticks.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    const long beforeKb = peakKb();
    QElapsedTimer clock;
    clock.start();
    ticks.start();
    tick.start();
    const QLXErrorText error = makeErrorText();
    const bool ok =
        QCoro::waitFor(http.downLoadSDFile(&device, QLXAppType::slm, path, QStringLiteral("day"), error));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    tick.stop();
    meter->quit();
    meter->wait();
    delete meter;
    if (!ok) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(error->value()));
        return 1;
    }
    const double fileMb = double(QFileInfo(path).size()) / 1e6;
    const double replyMb = double(bytes) / 1e6;
    std::printf("reply %.0f MB, record file %.0f MB: %.2f s (%.0f MB/s); peak %.1f MB, %.1f MB of it for the "
                "download (%.3f x record); event loop held up at most %lld ms\n",
                replyMb, fileMb, seconds, replyMb / seconds, double(peakKb()) * 1024 / 1e6,
                double(peakKb() - beforeKb) * 1024 / 1e6, double(peakKb() - beforeKb) * 1024 / 1e6 / fileMb,
                static_cast<long long>(longest));
    return 0;
}
