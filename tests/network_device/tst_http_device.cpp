// The HTTP control client itself: query texts, error texts, what goes on the
// wire for GET and POST, and failures of the exchange (refused, time-out).

#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "platform/registry.h"
#include "support/test_env.h"
#include "support/test_http_server.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_languages.h"

#include <QCoro/QCoroTask>
#include <QTcpServer>
#include <QtTest>

using Params = std::vector<std::pair<QString, QString>>;
// QFETCH and addColumn need the type known to the meta-type system. The alias is required because
// the comma inside std::pair<QString, QString> would split the macro's argument in two.
Q_DECLARE_METATYPE(Params)
Q_DECLARE_METATYPE(TestHttpResponse)

class TstHttpDevice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void trimGetParams_data();
    void trimGetParams();
    void getError_data();
    void getError();
    void getErrorShownInEnglish();
    void refusalReadsInTheUiLanguage_data();
    void refusalReadsInTheUiLanguage();
    void queryTextGoesOutAsSent_data();
    void queryTextGoesOutAsSent();
    void getSendsJsonContentTypeAndNoBody();
    void postSendsTextBody();
    void postReadsEveryReplyFraming_data();
    void postReadsEveryReplyFraming();
    void postGoesOutOnceOnAConnectionOfItsOwn();
    void non200ReplyKeepsStatusAndBody();
    void failureTextPerKind_data();
    void failureTextPerKind();
    void silentMeterTimesOut();
    void getGoesOutOnceOnAConnectionOfItsOwn();
    void controllerIsCreatedAtFirstLookup();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<QLXHttpDevice> m_http;
    // Copy of the shared timing taken in init() and put back in cleanup(), since tests change the
    // port and the time-out.
    QLXHttpDevice::Timing m_savedTiming;
};

void TstHttpDevice::init()
{
    m_env = std::make_unique<TestEnv>();
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    // Must be saved before the next line overwrites the port.
    m_savedTiming = QLXHttpDevice::timing();
    // getUrlStr() puts this port into its URLs, so it has to be set before a test builds one.
    QLXHttpDevice::timing().port = m_server->port();
    m_http = std::make_unique<QLXHttpDevice>();
}

void TstHttpDevice::cleanup()
{
    // The client goes before the server it talks to, and the environment goes last, after the
    // shared timing is restored. Without the restore, a 150 ms time-out or a closed port would
    // leak into the next test.
    m_http.reset();
    m_server.reset();
    QLXHttpDevice::timing() = m_savedTiming;
    m_env.reset();
}

void TstHttpDevice::trimGetParams_data()
{
    QTest::addColumn<Params>("params");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << Params{} << QString();
    // The text is not yet fit for the wire: the space stays here and becomes %20 when the request
    // is sent, as queryTextGoesOutAsSent checks.
    QTest::newRow("octave app keeps its space and slash")
        << Params{{"app", "1/1 OCT"}, {"limit", "10"}} << QStringLiteral("app=1/1 OCT&limit=10");
    QTest::newRow("one entry has no trailing &") << Params{{"app", "SLM"}} << QStringLiteral("app=SLM");
    // Characters that would change how the query is split or read are escaped once: & is %26, = is
    // %3D, # is %23, + is %2B, % is %25 and ? is %3F. The & that joins the two entries stays
    // plain.
    QTest::newRow("query characters in a value are escaped")
        << Params{{"file", "a&b=c#d+e%f?g"}, {"app", "FFT"}}
        << QStringLiteral("file=a%26b%3Dc%23d%2Be%25f%3Fg&app=FFT");
    QTest::newRow("other characters stay")
        << Params{{"file", "录音 1/../x"}} << QStringLiteral("file=录音 1/../x");
}

void TstHttpDevice::trimGetParams()
{
    QFETCH(Params, params);
    QFETCH(QString, expected);
    QCOMPARE(QLXHttpDevice::trimGetParams(params), expected);
}

