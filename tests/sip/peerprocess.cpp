// A peer in a process of its own, for tests of what two programs on one
// network do to each other's peers:
//
//   vaveziz-peer <user> <password> <host:port> <data folder>
//
// It prints "port <SIP port>" once its core is made, then "registration <n>
// <message>" at each registration state it goes through (the library's
// numbers: 2 is registered). A line "refresh" on standard input registers it
// again; it ends when standard input closes.

#include "sip/peercore.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: vaveziz-peer <user> <password> <host:port> <data folder>\n");
        return 2;
    }
    PeerCore peer(args[1], args[2], args[4]);
    if (!peer.started()) {
        std::fprintf(stderr, "vaveziz-peer: the core did not start\n");
        return 1;
    }
    std::printf("port %d\n", peer.sipPort());
    std::fflush(stdout);
    peer.registerAt(args[3]);

    qsizetype told = 0;
    QTimer run;
    QObject::connect(&run, &QTimer::timeout, [&] {
        peer.iterate();
        const QStringList trail = peer.registrationTrail();
        for (; told < trail.size(); ++told)
            std::printf("registration %s\n", qPrintable(trail[told]));
        std::fflush(stdout);
    });
    run.start(20);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, n);
        for (int end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            if (pending.left(end).trimmed() == "refresh")
                peer.refreshRegistration();
        }
    });
    return app.exec();
}
