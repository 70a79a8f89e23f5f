/*
 * Implements the AES block cipher in plain C++, with the ECB, CBC, CFB and OFB modes and zero,
 * PKCS7 and ISO padding. The S-box and its inverse are computed at compile time from field
 * arithmetic. configure picks the key length and round count from the level. encode pads the text
 * and walks it block by block, chaining through the mode; decode does the reverse but leaves the
 * padding for removePadding. cipher and invCipher point the member m_state at a copy of one block,
 * and the round steps then rewrite that block in place through it.
 */
#include "settings/aesencryption.h"

#include <array>
#include <cstdint>

namespace {
using Table = std::array<uint8_t, 256>;

// Multiplies by x in GF(2^8): a left shift, with the overflowing top bit folded back by xoring
// 0x1b. For example, xtime(0x80) is 0x1b.
constexpr uint8_t xtime(uint8_t x)
{
    return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0x00));
}

// Shift-and-add multiplication: for each set bit of b, a times that power of x is xored in. So
// gmul(a, 3) is a ^ xtime(a).
constexpr uint8_t gmul(uint8_t a, uint8_t b)
{
    uint8_t p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

// Called only with shifts from 1 to 4.
constexpr uint8_t rotl8(uint8_t x, int s)
{
    return uint8_t((x << s) | (x >> (8 - s)));
}

// The S-box as FIPS-197 defines it: the multiplicative inverse in GF(2^8)
// followed by the affine transform.
constexpr Table makeSbox()
{
    Table t{};
    for (int i = 0; i < 256; ++i) {
        uint8_t inv = 0;
        if (i) {
            // x^254 is the inverse of x.
            uint8_t r = 1, base = uint8_t(i);
            // Square-and-multiply over the bits of 254. Zero has no inverse, so it stays 0 before
            // the affine step.
            for (int e = 254; e; e >>= 1) {
                if (e & 1)
                    r = gmul(r, base);
                base = gmul(base, base);
            }
            inv = r;
        }
        t[i] = uint8_t(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
    }
    return t;
}

constexpr Table makeInverse(const Table& s)
{
    Table t{};
    // This holds only because the S-box is a permutation, so every slot is written exactly once.
    for (int i = 0; i < 256; ++i)
        t[s[i]] = uint8_t(i);
    return t;
}

constexpr Table kSbox = makeSbox();
constexpr Table kInvSbox = makeInverse(kSbox);
// Checks three entries at compile time, so an error in the table arithmetic fails the build.
static_assert(kSbox[0x00] == 0x63 && kSbox[0x53] == 0xed && kSbox[0xff] == 0x16, "S-box");

// Round constants: entry i is x^(i-1) in GF(2^8); entry 0 is never read.
constexpr uint8_t kRcon[] = {0x8d, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36, 0x6c, 0xd8, 0xab};
} // namespace

AESEncryption::AESEncryption(Aes level, Mode mode, Padding padding) : QObject(nullptr)
{
    configure(level, mode, padding);
}

AESEncryption::AESEncryption(QObject* parent) : QObject(parent)
{
    // The default is AES-128 in ECB mode with ISO padding.
    configure(AES_128, ECB, ISO);
}

void AESEncryption::configure(Aes level, Mode mode, Padding padding)
{
    m_level = level;
    m_mode = mode;
    m_padding = padding;
    // The key has nk words and the cipher runs nr rounds. Any other level falls back to the
    // AES-128 values.
    switch (level) {
    case AES_192:
        m_nk = 6, m_keyLen = 24, m_nr = 12;
        break;
    case AES_256:
        m_nk = 8, m_keyLen = 32, m_nr = 14;
        break;
    default:
        m_nk = 4, m_keyLen = 16, m_nr = 10;
        break;
    }
    // One round key per round plus the initial one. If m_blocklen is 16, AES-128 gives 16 × 11 =
    // 176 bytes.
    m_expandedKey = m_blocklen * (m_nr + 1);
}

QByteArray AESEncryption::Crypt(Aes level, Mode mode, const QByteArray& rawText, const QByteArray& key,
                                const QByteArray& iv, Padding padding)
{
    // Each static helper builds a throwaway instance, so no configuration carries over between
    // calls.
    return AESEncryption(level, mode, padding).encode(rawText, key, iv);
}

QByteArray AESEncryption::Decrypt(Aes level, Mode mode, const QByteArray& rawText, const QByteArray& key,
                                  const QByteArray& iv, Padding padding)
{
    return AESEncryption(level, mode, padding).decode(rawText, key, iv);
}

QByteArray AESEncryption::ExpandKey(Aes level, Mode mode, const QByteArray& key, bool isEncryptionKey)
{
    return AESEncryption(level, mode).expandKey(key, isEncryptionKey);
}

QByteArray AESEncryption::RemovePadding(const QByteArray& rawText, Padding padding)
{
    if (rawText.isEmpty())
        return rawText;
    QByteArray ret(rawText);
    switch (padding) {
    case ZERO:
        // Strips every trailing zero, including zeros that really ended the data.
        while (!ret.isEmpty() && ret.back() == '\0')
            ret.chop(1);
        break;
    case PKCS7: {
        // The last byte gives the pad length k. All k bytes must equal k, and any mismatch returns
        // an empty array. For example, "…\x03\x03\x03" loses three bytes.
        const int k = static_cast<unsigned char>(ret.back());
        if (k < 1 || k > 16 || k > ret.size())
            return QByteArray();
        for (int i = ret.size() - k; i < ret.size(); ++i)
            if (static_cast<unsigned char>(ret.at(i)) != k)
                return QByteArray();
        ret.chop(k);
        break;
    }
    case ISO: {
        // Skips trailing zeros back to a 0x80 marker and cuts from the marker on. Text with no
        // marker comes back unchanged.
        int i = ret.size() - 1;
        while (i >= 0 && ret.at(i) == '\0')
            --i;
        if (i >= 0 && static_cast<unsigned char>(ret.at(i)) == 0x80)
            ret.truncate(i);
        break;
    }
    }
    return ret;
}

QByteArray AESEncryption::removePadding(const QByteArray& rawText)
{
    return RemovePadding(rawText, m_padding);
}

QByteArray AESEncryption::getPadding(int currSize, int alignment)
{
    if (alignment <= 0)
        return QByteArray();
    // This is the count of bytes up to the next multiple of the alignment. 20 bytes with alignment
    // 16 gives 12, and 32 bytes gives 0.
    const int size = (alignment - currSize % alignment) % alignment;
    switch (m_padding) {
    case ZERO:
        return QByteArray(size, '\0');
    case PKCS7:
        // Aligned input still gets a whole block of padding, so removal always finds a count byte.
        // Otherwise there are size bytes, each equal to size.
        return size == 0 ? QByteArray(alignment, char(alignment)) : QByteArray(size, char(size));
    case ISO:
        // Aligned input gets no ISO padding; one missing byte gets just the 0x80 marker.
        if (size == 0)
            return QByteArray();
        return QByteArray(1, char(0x80)) + QByteArray(size - 1, '\0');
    }
    return QByteArray();
}

QByteArray AESEncryption::expandKey(const QByteArray& key, bool isEncryptionKey)
{
    Q_UNUSED(isEncryptionKey);
    // A key of the wrong length yields an empty expansion.
    if (key.size() != m_keyLen)
        return QByteArray();
    QByteArray out(m_expandedKey, '\0');
    auto* w = reinterpret_cast<uint8_t*>(out.data());
    for (int i = 0; i < m_keyLen; ++i)
        w[i] = static_cast<uint8_t>(key.at(i));
    const int words = m_nb * (m_nr + 1);
    // The first nk words are the key itself. Each later word is the word nk back, xored with the
    // previous word, which is transformed first where the cases below apply.
    for (int i = m_nk; i < words; ++i) {
        uint8_t t[4] = {w[4 * (i - 1)], w[4 * (i - 1) + 1], w[4 * (i - 1) + 2], w[4 * (i - 1) + 3]};
        if (i % m_nk == 0) {
            const uint8_t first = t[0];
            // At every nk-th word, the previous word is rotated one byte left, substituted, and
            // the round constant kRcon[i / nk] is xored into its first byte.
            t[0] = uint8_t(kSbox[t[1]] ^ kRcon[i / m_nk]);
            t[1] = kSbox[t[2]];
            t[2] = kSbox[t[3]];
            t[3] = kSbox[first];
        } else if (m_level == AES_256 && i % m_nk == 4) {
            for (uint8_t& b : t)
                b = kSbox[b];
        }
        for (int j = 0; j < 4; ++j)
            w[4 * i + j] = w[4 * (i - m_nk) + j] ^ t[j];
    }
    return out;
}

bool AESEncryption::keyAndIvFit(const QByteArray& key, const QByteArray& iv) const
{
    // The IV must be exactly one block, except in ECB, which ignores it.
    if (m_mode != ECB && iv.size() != m_blocklen)
        return false;
    return key.size() == m_keyLen;
}

QByteArray AESEncryption::encode(const QByteArray& rawText, const QByteArray& key, const QByteArray& iv)
{
    if (!keyAndIvFit(key, iv) || m_mode > OFB)
        return QByteArray();
    const QByteArray expKey = expandKey(key);
    const QByteArray text = rawText + getPadding(rawText.size(), m_blocklen);
    QByteArray out;
    out.reserve(text.size());
    // Holds the chaining value: the IV at first, then the last ciphertext block (CBC, CFB) or the
    // last keystream block (OFB).
    QByteArray prev = iv;
    for (int i = 0; i + m_blocklen <= text.size(); i += m_blocklen) {
        const QByteArray block = text.mid(i, m_blocklen);
        switch (m_mode) {
        case ECB:
            out += cipher(expKey, block);
            break;
        case CBC:
            // Each plaintext block is xored with the previous ciphertext block before it is
            // enciphered.
            prev = cipher(expKey, byteXor(block, prev));
            out += prev;
            break;
        case CFB:
            prev = byteXor(block, cipher(expKey, prev));
            out += prev;
            break;
        case OFB:
            // The keystream depends only on the key and the IV, so OFB decoding runs exactly the
            // same steps.
            prev = cipher(expKey, prev);
            out += byteXor(block, prev);
            break;
        }
    }
    return out;
}

QByteArray AESEncryption::decode(const QByteArray& rawText, const QByteArray& key, const QByteArray& iv)
{
    if (!keyAndIvFit(key, iv) || m_mode > OFB)
        return QByteArray();
    // Ciphertext must be nonempty and a whole number of blocks. The padding stays in the output.
    if (rawText.isEmpty() || rawText.size() % m_blocklen != 0)
        return QByteArray();
    const QByteArray expKey = expandKey(key);
    QByteArray out;
    out.reserve(rawText.size());
    QByteArray prev = iv;
    for (int i = 0; i < rawText.size(); i += m_blocklen) {
        const QByteArray block = rawText.mid(i, m_blocklen);
        switch (m_mode) {
        case ECB:
            out += invCipher(expKey, block);
            break;
        case CBC:
            out += byteXor(invCipher(expKey, block), prev);
            // The chain takes the incoming ciphertext block, not the decrypted output.
            prev = block;
            break;
        case CFB:
            // CFB decrypts with the forward cipher, re-enciphering the previous ciphertext block.
            out += byteXor(block, cipher(expKey, prev));
            prev = block;
            break;
        case OFB:
            prev = cipher(expKey, prev);
            out += byteXor(block, prev);
            break;
        }
    }
    return out;
}

QByteArray AESEncryption::cipher(const QByteArray& expKey, const QByteArray& in)
{
    QByteArray output(in);
    // Every round step works in place through m_state, which is cleared when the block is done.
    m_state = reinterpret_cast<unsigned char*>(output.data());
    addRoundKey(0, expKey);
    for (int round = 1; round < m_nr; ++round) {
        subBytes();
        shiftRows();
        mixColumns();
        addRoundKey(static_cast<unsigned char>(round), expKey);
    }
    // The final round leaves out mixColumns.
    subBytes();
    shiftRows();
    addRoundKey(static_cast<unsigned char>(m_nr), expKey);
    m_state = nullptr;
    return output;
}

QByteArray AESEncryption::invCipher(const QByteArray& expKey, const QByteArray& in)
{
    QByteArray output(in);
    m_state = reinterpret_cast<unsigned char*>(output.data());
    addRoundKey(static_cast<unsigned char>(m_nr), expKey);
    // Undoes the rounds in reverse order, so each round key is removed before the column mix it
    // followed is inverted.
    for (int round = m_nr - 1; round > 0; --round) {
        invShiftRows();
        invSubBytes();
        addRoundKey(static_cast<unsigned char>(round), expKey);
        invMixColumns();
    }
    invShiftRows();
    invSubBytes();
    addRoundKey(0, expKey);
    m_state = nullptr;
    return output;
}

void AESEncryption::addRoundKey(unsigned char round, const QByteArray& expKey)
{
    // Round r's key starts r blocks into the expanded key, and round 0 is the original key.
    const auto* k = reinterpret_cast<const unsigned char*>(expKey.constData()) + round * m_blocklen;
    for (int i = 0; i < m_blocklen; ++i)
        m_state[i] ^= k[i];
}

void AESEncryption::subBytes()
{
    for (int i = 0; i < m_blocklen; ++i)
        m_state[i] = kSbox[m_state[i]];
}

void AESEncryption::invSubBytes()
{
    for (int i = 0; i < m_blocklen; ++i)
        m_state[i] = kInvSbox[m_state[i]];
}

// Byte j of the block is row j % 4 of column j / 4; row r turns left by r.
void AESEncryption::shiftRows()
{
    unsigned char* s = m_state;
    unsigned char t = s[1];
    // Row 1 (bytes 1, 5, 9, 13) turns left by one.
    s[1] = s[5], s[5] = s[9], s[9] = s[13], s[13] = t;
    // Row 2 turns by two, which is two swaps.
    t = s[2], s[2] = s[10], s[10] = t;
    t = s[6], s[6] = s[14], s[14] = t;
    // Row 3 turns left by three, the same as turning right by one.
    t = s[15];
    s[15] = s[11], s[11] = s[7], s[7] = s[3], s[3] = t;
}

void AESEncryption::invShiftRows()
{
    unsigned char* s = m_state;
    unsigned char t = s[13];
    s[13] = s[9], s[9] = s[5], s[5] = s[1], s[1] = t;
    t = s[2], s[2] = s[10], s[10] = t;
    t = s[6], s[6] = s[14], s[14] = t;
    t = s[3];
    s[3] = s[7], s[7] = s[11], s[11] = s[15], s[15] = t;
}

void AESEncryption::mixColumns()
{
    for (int c = 0; c < 4; ++c) {
        unsigned char* col = m_state + 4 * c;
        const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        // Multiplying by 2 is xtime, and multiplying by 3 is xtime(a) ^ a.
        col[0] = uint8_t(xtime(a0) ^ (xtime(a1) ^ a1) ^ a2 ^ a3);
        col[1] = uint8_t(a0 ^ xtime(a1) ^ (xtime(a2) ^ a2) ^ a3);
        col[2] = uint8_t(a0 ^ a1 ^ xtime(a2) ^ (xtime(a3) ^ a3));
        col[3] = uint8_t((xtime(a0) ^ a0) ^ a1 ^ a2 ^ xtime(a3));
    }
}

void AESEncryption::invMixColumns()
{
    for (int c = 0; c < 4; ++c) {
        unsigned char* col = m_state + 4 * c;
        const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        // The inverse matrix uses the coefficients 14, 11, 13 and 9, so these products go through
        // gmul.
        col[0] = uint8_t(gmul(a0, 0x0e) ^ gmul(a1, 0x0b) ^ gmul(a2, 0x0d) ^ gmul(a3, 0x09));
        col[1] = uint8_t(gmul(a0, 0x09) ^ gmul(a1, 0x0e) ^ gmul(a2, 0x0b) ^ gmul(a3, 0x0d));
        col[2] = uint8_t(gmul(a0, 0x0d) ^ gmul(a1, 0x09) ^ gmul(a2, 0x0e) ^ gmul(a3, 0x0b));
        col[3] = uint8_t(gmul(a0, 0x0b) ^ gmul(a1, 0x0d) ^ gmul(a2, 0x09) ^ gmul(a3, 0x0e));
    }
}

QByteArray AESEncryption::byteXor(const QByteArray& a, const QByteArray& b)
{
    // The result is as long as the shorter input.
    const int n = qMin(a.size(), b.size());
    QByteArray ret(n, '\0');
    for (int i = 0; i < n; ++i)
        ret[i] = char(a.at(i) ^ b.at(i));
    return ret;
}

QString AESEncryption::printArray(unsigned char* arr, int size)
{
    // Hex text of the bytes, for inspection.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(arr), size).toHex());
}