void TstHttpDevice::getError_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("expected");
    // Two different meter texts lead to the same message.
    QTest::newRow("MENU app") << "MENU app" << QStringLiteral("失败，请切换到测量界面");
    QTest::newRow("not test page") << "not test page" << QStringLiteral("失败，请切换到测量界面");
    QTest::newRow("testing") << "testing" << QStringLiteral("测试中，列表刷新失败");
    // A text without a mapping is passed through, so the user still sees what the meter said.
    QTest::newRow("other text as it is") << "disk full" << QStringLiteral("disk full");
    // The match is exact: "Testing" is not "testing" and so passes through unchanged.
    QTest::newRow("case matters") << "Testing" << QStringLiteral("Testing");
    QTest::newRow("empty") << "" << QString();
}

void TstHttpDevice::getError()
{
    QFETCH(QString, msg);
    QFETCH(QString, expected);
    QCOMPARE(QLXHttpDevice::getError(msg), expected);
}

void TstHttpDevice::getErrorShownInEnglish()
{
    // Translations must be running before the locale is switched. getError() and trimError()
    // return the Chinese text, which trKey() then uses as the key for the English one.
    m_env->startTranslations();
    Registry::locale().set(QStringLiteral("en_US"));
    QCOMPARE(trKey(QLXHttpDevice::getError(QStringLiteral("testing"))),
             QStringLiteral("During testing, list refresh failed"));
    // Only the failure kind is filled in, which shows that trimError() needs nothing else from the
    // reply to pick these texts.
    QLXHttpReply failed;
    failed.failure = QLXHttpFailure::timedOut;
    QCOMPARE(trKey(QLXHttpDevice::trimError(failed)), QStringLiteral("Connect timeout"));
    failed.failure = QLXHttpFailure::unreachable;
    QCOMPARE(trKey(QLXHttpDevice::trimError(failed)), QStringLiteral("The device cannot be reached"));
    failed.failure = QLXHttpFailure::other;
    QCOMPARE(trKey(QLXHttpDevice::trimError(failed)), QStringLiteral("The device's reply could not be read"));
}

void TstHttpDevice::refusalReadsInTheUiLanguage_data()
{
    QTest::addColumn<QString>("msg");
    // As the rows show, 0 gives Chinese texts and 1 gives English ones.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("shown");
    QTest::newRow("testing") << "testing" << 0 << QStringLiteral("控制App失败:测试中，列表刷新失败");
    QTest::newRow("testing, english")
        << "testing" << 1 << QStringLiteral("Control App failed:During testing, list refresh failed");
    QTest::newRow("MENU app, english")
        << "MENU app" << 1
        << QStringLiteral("Control App failed:Failed, please switch to the measurement interface");
    QTest::newRow("not test page") << "not test page" << 0
                                   << QStringLiteral("控制App失败:失败，请切换到测量界面");
    // Only a text the program does not know stands as the meter sent it.
    QTest::newRow("unknown") << "MeterSaysNo" << 0 << QStringLiteral("控制App失败:MeterSaysNo");
    QTest::newRow("unknown, english")
        << "MeterSaysNo" << 1 << QStringLiteral("Control App failed:MeterSaysNo");
}

// A refused run control as its toast reads it: the lead and the text the
// meter's error maps to, both in the UI language.
void TstHttpDevice::refusalReadsInTheUiLanguage()
{
    QFETCH(QString, msg);
    QFETCH(int, language);
    QFETCH(QString, shown);
    const int owner = 0;
    QLXSettingsLanguage::publish(&owner, language);
    // QCOMPARE returns from the method on failure, so the withdrawal sits in a guard that runs on
    // that path too. owner is declared before the guard and therefore outlives it; its address is
    // what identifies the published language.
    const auto restore = qScopeGuard([&] { QLXSettingsLanguage::withdraw(&owner); });
    // withReason() translates the lead as well as the reason and joins them with a colon, so
    // neither half may stay in the other language.
    QCOMPARE(QLXFunctions::withReason(QStringLiteral("控制App失败"), QLXHttpDevice::getError(msg)), shown);
}

