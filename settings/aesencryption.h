#pragma once
// AES (128-, 192- and 256-bit keys) with the ECB, CBC, CFB and OFB block modes
// and three paddings. Self-contained on purpose: the product links no crypto
// library. The client only deciphers (the SIP password of a sign-in reply);
// the rest is offered for symmetry.
//
// Input that does not fit is refused with an empty result, never read past:
// a key or IV of the wrong length, a cipher text that is not whole blocks,
// and (PKCS7) padding bytes that cannot be padding.

#include <QByteArray>
#include <QObject>

class AESEncryption : public QObject
{
    Q_OBJECT
public:
    enum Aes { AES_128 = 0, AES_192 = 1, AES_256 = 2 };
    enum Mode { ECB = 0, CBC = 1, CFB = 2, OFB = 3 };
    enum Padding { ZERO = 0, PKCS7 = 1, ISO = 2 };

    AESEncryption(Aes level, Mode mode, Padding padding = ISO);
    explicit AESEncryption(QObject* parent = nullptr);

    // Plain text is padded to whole blocks first. Empty on a bad key or IV.
    QByteArray encode(const QByteArray& rawText, const QByteArray& key, const QByteArray& iv = QByteArray());
    // Padding is left in place (see removePadding). Empty on a bad key or IV,
    // or when the cipher text is empty or not a whole number of blocks.
    QByteArray decode(const QByteArray& rawText, const QByteArray& key, const QByteArray& iv = QByteArray());
    QByteArray removePadding(const QByteArray& rawText);
    QByteArray expandKey(const QByteArray& key, bool isEncryptionKey = true);
    // The bytes that bring a text of `currSize` bytes to a multiple of `alignment`.
    QByteArray getPadding(int currSize, int alignment);

    static QByteArray Crypt(Aes level, Mode mode, const QByteArray& rawText, const QByteArray& key,
                            const QByteArray& iv = QByteArray(), Padding padding = ISO);
    static QByteArray Decrypt(Aes level, Mode mode, const QByteArray& rawText, const QByteArray& key,
                              const QByteArray& iv = QByteArray(), Padding padding = ISO);
    static QByteArray ExpandKey(Aes level, Mode mode, const QByteArray& key, bool isEncryptionKey = true);
    // PKCS7: empty when the last byte is not a valid pad length (0, or more
    // than a block or the text) or the pad bytes disagree with it.
    static QByteArray RemovePadding(const QByteArray& rawText, Padding padding = ISO);

private:
    void configure(Aes level, Mode mode, Padding padding);
    bool keyAndIvFit(const QByteArray& key, const QByteArray& iv) const;

    QByteArray cipher(const QByteArray& expKey, const QByteArray& in);
    QByteArray invCipher(const QByteArray& expKey, const QByteArray& in);
    void addRoundKey(unsigned char round, const QByteArray& expKey);
    void subBytes();
    void shiftRows();
    void mixColumns();
    void invSubBytes();
    void invShiftRows();
    void invMixColumns();
    static QByteArray byteXor(const QByteArray& a, const QByteArray& b);
    static QString printArray(unsigned char* arr, int size);

    int m_nb = 4;
    int m_blocklen = 16;
    Aes m_level = AES_128;
    Mode m_mode = ECB;
    int m_nk = 4;
    int m_keyLen = 16;
    int m_nr = 10;
    int m_expandedKey = 176;
    Padding m_padding = ISO;
    unsigned char* m_state = nullptr; // the block being transformed
};
