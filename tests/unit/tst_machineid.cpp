#include "app/utility.h"
#include "support/testenv.h"

#include <QNetworkInterface>
#include <QProcess>

// The machine identifier must not move when software adds or removes network
// interfaces (containers, VPNs, bridges). Runs in a private network namespace,
// where the test may create interfaces.
class TestMachineId : public QObject
{
    Q_OBJECT

    static bool ip(const QStringList& args)
    {
        return QProcess::execute("ip", args) == 0;
    }
    static bool listed(const QString& name)
    {
        return QNetworkInterface::interfaceFromName(name).isValid();
    }

private Q_SLOTS:
    void interfacesComeAndGo()
    {
        if (!TestEnv::inOwnNetworkNamespace())
            QSKIP("adds network interfaces: only in a network namespace of its own (tests/tools/in-netns.sh)");
        const QString before = Utility::generateMachineIdentifier();
        // A container bridge, a container's veth pair, a VPN's tap device.
        QVERIFY(ip({"link", "add", "vzbr0", "type", "bridge"}));
        QVERIFY(ip({"link", "add", "vzveth0", "type", "veth", "peer", "name", "vzveth1"}));
        QVERIFY(ip({"tuntap", "add", "dev", "vztap0", "mode", "tap"}));
        QVERIFY(TestEnv::waitFor([] { return listed("vzbr0") && listed("vzveth1") && listed("vztap0"); }, 5000));
        QVERIFY(!QNetworkInterface::interfaceFromName("vzbr0").hardwareAddress().isEmpty());
        QCOMPARE(Utility::generateMachineIdentifier(), before);
        QVERIFY(ip({"link", "del", "vzbr0"}));
        QVERIFY(ip({"link", "del", "vzveth0"}));
        QVERIFY(ip({"tuntap", "del", "dev", "vztap0", "mode", "tap"}));
        QCOMPARE(Utility::generateMachineIdentifier(), before);
    }
};

VAVEZIZ_TEST_MAIN(TestMachineId)
#include "tst_machineid.moc"