void TstHttpDevice::queryTextGoesOutAsSent_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("target");
    // The space is encoded, while the slash in 1/3 is left alone.
    QTest::newRow("space of an octave app")
        << QStringLiteral("app=1/3 OCT&limit=10") << QByteArray("/Q7400/x?app=1/3%20OCT&limit=10");
    // Guards against double escaping. trimGetParams() turns "a&b #c%d" into "a%26b %23c%25d";
    // sending then changes just the space to %20. Encoding the percent signs again would give
    // %2526 and the meter would read a wrong file name.
    QTest::newRow("escapes stay escapes") << QLXHttpDevice::trimGetParams({{"file", "a&b #c%d"}})
                                          << QByteArray("/Q7400/x?file=a%26b%20%23c%25d");
    // The single character is three UTF-8 bytes, E5 A3 B0, each percent-encoded.
    QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("file=声") << QByteArray("/Q7400/x?file=%E5%A3%B0");
    QTest::newRow("empty query keeps its ?") << QString() << QByteArray("/Q7400/x?");
}

void TstHttpDevice::queryTextGoesOutAsSent()
{
    QFETCH(QString, query);
    QFETCH(QByteArray, target);
    // The route names the path without a query, so one route answers the differing query texts of
    // the rows.
    m_server->setRoute("GET", "Q7400/x", TestHttpResponse::json("{}"));
    const QString uri =
        QLXHttpDevice::getUrlStr(QStringLiteral("Q7400/x?"), QStringLiteral("127.0.0.1")) + query;
    // waitFor() runs an event loop until the coroutine finishes, so the exchange can proceed while
    // the test stands on this line.
    const QLXHttpReply reply = QCoro::waitFor(m_http->httpGetRequest(uri));
    QCOMPARE(reply.status, 200);
    // Checked first because first() on an empty list is not allowed.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().target, target);
}

void TstHttpDevice::getSendsJsonContentTypeAndNoBody()
{
    m_server->setRoute("GET", "Q7400/api/device/v1/sysInfo", TestHttpResponse::json(R"({"result":0})"));
    const QString uri =
        QLXHttpDevice::getUrlStr(QStringLiteral("Q7400/api/device/v1/sysInfo"), QStringLiteral("127.0.0.1"));
    // Shows the parts getUrlStr() joins: scheme, address, the port from timing() and the path.
    QCOMPARE(uri, QStringLiteral("http://127.0.0.1:%1/Q7400/api/device/v1/sysInfo").arg(m_server->port()));
    const QLXHttpReply reply = QCoro::waitFor(m_http->httpGetRequest(uri));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray(R"({"result":0})"));
    const TestHttpRequest &r = m_server->requests().first();
    QCOMPARE(r.requestLine(), QByteArray("GET /Q7400/api/device/v1/sysInfo HTTP/1.1"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(r.body.isEmpty());
}

void TstHttpDevice::postSendsTextBody()
{
    m_server->setRoute("POST", "Q7400/p", TestHttpResponse::json(R"({"result":0})"));
    const QString uri = QLXHttpDevice::getUrlStr(QStringLiteral("Q7400/p?"), QStringLiteral("127.0.0.1"));
    const QByteArray body = QStringLiteral(R"({"names":["声"]})").toUtf8();
    const auto reply = QCoro::waitFor(m_http->httpPostRequest(uri, body));
    // httpPostRequest() gives an empty result when the exchange fails, so this must hold before
    // reply-> is used.
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    const TestHttpRequest &r = m_server->requests().first();
    // The question mark at the end of the path is kept even though no query follows it.
    QCOMPARE(r.requestLine(), QByteArray("POST /Q7400/p? HTTP/1.1"));
    QCOMPARE(r.body, body);
    QCOMPARE(r.header("Content-Type"), QByteArray("text/plain; charset=utf-8"));

    const QByteArray empty;
    QVERIFY(QCoro::waitFor(m_http->httpPostRequest(uri, empty)));
    // An empty body is still announced with a length of 0, which tells the receiver not to wait
    // for one.
    QCOMPARE(m_server->requests().last().header("Content-Length"), QByteArray("0"));
}

void TstHttpDevice::postReadsEveryReplyFraming_data()
{
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<int>("status"); // 0: the request failed
    QTest::addColumn<QByteArray>("body");
    const auto raw = [](const char *bytes) { return TestHttpResponse::rawBytes(QByteArray(bytes)); };
    // {"result":0} is exactly 12 bytes.
    QTest::newRow("length") << raw("HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n{\"result\":0}") << 200
                            << QByteArray(R"({"result":0})");
    // Chunk sizes are hexadecimal and count data bytes only: 5 covers {"res and 7 covers ult":0}.
    // The ;x=1 extension and the X-Trailer line must not end up in the body.
    QTest::newRow("chunked, with an extension and a trailer")
        << raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\n{\"res\r\n"
               "7\r\nult\":0}\r\n0\r\nX-Trailer: 1\r\n\r\n")
        << 200 << QByteArray(R"({"result":0})");
    // With neither a length nor chunks, the close of the connection marks the end of the body, so
    // here a close means success.
    QTest::newRow("until the connection closes")
        << raw("HTTP/1.0 200 OK\r\n\r\n{\"result\":0}") << 200 << QByteArray(R"({"result":0})");
    // The 100 reply is skipped; status and body come from the 200 that follows.
    QTest::newRow("interim reply first")
        << raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}") << 200
        << QByteArray("{}");
    // Lines ending in a bare \n are accepted too. The 500 also shows that an error status still
    // counts as a reply that was read.
    QTest::newRow("bare line ends") << raw("HTTP/1.1 500 Oops\nContent-Length: 2\n\n{}") << 500
                                    << QByteArray("{}");
    // 50 bytes are promised and 2 arrive. The 200 already received is discarded: the reply ends
    // with status 0 and an empty body, so a partial text is not taken for an answer.
    QTest::newRow("cut off before its length")
        << raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{}") << 0 << QByteArray();
    // The size 10 is hexadecimal, so 16 bytes are due and only 2 come.
    QTest::newRow("cut off inside a chunk")
        << raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n{}") << 0 << QByteArray();
    QTest::newRow("not HTTP") << raw("hello\r\n\r\n") << 0 << QByteArray();
    QTest::newRow("dropped without a word") << TestHttpResponse::dropped() << 0 << QByteArray();
}

