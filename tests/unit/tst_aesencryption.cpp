/*
 * Checks the AESEncryption cipher in four ways: against fixed test vectors for every key size and
 * mode in both directions, against the openssl command on seeded random input, on input it must
 * refuse, and on its padding rules. Each test method reads its rows from the matching _data method
 * through QFETCH, with key size, mode and padding stored as int columns and cast back to the
 * class's enums. The openssl and pkcs7 helpers build the reference cipher text: the test pads the
 * plain text itself and runs openssl with -nopad, so both sides encipher the same whole blocks.
 * The openssl command must be on the path, or agreesWithOpenssl fails.
 */
#include "settings/aesencryption.h"
#include "support/testenv.h"

#include <QProcess>
#include <QRandomGenerator>

// The cipher against the published vectors and against the openssl command.
class TestAesEncryption : public QObject
{
    Q_OBJECT

    static QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

    // Pads as PKCS#7 does and always adds 1 to 16 bytes, each holding the count. 5 bytes get 11
    // bytes of 11, and 0 or 16 bytes get a whole block of 16s, so the padded length is always a
    // non-zero multiple of 16.
    static QByteArray pkcs7(const QByteArray& text)
    {
        const int n = 16 - text.size() % 16;
        return text + QByteArray(n, char(n));
    }

