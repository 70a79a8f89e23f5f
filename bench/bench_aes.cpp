// The decryption a sign-in makes (a SIP password, AES-256-CBC) and, for
// scale, deciphering 4 KiB.
#include "settings/aesencryption.h"

#include <benchmark/benchmark.h>

namespace {
// AES-256 takes a 32-byte key, and CBC takes a 16-byte IV; both stay fixed so every run deciphers
// the same bytes.
const QByteArray kKey = "cdefgh_ab_1001cdefgh_ab_1001cdef";
const QByteArray kIv = "tesk9_#Vq4%Lmw2R";

void decryptSipPassword(benchmark::State& state)
{
    AESEncryption aes(AESEncryption::AES_256, AESEncryption::CBC, AESEncryption::PKCS7);
    // Encrypted once, outside the timed loop, so that only the decryption is timed.
    const QByteArray cipher = aes.encode("sip-Pass_1-0123456789", kKey, kIv);
    for (auto _ : state) {
        // A new object for each pass, with the padding removed too, as a sign-in does.
        AESEncryption fresh(AESEncryption::AES_256, AESEncryption::CBC, AESEncryption::PKCS7);
        benchmark::DoNotOptimize(fresh.removePadding(fresh.decode(cipher, kKey, kIv)));
    }
}
BENCHMARK(decryptSipPassword);

void decrypt4KiB(benchmark::State& state)
{
    AESEncryption aes(AESEncryption::AES_256, AESEncryption::CBC, AESEncryption::PKCS7);
    // One byte short of 4 KiB, so PKCS7 padding should add a single byte.
    const QByteArray cipher = aes.encode(QByteArray(4096 - 1, 'p'), kKey, kIv);
    for (auto _ : state)
        benchmark::DoNotOptimize(aes.decode(cipher, kKey, kIv));
    state.SetBytesProcessed(state.iterations() * cipher.size());
}
BENCHMARK(decrypt4KiB);
} // namespace

BENCHMARK_MAIN();