void TstHttpDevice::postReadsEveryReplyFraming()
{
    QFETCH(TestHttpResponse, response);
    m_server->setRoute("POST", "Q7400/p", response);
    const QString uri =
        QLXHttpDevice::getUrlStr(QStringLiteral("Q7400/p?a=1 2"), QStringLiteral("127.0.0.1"));
    // sendPost() returns the reply itself even when the exchange failed, which lets the rows look
    // at status, body and error. httpPostRequest() would give an empty result there.
    const QLXHttpReply reply = QCoro::waitFor(m_http->sendPost(uri, QByteArray("{}")));
    QTEST(reply.status, "status");
    QTEST(reply.body, "body");
    QCOMPARE(reply.timedOut, false);
    // An error text is present exactly when the status is 0. A 500 that was read properly leaves
    // it empty.
    QCOMPARE(reply.error.isEmpty(), reply.status != 0);
    const TestHttpRequest &r = m_server->requests().first();
    QCOMPARE(r.requestLine(), QByteArray("POST /Q7400/p?a=1%202 HTTP/1.1"));
    // The port belongs in the Host header because it is not the default one for HTTP.
    QCOMPARE(r.header("Host"), "127.0.0.1:" + QByteArray::number(m_server->port()));
    QCOMPARE(r.body, QByteArray("{}"));
}