    static QByteArray openssl(const QString& cipher, const QByteArray& key, const QByteArray& iv, const QByteArray& in)
    {
        // -nopad stops openssl from adding its own padding, so the input must already be whole
        // blocks. -K and -iv take hex, and ECB rows pass an empty IV so that no -iv is given.
        QStringList args{"enc", "-" + cipher, "-nopad", "-K", QString::fromLatin1(key.toHex())};
        if (!iv.isEmpty())
            args << "-iv" << QString::fromLatin1(iv.toHex());
        QProcess p;
        p.start("openssl", args);
        p.write(in);
        // Closing stdin lets openssl see the end of its input. Without it, openssl keeps waiting
        // and waitForFinished runs into its 20-second limit.
        p.closeWriteChannel();
        // An empty result stands for every failure: openssl not started, too slow or exiting
        // non-zero. The caller turns that into a failed check.
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return QByteArray();
        return p.readAllStandardOutput();
    }

private Q_SLOTS:
    // FIPS-197 appendix C and SP 800-38A appendix F, both directions.
    void publishedVectors_data()
    {
        // Key and IV are raw bytes, and ECB rows carry an empty IV.
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");

        // The first three rows share one plain block, so only the key length changes from row to
        // row.
        const QByteArray fipsPlain = hex("00112233445566778899aabbccddeeff");
        QTest::newRow("FIPS-197 C.1 AES-128")
            << int(AESEncryption::AES_128) << int(AESEncryption::ECB) << hex("000102030405060708090a0b0c0d0e0f")
            << QByteArray() << fipsPlain << hex("69c4e0d86a7b0430d8cdb78070b4c55a");
        QTest::newRow("FIPS-197 C.2 AES-192")
            << int(AESEncryption::AES_192) << int(AESEncryption::ECB)
            << hex("000102030405060708090a0b0c0d0e0f1011121314151617") << QByteArray() << fipsPlain
            << hex("dda97ca4864cdfe06eaf70a0ec0d7191");
        QTest::newRow("FIPS-197 C.3 AES-256")
            << int(AESEncryption::AES_256) << int(AESEncryption::ECB)
            << hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f") << QByteArray()
            << fipsPlain << hex("8ea2b7ca516745bfeafc49904b496089");

        // Four blocks of plain text are shared by every mode row below, so a mode that chains
        // blocks is checked past the first one. hex() drops the spaces that split the blocks for
        // reading.
        const QByteArray plain = hex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
                                     "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
        const QByteArray key128 = hex("2b7e151628aed2a6abf7158809cf4f3c");
        const QByteArray iv = hex("000102030405060708090a0b0c0d0e0f");
        QTest::newRow("SP 800-38A F.1.1 ECB-AES128")
            << int(AESEncryption::AES_128) << int(AESEncryption::ECB) << key128 << QByteArray() << plain
            << hex("3ad77bb40d7a3660a89ecaf32466ef97 f5d3d58503b9699de785895a96fdbaaf"
                   "43b1cd7f598ece23881b00e3ed030688 7b0c785e27e8ad3f8223207104725dd4");
        // CBC, CFB and OFB share one IV. Every key size is covered for CBC, while CFB and OFB run
        // only with the 128-bit key.
        QTest::newRow("SP 800-38A F.2.1 CBC-AES128")
            << int(AESEncryption::AES_128) << int(AESEncryption::CBC) << key128 << iv << plain
            << hex("7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
                   "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7");
        QTest::newRow("SP 800-38A F.2.3 CBC-AES192")
            << int(AESEncryption::AES_192) << int(AESEncryption::CBC)
            << hex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b") << iv << plain
            << hex("4f021db243bc633d7178183a9fa071e8 b4d9ada9ad7dedf4e5e738763f69145a"
                   "571b242012fb7ae07fa9baac3df102e0 08b0e27988598881d920a9e64f5615cd");
        QTest::newRow("SP 800-38A F.2.5 CBC-AES256")
            << int(AESEncryption::AES_256) << int(AESEncryption::CBC)
            << hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4") << iv << plain
            << hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d"
                   "39f23369a9d9bacfa530e26304231461 b2eb05e2c39be9fcda6c19078c6a9d1b");
        QTest::newRow("SP 800-38A F.3.13 CFB128-AES128")
            << int(AESEncryption::AES_128) << int(AESEncryption::CFB) << key128 << iv << plain
            << hex("3b3fd92eb72dad20333449f8e83cfb4a c8a64537a0b3a93fcde3cdad9f1ce58b"
                   "26751f67a3cbb140b1808cf187a4f4df c04b05357c5d1c0eeac4c66f9ff7f2e6");
        QTest::newRow("SP 800-38A F.4.1 OFB-AES128")
            << int(AESEncryption::AES_128) << int(AESEncryption::OFB) << key128 << iv << plain
            << hex("3b3fd92eb72dad20333449f8e83cfb4a 7789508d16918f03f53c52dac54ed825"
                   "9740051e9c5fecf64344f7a82260edcc 304c6528f659c77866a510d9c1d6ae5e");
    }

    void publishedVectors()
    {
        QFETCH(int, level);
        QFETCH(int, mode);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        // Whole blocks: zero padding adds nothing.
        AESEncryption aes(AESEncryption::Aes(level), AESEncryption::Mode(mode), AESEncryption::ZERO);
        // The same row checks encoding and decoding, so each vector proves both directions.
        // Comparing hex makes a mismatch print readably.
        QCOMPARE(aes.encode(plain, key, iv).toHex(), cipher.toHex());
        QCOMPARE(aes.decode(cipher, key, iv).toHex(), plain.toHex());
    }

    // Random keys, IVs and texts of every length around the block size,
    // enciphered by openssl and by us.
    void agreesWithOpenssl_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("length");
        // The rows rely on indexes 0 to 2 and 0 to 3 being the enum values of Aes and Mode, since
        // the test casts them back and compares mode with AESEncryption::ECB.
        const char* levels[] = {"128", "192", "256"};
        const char* modes[] = {"ecb", "cbc", "cfb", "ofb"};
        const int lengths[] = {0, 1, 15, 16, 17, 31, 32, 45};
        int i = 0;
        for (int l = 0; l < 3; ++l)
            for (int m = 0; m < 4; ++m) {
                // Every key size and mode meets several lengths, not all of them.
                for (int k = 0; k < 3; ++k, ++i) {
                    // The counter i walks the length table across all 36 rows, so each key size
                    // and mode pair gets the next three lengths. 128-bit ECB gets 0, 1 and 15,
                    // 128-bit CBC gets 16, 17 and 31, and 128-bit CFB wraps round to 32, 45 and 0.
                    const int length = lengths[i % 8];
                    QTest::addRow("aes-%s-%s %d bytes", levels[l], modes[m], length) << l << m << length;
                }
            }
    }

    void agreesWithOpenssl()
    {
        QFETCH(int, level);
        QFETCH(int, mode);
        QFETCH(int, length);
        // The seed comes from the row's own values, so a row draws the same key, IV and text on
        // every run. Level 1, mode 2 and length 17 seed 137.
        QRandomGenerator rng(quint32(level * 100 + mode * 10 + length));
        auto random = [&](int n) {
            QByteArray b(n, '\0');
            for (char& c : b)
                c = char(rng.bounded(256));
            return b;
        };
        // Key lengths are 16, 24 and 32 bytes for levels 0, 1 and 2, matching the 128, 192 and 256
        // in the cipher name built below.
        const QByteArray key = random(16 + 8 * level);
        const QByteArray iv = mode == AESEncryption::ECB ? QByteArray() : random(16);
        const QByteArray plain = random(length);
        const QString name = QStringLiteral("aes-%1-%2")
                                 .arg(128 + 64 * level)
                                 .arg(QStringList{"ecb", "cbc", "cfb", "ofb"}.at(mode));
        // openssl gets the text already padded by pkcs7, so its output is the reference for an
        // AESEncryption set to PKCS7 that pads the text itself. A length of 0 still yields one
        // full block.
        const QByteArray reference = openssl(name, key, iv, pkcs7(plain));
        QVERIFY2(!reference.isEmpty(), "openssl failed");

        AESEncryption aes(AESEncryption::Aes(level), AESEncryption::Mode(mode), AESEncryption::PKCS7);
        QCOMPARE(aes.encode(plain, key, iv).toHex(), reference.toHex());
        // decode keeps the padding, so it must equal the padded text. removePadding then strips it
        // back to the original, which is an empty text for length 0.
        const QByteArray decoded = aes.decode(reference, key, iv);
        QCOMPARE(decoded.toHex(), pkcs7(plain).toHex());
        QCOMPARE(aes.removePadding(decoded).toHex(), plain.toHex());
    }

    // Input that does not fit gives nothing rather than a guess.
    void refusesWhatDoesNotFit_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<int>("ivLength");
        QTest::addColumn<int>("cipherLength");
        // 31 and 33 bytes sit on either side of the 32 bytes a 256-bit key needs. The IV rows give
        // 15 bytes, or none where the mode needs 16.
        QTest::newRow("31-byte key") << int(AESEncryption::CBC) << 31 << 16 << 32;
        QTest::newRow("33-byte key") << int(AESEncryption::CBC) << 33 << 16 << 32;
        QTest::newRow("15-byte IV") << int(AESEncryption::CBC) << 32 << 15 << 32;
        QTest::newRow("no IV, OFB") << int(AESEncryption::OFB) << 32 << 0 << 32;
        // The last four rows have a valid key and IV, so decode must refuse on the text length
        // alone. CFB does not let a partial block through either.
        QTest::newRow("empty cipher text") << int(AESEncryption::CBC) << 32 << 16 << 0;
        QTest::newRow("part of a block") << int(AESEncryption::CBC) << 32 << 16 << 17;
        QTest::newRow("part of a block, ECB") << int(AESEncryption::ECB) << 32 << 0 << 31;
        QTest::newRow("part of a block, CFB") << int(AESEncryption::CFB) << 32 << 16 << 5;
    }

    void refusesWhatDoesNotFit()
    {
        QFETCH(int, mode);
        QFETCH(int, keyLength);
        QFETCH(int, ivLength);
        QFETCH(int, cipherLength);
        AESEncryption aes(AESEncryption::AES_256, AESEncryption::Mode(mode), AESEncryption::PKCS7);
        QCOMPARE(aes.decode(QByteArray(cipherLength, 'c'), QByteArray(keyLength, 'k'), QByteArray(ivLength, 'i')),
                 QByteArray());
        // encode is checked only where the text is whole, non-empty blocks, so a refusal there can
        // come only from the key or the IV.
        if (cipherLength % 16 == 0 && cipherLength > 0)
            QCOMPARE(aes.encode(QByteArray(cipherLength, 'p'), QByteArray(keyLength, 'k'), QByteArray(ivLength, 'i')),
                     QByteArray());
    }

    void paddingRemoval_data()
    {
        QTest::addColumn<int>("padding");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        const int pkcs = AESEncryption::PKCS7, iso = AESEncryption::ISO, zero = AESEncryption::ZERO;
        // PKCS7 accepts a pad only when its last byte is 1 to 16, no longer than the text, and
        // repeated in every pad byte. Any other text gives nothing, rather than being returned as
        // it is.
        QTest::newRow("PKCS7 five") << pkcs << hex("41424344 05050505 05") << hex("41424344");
        QTest::newRow("PKCS7 whole block") << pkcs << QByteArray(16, char(16)) << QByteArray();
        QTest::newRow("PKCS7 one") << pkcs << hex("414201") << hex("4142");
        QTest::newRow("PKCS7 zero byte refused") << pkcs << hex("414200") << QByteArray();
        QTest::newRow("PKCS7 0x80 refused") << pkcs << hex("414280") << QByteArray();
        QTest::newRow("PKCS7 above a block refused") << pkcs << QByteArray(17, char(17)) << QByteArray();
        QTest::newRow("PKCS7 longer than the text refused") << pkcs << hex("0303") << QByteArray();
        QTest::newRow("PKCS7 pad bytes disagree") << pkcs << hex("41420203") << QByteArray();
        QTest::newRow("PKCS7 empty") << pkcs << QByteArray() << QByteArray();
        // ISO strips the trailing zeros and the 0x80 before them, and leaves the text unchanged
        // when the byte before the zeros is not 0x80. ZERO strips every trailing zero, down to an
        // empty text.
        QTest::newRow("ISO three") << iso << hex("4142800000") << hex("4142");
        QTest::newRow("ISO not 0x80") << iso << hex("41420100") << hex("41420100");
        QTest::newRow("ZERO trailing") << zero << hex("41420000") << hex("4142");
        QTest::newRow("ZERO all") << zero << hex("0000") << QByteArray();
    }

    void paddingRemoval()
    {
        QFETCH(int, padding);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        // RemovePadding is the static form that takes the padding kind as an argument, unlike the
        // member removePadding used above with a configured cipher.
        QCOMPARE(AESEncryption::RemovePadding(text, AESEncryption::Padding(padding)).toHex(), expected.toHex());
    }

    void paddingAdded_data()
    {
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("expected");
        // getPadding returns only the bytes to append for a text of the given size and block size.
        // When the size is aligned, PKCS7 adds a whole block while ZERO and ISO add nothing. For 5
        // bytes each adds 11, ISO as 0x80 followed by 10 zeros.
        QTest::newRow("PKCS7 aligned") << int(AESEncryption::PKCS7) << 32 << QByteArray(16, char(16));
        QTest::newRow("PKCS7 5") << int(AESEncryption::PKCS7) << 5 << QByteArray(11, char(11));
        QTest::newRow("ZERO aligned") << int(AESEncryption::ZERO) << 32 << QByteArray();
        QTest::newRow("ZERO 5") << int(AESEncryption::ZERO) << 5 << QByteArray(11, '\0');
        QTest::newRow("ISO aligned") << int(AESEncryption::ISO) << 32 << QByteArray();
        QTest::newRow("ISO 5") << int(AESEncryption::ISO) << 5 << QByteArray(1, char(0x80)) + QByteArray(10, '\0');
    }

    void paddingAdded()
    {
        QFETCH(int, padding);
        QFETCH(int, size);
        QFETCH(QByteArray, expected);
        // Key size and mode stay fixed across these rows; only the padding kind varies.
        AESEncryption aes(AESEncryption::AES_128, AESEncryption::ECB, AESEncryption::Padding(padding));
        QCOMPARE(aes.getPadding(size, 16).toHex(), expected.toHex());
    }

    // FIPS-197 A.3: the last word of the expanded 256-bit key.
    void expandedKey()
    {
        const QByteArray key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
        // A 256-bit key expands to 15 round keys of 16 bytes, 240 bytes in all. The last four
        // bytes are the final word of the schedule, so an error in any earlier word carries into
        // them.
        const QByteArray expanded = AESEncryption::ExpandKey(AESEncryption::AES_256, AESEncryption::CBC, key);
        QCOMPARE(expanded.size(), 240);
        QCOMPARE(expanded.right(4).toHex(), QByteArray("706c631e"));
    }
};

// The moc include below is needed because this Q_OBJECT class is declared in a .cpp file, not in a
// header.
VAVEZIZ_TEST_MAIN(TestAesEncryption)
#include "tst_aesencryption.moc"
