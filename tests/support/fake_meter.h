#pragma once
// One meter played on a loopback address: discovery datagrams, the HTTP
// control interface with a consistent state (status, run control, stored
// records of every app, delete, test modes, calibration records) and the
// data stream with one live-values frame of the current app per interval.
// Used by the tarvik-fake-meter tool and by integration tests.

#include "support/record_generator.h"
#include "support/test_http_server.h"
#include "support/test_meter_stream.h"
#include "utils/qlx_app_type.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>
#include <nlohmann/json.hpp>

struct FakeMeterRecord
{
    int id = 0;
    QString name;
    RecordSpec spec;
};

struct FakeMeterCalibration
{
    int id = 0;
    double value = 0;
    QString dateTime;
};

class FakeMeter : public QObject
{
public:
    struct Options
    {
        QHostAddress address = QHostAddress(QStringLiteral("127.0.0.2"));
        quint16 httpPort = 9040;   // 0 picks a free one
        quint16 streamPort = 9050; // 0 picks a free one
        QString sn = QStringLiteral("QLX7400-0001");
        int recordsPerApp = 3;
        int recordRows = 20;
        int liveIntervalMs = 1000; // 0: no live frames
        // Discovery datagrams go to this port on 127.0.0.1; 0 sends none.
        quint16 discoveryPort = 9040;
        int discoveryIntervalMs = 1000;
        QLXAppType app = QLXAppType::slm; // the measuring app it runs at start
        // Replies as {"result":0,"msg":"","data":{...}} instead of with the
        // fields beside "result".
        bool fieldsInData = false;
    };

    explicit FakeMeter(Options options, QObject *parent = nullptr);
    ~FakeMeter() override;

    // Listens on the address; false (and why) when it cannot.
    bool start(QString *error = nullptr);

    const Options &options() const { return m_options; }
    quint16 httpPort() const { return m_http.port(); }
    quint16 streamPort() const { return m_stream.port(); }
    QString sn() const { return m_options.sn; }
    QLXAppType app() const { return m_app; }
    int status() const { return m_status; }
    const QList<FakeMeterRecord> &records(QLXAppType app) const;
    // The record file as the meter serves it.
    static QByteArray recordText(const FakeMeterRecord &record);
    TestHttpServer &http() { return m_http; }
    TestMeterStream &stream() { return m_stream; }
    // Requests of a path (without "/" and query) so far.
    int requestCount(const QByteArray &path) const;
    // Answers to a path come this much later (0: at once), as a busy meter's.
    void delayReplies(const QByteArray &path, int ms) { m_delays[path] = ms; }
    // Answers to a path stop after this many bytes of their body, the
    // connection left open, as a meter that hangs mid-transfer (-1: whole).
    void stallReplies(const QByteArray &path, qsizetype bodyBytes) { m_stalls[path] = bodyBytes; }
    // What the meter's own keys (or a timed test) do: another app, told in
    // its next live frame; another run state, told on the stream.
    void runApp(QLXAppType app);
    void setStatus(int status);
    // One line per service, for the tool's output.
    QString describe() const;

    // The discovery datagram's JSON text.
    QByteArray discoveryDatagram() const;
    void sendLiveFrame();
    // The data stream frames of one live second of `app`: the levels, then
    // the app's bands, distributions or spectra.
    static QList<QByteArray> liveFrames(QLXAppType app, int tick);

private:
    using json = nlohmann::ordered_json;

    std::optional<TestHttpResponse> handle(const TestHttpRequest &request);
    std::optional<TestHttpResponse> answer(const TestHttpRequest &request);
    json listEntry(QLXAppType app, const FakeMeterRecord &record, bool withValues) const;
    TestHttpResponse historyList(const QMap<QString, QString> &query);
    TestHttpResponse historyAll(const QMap<QString, QString> &query);
    TestHttpResponse historyInfo(const QMap<QString, QString> &query);
    TestHttpResponse deleteHistory(const QByteArray &body);
    TestHttpResponse testModes() const;
    TestHttpResponse setTestCfg(const QByteArray &body);
    TestHttpResponse calibrationList() const;
    TestHttpResponse deleteCalibration(const QByteArray &body);
    void sendDiscovery();
    static json levels(int tick);

    struct TestCfg
    {
        int mode = 0;
        QString intervalTime = QStringLiteral("00:00:01");
        double lafLimit = 80;
        QString startTime = QStringLiteral("2024-03-01 10:00:00");
        int repeatCount = 1;
        bool repeatForever = false;
        QString testTime = QStringLiteral("00:10:00");
    };

    Options m_options;
    TestHttpServer m_http;
    TestMeterStream m_stream;
    QUdpSocket m_udp;
    QTimer m_liveTimer;
    QTimer m_discoveryTimer;
    QLXAppType m_app = QLXAppType::slm;
    int m_status = 0;
    int m_tick = 0;
    QMap<QLXAppType, QList<FakeMeterRecord>> m_records;
    QMap<QLXAppType, TestCfg> m_testCfgs;
    QList<FakeMeterCalibration> m_calibrations;
    QMap<QByteArray, int> m_delays;
    QMap<QByteArray, qsizetype> m_stalls;
};