void TstHttpDevice::postGoesOutOnceOnAConnectionOfItsOwn()
{
    // The meter keeps the query's connection open, then drops the command's.
    m_server->setKeepAlive(true);
    m_server->setRoute("GET", "Q7400/q", TestHttpResponse::json(R"({"result":0})"));
    m_server->setRoute("POST", "Q7400/p", TestHttpResponse::dropped());
    const QString query = QLXHttpDevice::getUrlStr(QStringLiteral("Q7400/q"), QStringLiteral("127.0.0.1"));
    const QString command = QLXHttpDevice::getUrlStr(QStringLiteral("Q7400/p?"), QStringLiteral("127.0.0.1"));
    QCOMPARE(QCoro::waitFor(m_http->httpGetRequest(query)).status, 200);
    QCOMPARE(m_server->connections(), 1);
    const QByteArray empty;
    // The dropped connection yields an empty result instead of a second attempt. A repeated
    // command could run twice on the meter, as the sender cannot know whether the first one was
    // carried out.
    QVERIFY(!QCoro::waitFor(m_http->httpPostRequest(command, empty)));
    // Leaves time for an unwanted repeat to arrive before requests are counted.
    QTest::qWait(200);
    // One query and one command. A repeat would make it three.
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->requests().last().method, QByteArray("POST"));
    // The second connection shows that the command did not reuse the one the query left open.
    QCOMPARE(m_server->connections(), 2);
}

void TstHttpDevice::non200ReplyKeepsStatusAndBody()
{
    // The meter explains a refusal in the body of its error reply, so the body must survive a
    // status other than 200.
    m_server->setRoute("GET", "Q7400/x", TestHttpResponse::json(R"({"msg":"testing"})", 500));
    const QString uri = QLXHttpDevice::getUrlStr(QStringLiteral("Q7400/x"), QStringLiteral("127.0.0.1"));
    const QLXHttpReply reply = QCoro::waitFor(m_http->httpGetRequest(uri));
    QCOMPARE(reply.status, 500);
    QCOMPARE(reply.body, QByteArray(R"({"msg":"testing"})"));
    // A redirect is not followed: it is just not a success.
    m_server->setRoute("GET", "Q7400/x", TestHttpResponse::json("", 302));
    QCOMPARE(QCoro::waitFor(m_http->httpGetRequest(uri)).status, 302);
}

void TstHttpDevice::failureTextPerKind_data()
{
    QTest::addColumn<TestHttpResponse>("response"); // a rawBytes of "refused": nobody listens
    QTest::addColumn<QString>("text");
    // The bytes "refused" are a marker for failureTextPerKind(), which closes the server on seeing
    // them; they are not sent.
    QTest::newRow("refused") << TestHttpResponse::rawBytes("refused") << QStringLiteral("无法连接到设备");
    QTest::newRow("no answer") << TestHttpResponse::silent() << QStringLiteral("连接超时");
    QTest::newRow("dropped") << TestHttpResponse::dropped() << QStringLiteral("连接中断");
    // Gives the same text as a drop without any bytes, since in both cases the connection ended
    // before the reply was complete.
    QTest::newRow("cut off before its length")
        << TestHttpResponse::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{}")
        << QStringLiteral("连接中断");
    // Here bytes did arrive but make no HTTP reply, so the text speaks of an unreadable answer and
    // not of the connection.
    QTest::newRow("not HTTP") << TestHttpResponse::rawBytes("hello\r\n\r\n")
                              << QStringLiteral("无法读取设备的回复");
}

void TstHttpDevice::failureTextPerKind()
{
    QFETCH(TestHttpResponse, response);
    // Shortened just for the row that has to wait for the time-out; the other rows keep the normal
    // value so that a slow machine does not turn them into time-outs.
    if (response.neverAnswer)
        QLXHttpDevice::timing().transferTimeoutMs = 150;
    if (response.raw == "refused") {
        // The port is read before close(), while the server still holds it.
        const quint16 closed = m_server->port();
        m_server->close();
        // Has to happen before getUrlStr() below, which takes the port from here.
        QLXHttpDevice::timing().port = closed;
    }
    m_server->setRoute("GET", "Q7400/x", response);
    m_server->setRoute("POST", "Q7400/x", response);
    const QString uri = QLXHttpDevice::getUrlStr(QStringLiteral("Q7400/x"), QStringLiteral("127.0.0.1"));
    const QLXHttpReply got = QCoro::waitFor(m_http->httpGetRequest(uri));
    QCOMPARE(got.status, 0);
    QVERIFY(!got.error.isEmpty());
    QTEST(QLXHttpDevice::trimError(got), "text");
    // A refused, dropped or unreadable exchange must not be reported as a time-out.
    QCOMPARE(got.timedOut, QTest::currentDataTag() == QByteArray("no answer"));
    // The same rows go through POST, so both methods have to produce the same text for the same
    // failure.
    const QLXHttpReply posted = QCoro::waitFor(m_http->sendPost(uri, QByteArray()));
    QCOMPARE(posted.status, 0);
    QTEST(QLXHttpDevice::trimError(posted), "text");
}

