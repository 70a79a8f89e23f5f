#include "app/linkcommand.h"
#include "support/testenv.h"

// How a link handed over from outside is read: which kind it is, what it
// calls with which name, organization and caller number, and when it does
// nothing.
class TestLinkCommand : public QObject
{
    Q_OBJECT

    using Accounts = QMap<QString, QString>;

    static Accounts accounts(const QString& kind)
    {
        Accounts a{{"ai_account_login", "true"},
                   {"ai_outline_phone_number_count", "2"},
                   {"ai_outline_phone_number_0_key", "0501112222"},
                   {"ai_outline_phone_number_0_value", "受付"},
                   {"ai_outline_phone_number_1_key", "0503334444"},
                   {"ai_outline_phone_number_1_value", "営業"},
                   {"last_used_ai_outline_phone_number", "0503334444"}};
        if (kind == "signed out")
            a["ai_account_login"] = "false";
        else if (kind == "no last used")
            a.remove("last_used_ai_outline_phone_number");
        else if (kind == "last used not stored")
            a["last_used_ai_outline_phone_number"] = "0509999999";
        return a;
    }

private Q_SLOTS:
    void parse_data()
    {
        using A = LinkCommand::Action;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("organization");
        QTest::addColumn<QString>("callout");
        QTest::addColumn<QString>("refusal"); // part of the reason; "" when it runs

        const int call = int(A::Call), none = int(A::None);
        const QString in = "signed in";
        // tel and callto: the number without its separators.
        QTest::newRow("tel") << "tel:0312345678" << in << call << "0312345678" << "" << "" << "" << "";
        QTest::newRow("tel, hyphens and parentheses")
            << "tel:(03)-1234-5678" << in << call << "0312345678" << "" << "" << "" << "";
        QTest::newRow("tel, encoded blanks") << "tel:03%201234%205678" << in << call << "0312345678" << "" << ""
                                             << "" << "";
        QTest::newRow("tel, international with a parameter")
            << "tel:+81-3-1234-5678;phone-context=example.com" << in << call << "+81312345678" << "" << "" << ""
            << "";
        QTest::newRow("scheme in capitals") << "TEL:0312345678" << in << call << "0312345678" << "" << "" << ""
                                            << "";
        QTest::newRow("callto with slashes") << "callto://0312345678" << in << call << "0312345678" << "" << ""
                                             << "" << "";
        QTest::newRow("name and organization, encoded Japanese")
            << "tel:0312345678:%E5%B1%B1%E7%94%B0:%E5%96%B6%E6%A5%AD" << in << call << "0312345678"
            << "山田" << "営業" << "" << "";
        QTest::newRow("empty middle field") << "tel:0312345678::営業" << in << call << "0312345678" << ""
                                            << "営業" << "" << "";
        QTest::newRow("names keep their hyphens, slashes and parentheses")
            << "tel:0312345678:Jean-Luc (HQ)/2:A-B" << in << call << "0312345678" << "Jean-Luc (HQ)/2" << "A-B"
            << "" << "";
        QTest::newRow("encoded colon stays in the name")
            << "tel:0312345678:A%3AB:Org" << in << call << "0312345678" << "A:B" << "Org" << "" << "";
        QTest::newRow("encoded colon in the number") << "tel:03%3A1234" << in << none << "" << "" << "" << ""
                                                     << "not a phone number";
        QTest::newRow("a line break in the name becomes blanks")
            << "tel:0312345678:A%0D%0AX-Injected%3A%20y" << in << call << "0312345678" << "A  X-Injected: y" << ""
            << "" << "";
        QTest::newRow("tel, a word") << "tel:alice" << in << none << "" << "" << "" << "" << "not a phone number";
        // A second launch's arguments, joined by "&": only the first counts.
        QTest::newRow("handed-over arguments") << "tel:0312345678&vaveziz://call:0999" << in << call
                                               << "0312345678" << "" << "" << "" << "";
        QTest::newRow("encoded ampersand stays in its field")
            << "vaveziz://call:0312345678:A%26B" << in << call << "0312345678" << "A&B" << "" << "0503334444"
            << "";

        // sip: the address whole, port and parameters included.
        QTest::newRow("sip with port and parameters")
            << "sip:bob@example.com:5070;transport=tcp" << in << call << "sip:bob@example.com:5070;transport=tcp"
            << "" << "" << "" << "";
        QTest::newRow("SIP in capitals") << "SIP:bob@example.com" << in << call << "sip:bob@example.com" << ""
                                         << "" << "" << "";
        QTest::newRow("sip headers are not taken")
            << "sip:bob@example.com?AiPhoneNumber=0000&Subject=x" << in << call << "sip:bob@example.com" << ""
            << "" << "" << "";
        QTest::newRow("sip, nothing after the scheme") << "sip:" << in << none << "" << "" << "" << ""
                                                       << "not a SIP address";
        // sip without a host: a number at the account's domain, with the
        // fields of a tel link.
        QTest::newRow("sip, extension only") << "sip:2002" << in << call << "2002" << "" << "" << "" << "";
        QTest::newRow("sip, extension, name and organization")
            << "sip:2002:%E5%B1%B1%E7%94%B0:%E5%96%B6%E6%A5%AD" << in << call << "2002" << "山田" << "営業" << ""
            << "";
        QTest::newRow("sip, extension with headers") << "sip:2002:Bob?Subject=x" << in << call << "2002" << "Bob"
                                                     << "" << "" << "";
        // ...and a user name as on the dial pad, also at the account's domain.
        QTest::newRow("sip, a host-less user name") << "sip:bob" << in << call << "bob" << "" << "" << "" << "";
        QTest::newRow("sip, a user name with name, organization and a parameter")
            << "sip:bob.smith;transport=tcp:%E5%B1%B1%E7%94%B0:営業" << in << call << "bob.smith" << "山田" << "営業"
            << "" << "";
        QTest::newRow("sip, a host-less word with a blank") << "sip:bob%20smith" << in << none << "" << "" << ""
                                                            << "" << "not a SIP address";
        // With a host: the address, its port when the field after the host is
        // digits, then name and organization.
        QTest::newRow("sip with host, name and organization")
            << "sip:bob@example.com:%E5%B1%B1%E7%94%B0:営業" << in << call << "sip:bob@example.com" << "山田"
            << "営業" << "" << "";
        QTest::newRow("sip with host, port and name")
            << "sip:bob@example.com:5070:山田" << in << call << "sip:bob@example.com:5070" << "山田" << "" << ""
            << "";
        QTest::newRow("sip with host, port, parameters, empty name and organization")
            << "sip:bob@example.com:5070;transport=tcp::A%3AB" << in << call
            << "sip:bob@example.com:5070;transport=tcp" << "" << "A:B" << "" << "";
        QTest::newRow("sip with an IPv6 host, port and name")
            << "sip:bob@[2001:db8::1]:5070:Bob" << in << call << "sip:bob@[2001:db8::1]:5070" << "Bob" << "" << ""
            << "";
        // The field after the host is its port only when it is one; other
        // digits there are the display name.
        QTest::newRow("sip with host, digits as the name, and organization")
            << "sip:bob@example.com:0312345678:Org" << in << call << "sip:bob@example.com" << "0312345678" << "Org"
            << "" << "";
        QTest::newRow("sip with host, the highest port")
            << "sip:bob@example.com:65535:Bob" << in << call << "sip:bob@example.com:65535" << "Bob" << "" << ""
            << "";
        QTest::newRow("sip with host, a number past the ports is the name")
            << "sip:bob@example.com:65536:Bob" << in << call << "sip:bob@example.com" << "65536" << "Bob" << ""
            << "";
        QTest::newRow("sip, an encoded port out of range")
            << "sip:bob%40example.com%3A99999" << in << none << "" << "" << "" << "" << "not a SIP address";
        QTest::newRow("sip with an unclosed IPv6 host") << "sip:bob@[2001:db8::1:Bob" << in << none << "" << ""
                                                        << "" << "" << "not a SIP address";
        // However the host is written: after slashes, with "@" encoded as a
        // page's encodeURIComponent writes it; a hyphen in it stays.
        QTest::newRow("sip with two slashes") << "sip://bob@example.com" << in << call << "sip:bob@example.com"
                                              << "" << "" << "" << "";
        QTest::newRow("sip, encoded at sign") << "sip:bob%40example.com" << in << call << "sip:bob@example.com"
                                              << "" << "" << "" << "";
        QTest::newRow("sip, a hyphen in the host, encoded at sign, port and name")
            << "sip:bob%40pbx-1.example.com:5070:%E5%B1%B1%E7%94%B0" << in << call
            << "sip:bob@pbx-1.example.com:5070" << "山田" << "" << "" << "";
        QTest::newRow("sip, encoded headers are not taken")
            << "sip:bob%40example.com%3FX-Injected%3Dyes" << in << call << "sip:bob@example.com" << "" << "" << ""
            << "";
        QTest::newRow("sip with slashes around") << "sip://bob@example.com/" << in << call << "sip:bob@example.com"
                                                 << "" << "" << "" << "";
        QTest::newRow("sip, port and a trailing slash") << "sip://bob@example.com:5070/" << in << call
                                                        << "sip:bob@example.com:5070" << "" << "" << "" << "";
        QTest::newRow("sip, user parameters")
            << "sip:+81312345678;phone-context=example.com@example.com" << in << call
            << "sip:+81312345678;phone-context=example.com@example.com" << "" << "" << "" << "";
        QTest::newRow("sip, no user") << "sip://@example.com" << in << none << "" << "" << "" << ""
                                      << "not a SIP address";
        QTest::newRow("sip, no host") << "sip:bob@:Bob" << in << none << "" << "" << "" << "" << "not a SIP address";
        QTest::newRow("sip, an encoded line break after the host")
            << "sip:bob@example.com%0D%0AX-Injected%3A%20yes" << in << none << "" << "" << "" << ""
            << "not a SIP address";
        // A dialled number as the user of an address loses its separators,
        // as it does in a tel link; a user name keeps them.
        QTest::newRow("sip, a dialled number at a host")
            << "sip:03-1234-5678@example.com" << in << call << "sip:0312345678@example.com" << "" << "" << "" << "";
        QTest::newRow("sip, a dialled number with a user parameter")
            << "sip:(03)%201234.5678;user=phone@example.com" << in << call
            << "sip:0312345678;user=phone@example.com" << "" << "" << "" << "";
        QTest::newRow("sip, a user name with a hyphen") << "sip:jean-luc@example.com" << in << call
                                                         << "sip:jean-luc@example.com" << "" << "" << "" << "";
        // Longer than any real link: refused before it is read (an unclosed
        // IPv6 host once took time growing with the square of its length).
        QTest::newRow("a link too long")
            << "sip:bob@[" + QString(200000, u':') << in << none << "" << "" << "" << "" << "too long";
        QTest::newRow("a long name still fits")
            << "tel:0312345678:" + QString(LinkCommand::MaxLength - 15, u'a') << in << call << "0312345678"
            << QString(LinkCommand::MaxLength - 15, u'a') << "" << "" << "";
        QTest::newRow("call command, host-less sip address")
            << "vaveziz://call:sip%3A2002:Bob" << in << call << "2002" << "Bob" << "" << "0503334444" << "";

        // vaveziz: the command, whatever other words the text holds.
        QTest::newRow("command link containing tel")
            << "vaveziz://call:0312345678:hotel:tel" << in << call << "0312345678" << "hotel" << "tel"
            << "0503334444" << "";
        QTest::newRow("command link containing sip")
            << "vaveziz://call:0312345678:Gossip" << in << call << "0312345678" << "Gossip" << "" << "0503334444"
            << "";
        QTest::newRow("call, a stored outbound number")
            << "vaveziz://call:0312345678:::0501112222" << in << call << "0312345678" << "" << "" << "0501112222"
            << "";
        QTest::newRow("call, an unknown outbound number")
            << "vaveziz://call:0312345678:::0120000000" << in << call << "0312345678" << "" << ""
            << "0503334444" << "";
        QTest::newRow("call, no number last used")
            << "vaveziz://call:0312345678" << "no last used" << call << "0312345678" << "" << "" << "" << "";
        QTest::newRow("call, the last used number no longer stored")
            << "vaveziz://call:0312345678" << "last used not stored" << call << "0312345678" << "" << "" << ""
            << "";
        QTest::newRow("call, an encoded SIP address")
            << "vaveziz://call:sip%3Abob%40example.com%3A5070:Bob" << in << call << "sip:bob@example.com:5070"
            << "Bob" << "" << "0503334444" << "";
        QTest::newRow("call, an encoded SIP address with slashes")
            << "vaveziz://call:sip%3A%2F%2Fbob%40example.com:Bob" << in << call << "sip:bob@example.com" << "Bob"
            << "" << "0503334444" << "";
        QTest::newRow("call, an encoded SIP address without a user")
            << "vaveziz://call:sip%3A%40example.com" << in << none << "" << "" << "" << "" << "not a SIP address";
        // Whatever a call command's target holds, it is read as a sip link's
        // address is: no header of its own reaches the call.
        QTest::newRow("call, an address with headers")
            << "vaveziz://call:2002@example.com?X-Injected=yes" << in << call << "sip:2002@example.com" << "" << ""
            << "0503334444" << "";
        QTest::newRow("call, an encoded address with a caller number header")
            << "vaveziz://call:bob%40example.com%3Fcallout_number%3D0120000000" << "no last used" << call
            << "sip:bob@example.com" << "" << "" << "" << "";
        QTest::newRow("call, an address without a user")
            << "vaveziz://call:@example.com" << in << none << "" << "" << "" << "" << "not a SIP address";
        QTest::newRow("call, an at sign only in the headers")
            << "vaveziz://call:2002?X-Injected=a@example.com" << in << none << "" << "" << "" << ""
            << "not a SIP address";
        QTest::newRow("call, an address, port, name and outbound number")
            << "vaveziz://call:2002@127.0.0.1:5060:Bob:Org:0501112222" << in << call << "sip:2002@127.0.0.1:5060"
            << "Bob" << "Org" << "0501112222" << "";
        QTest::newRow("call, a host-less number with headers")
            << "vaveziz://call:2002?X-Injected=yes:Bob" << in << call << "2002" << "Bob" << "" << "0503334444" << "";
        QTest::newRow("call, neither a number nor an address")
            << "vaveziz://call:<sip:bob@example.com>" << in << none << "" << "" << "" << ""
            << "not a phone number or SIP address";
        // A scheme written plainly is a field of its own: the target is the
        // field after it, and the name and the rest follow.
        QTest::newRow("call, a plain sip scheme")
            << "vaveziz://call:sip:bob@example.com:Bob" << in << call << "sip:bob@example.com" << "Bob" << ""
            << "0503334444" << "";
        QTest::newRow("call, a plain SIP scheme, slashes, IPv6, port and all fields")
            << "vaveziz://call:SIP://bob@[::1]:5060:Bob:Org:0501112222" << in << call << "sip:bob@[::1]:5060" << "Bob"
            << "Org" << "0501112222" << "";
        QTest::newRow("call, a plain tel scheme")
            << "vaveziz://call:tel:03-1234-5678:Bob" << in << call << "0312345678" << "Bob" << "" << "0503334444"
            << "";
        QTest::newRow("call, an encoded tel scheme") << "vaveziz://call:Tel%3A2002" << in << call << "2002" << ""
                                                     << "" << "0503334444" << "";
        QTest::newRow("call, an address and digits as the name")
            << "vaveziz://call:2002@127.0.0.1:0312345678" << in << call << "sip:2002@127.0.0.1" << "0312345678" << ""
            << "0503334444" << "";
        // A scheme where the user should be is a link written wrong: nobody
        // named after the scheme is called.
        QTest::newRow("sip, the scheme twice")
            << "sip:sip:2002@127.0.0.1" << in << none << "" << "" << "" << "" << "not a SIP address";
        QTest::newRow("sip, a tel scheme after it") << "sip:TEL:2002" << in << none << "" << "" << "" << ""
                                                    << "not a SIP address";
        QTest::newRow("call, a sips scheme")
            << "vaveziz://call:sips:2002@127.0.0.1:Bob" << in << none << "" << "" << "" << ""
            << "not a phone number or SIP address";
        QTest::newRow("call, a plain sip scheme twice")
            << "vaveziz://call:sip:Sip:bob@127.0.0.1" << in << none << "" << "" << "" << "" << "not a SIP address";
        QTest::newRow("call, a scheme as the user of an address")
            << "vaveziz://call:sip:sip@127.0.0.1" << in << none << "" << "" << "" << "" << "not a SIP address";
        QTest::newRow("sip, a scheme as the user, with a parameter")
            << "sip:TEL;user=phone@example.com" << in << none << "" << "" << "" << "" << "not a SIP address";
        QTest::newRow("call, a tel scheme with an address")
            << "vaveziz://call:tel:bob@example.com" << in << none << "" << "" << "" << "" << "not a phone number";
        QTest::newRow("call, a scheme alone") << "vaveziz://call:callto" << in << none << "" << "" << "" << ""
                                              << "no number";
        QTest::newRow("call without number") << "vaveziz://call" << in << none << "" << "" << "" << ""
                                             << "no number";
        QTest::newRow("reload_history") << "vaveziz://reload_history" << in << int(A::ReloadHistory) << "" << ""
                                        << "" << "" << "";
        QTest::newRow("reload_contacts in capitals") << "vaveziz://RELOAD_CONTACTS" << in
                                                     << int(A::ReloadContacts) << "" << "" << "" << "" << "";
        QTest::newRow("command with a trailing slash")
            << "vaveziz://reload_history/" << in << int(A::ReloadHistory) << "" << "" << "" << "" << "";
        QTest::newRow("unknown command") << "vaveziz://format_disk" << in << none << "" << "" << "" << ""
                                         << "unknown command";

        // Not a link of ours.
        QTest::newRow("tel further inside") << "https://example.com/tel:0312345678" << in << none << "" << ""
                                            << "" << "" << "not a link";
        QTest::newRow("mailto") << "mailto:a@example.com" << in << none << "" << "" << "" << "" << "not a link";
        QTest::newRow("no scheme") << "0312345678" << in << none << "" << "" << "" << "" << "not a link";
        QTest::newRow("empty") << "" << in << none << "" << "" << "" << "" << "not a link";

        // Signed out, nothing runs.
        QTest::newRow("signed out, tel") << "tel:0312345678" << "signed out" << none << "0312345678" << "" << ""
                                         << "" << "no account is signed in";
        QTest::newRow("signed out, reload") << "vaveziz://reload_history" << "signed out" << none << "" << ""
                                            << "" << "" << "no account is signed in";
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, account);
        QFETCH(int, action);
        QFETCH(QString, target);
        QFETCH(QString, name);
        QFETCH(QString, organization);
        QFETCH(QString, callout);
        QFETCH(QString, refusal);
        const LinkCommand c = LinkCommand::parse(text, accounts(account));
        QCOMPARE(int(c.action), action);
        QCOMPARE(c.target, target);
        QCOMPARE(c.displayName, name);
        QCOMPARE(c.organization, organization);
        QCOMPARE(c.calloutNumber, callout);
        if (refusal.isEmpty())
            QCOMPARE(c.refusal, QString());
        else
            QVERIFY2(c.refusal.contains(refusal), qPrintable(c.refusal));
    }

    // An outbound number that is not the account's is said in the log.
    void unknownOutboundNumberIsNoted()
    {
        const LinkCommand c = LinkCommand::parse("vaveziz://call:0312345678:::0120000000", accounts("signed in"));
        QCOMPARE(c.notes.size(), 1);
        QVERIFY(c.notes.first().contains("0120000000"));
    }
};

VAVEZIZ_TEST_MAIN(TestLinkCommand)
#include "tst_linkcommand.moc"
