// Plays one or more meters on 127.0.0.2, 127.0.0.3, ... until killed, so the
// application can be tried without a meter on the network.
#include "support/fake_meter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <memory>
#include <vector>

// Starts the requested number of simulated meters, each on its own loopback address, prints a line
// for each and then serves them from the event loop. A bad count ends the program with 2, and a
// meter that fails to start ends it with 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvik-fake-meter"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays QLX7400 meters on loopback addresses 127.0.0.2 and up."));
    parser.addHelpOption();
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("Number of meters (1-200)."),
                                         QStringLiteral("N"), QStringLiteral("1"));
    parser.addOption(countOption);
    // Handles --help and unknown options by itself and ends the program in those cases.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool valid = false;
    const int count = parser.value(countOption).toInt(&valid);
    // The upper limit keeps the last part of the address in range: meter 200 gets 127.0.0.201.
    if (!valid || count < 1 || count > 200) {
        err << "--count takes a number from 1 to 200\n";
        return 2;
    }
    // Keeps the meters alive while the event loop runs; on an early return it destroys those
    // already started.
    std::vector<std::unique_ptr<FakeMeter>> meters;
    for (int i = 0; i < count; ++i) {
        FakeMeter::Options options;
        options.address = QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i));
        // The number is padded to four digits, so the first meter is QLX7400-0001.
        options.sn = QStringLiteral("QLX7400-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        auto meter = std::make_unique<FakeMeter>(options);
        QString why;
        if (!meter->start(&why)) {
            err << why << '\n';
            return 1;
        }
        out << meter->describe() << '\n';
        meters.push_back(std::move(meter));
    }
    out << "running until killed\n";
    // exec() blocks from here on, and a killed process would lose text still in the buffer.
    out.flush();
    return app.exec();
}