void TstHttpDevice::getGoesOutOnceOnAConnectionOfItsOwn()
{
    // The meter keeps one query's connection open, then drops the next query's.
    m_server->setKeepAlive(true);
    // Two paths on one server: the first answers and leaves its connection open, the second drops.
    // A client that reused the open connection would meet the drop there.
    m_server->setRoute("GET", "Q7400/q", TestHttpResponse::json(R"({"result":0})"));
    m_server->setRoute("GET", "Q7400/d", TestHttpResponse::dropped());
    const QString query = QLXHttpDevice::getUrlStr(QStringLiteral("Q7400/q"), QStringLiteral("127.0.0.1"));
    const QString dropped = QLXHttpDevice::getUrlStr(QStringLiteral("Q7400/d"), QStringLiteral("127.0.0.1"));
    QCOMPARE(QCoro::waitFor(m_http->httpGetRequest(query)).status, 200);
    const QLXHttpReply reply = QCoro::waitFor(m_http->httpGetRequest(dropped));
    QCOMPARE(reply.status, 0);
    // The drop is reported as such to the caller and is not hidden behind a retry.
    QVERIFY(reply.failure == QLXHttpFailure::dropped);
    // Gives a late retry time to show in the counts below; two requests on two connections mean
    // there was none.
    QTest::qWait(200);
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->connections(), 2);
}

void TstHttpDevice::silentMeterTimesOut()
{
    // Set before the requests start, for GET and POST alike.
    QLXHttpDevice::timing().transferTimeoutMs = 150;
    m_server->setRoute("GET", "Q7400/x", TestHttpResponse::silent());
    m_server->setRoute("POST", "Q7400/x", TestHttpResponse::silent());
    const QString uri = QLXHttpDevice::getUrlStr(QStringLiteral("Q7400/x"), QStringLiteral("127.0.0.1"));
    QElapsedTimer clock;
    clock.start();
    const QLXHttpReply reply = QCoro::waitFor(m_http->httpGetRequest(uri));
    QCOMPARE(reply.status, 0);
    QVERIFY(reply.timedOut);
    QCOMPARE(QLXHttpDevice::trimError(reply), QStringLiteral("连接超时"));
    const QByteArray empty;
    QVERIFY(!QCoro::waitFor(m_http->httpPostRequest(uri, empty)));
    // The clock covers both exchanges, about 300 ms at 150 ms each. The wide limit tolerates a
    // slow machine but still catches a request that waits for a much longer time-out.
    QVERIFY(clock.elapsed() < 5000);
}

void TstHttpDevice::controllerIsCreatedAtFirstLookup()
{
    int made = 0;
    // The factory counts its calls through a reference to the local made, so it must not run after
    // this method has returned.
    Registry::lazyPut<QLXNetworkController>([&made] {
        ++made;
        return std::make_unique<QLXNetworkController>();
    });
    // lazyPut() stores the factory without calling it.
    QCOMPARE(made, 0);
    QLXNetworkController *c = QLXNetworkController::to();
    // The lookup creates the controller, and its HTTP client is there from the start.
    QVERIFY(c && c->httpDevice);
    // A second lookup returns the same object, and made stays at 1.
    QCOMPARE(QLXNetworkController::to(), c);
    QCOMPARE(made, 1);
    QCOMPARE(c->isScanning.value(), false);
}

QTEST_GUILESS_MAIN(TstHttpDevice)
#include "tst_http_device.moc"
