// Kana grouping of a large directory: the section key of each entry (its row
// of the syllabary, or the first letter of a Latin name) and the hiragana
// forms of its readings, as the directory screens compute them per fetch.

#include "app/utility.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

namespace {
struct Entry
{
    QString familyName, familyNameKana, givenNameKana;
};

QString randomKana(QRandomGenerator& rng, int length)
{
    // Every katakana from ァ to ヶ, small ones and ヴ included.
    QString s;
    for (int i = 0; i < length; ++i)
        s += QChar(char16_t(0x30A1 + rng.bounded(0x30F6 - 0x30A1 + 1)));
    return s;
}

// A fixed, repeatable directory: mostly kana readings, one in ten Latin names.
QList<Entry> makeDirectory(int count)
{
    QRandomGenerator rng(20240611);
    QList<Entry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.familyNameKana = randomKana(rng, 2 + rng.bounded(4));
        e.givenNameKana = randomKana(rng, 2 + rng.bounded(4));
        e.familyName = (i % 10 == 0) ? QStringLiteral("smith%1").arg(i) : QStringLiteral("山田%1").arg(i);
        entries << e;
    }
    return entries;
}
} // namespace

static void BM_KanaGrouping(benchmark::State& state)
{
    QList<Entry> entries = makeDirectory(int(state.range(0)));
    struct Row
    {
        QString section, familyHiragana, givenHiragana;
    };
    QList<Row> rows;
    for (auto _ : state) {
        rows.clear();
        rows.reserve(entries.size());
        for (Entry& e : entries) {
            rows.append({Utility::gojuonSection(e.familyName, e.familyNameKana),
                         Utility::katakanaToHiragana(e.familyNameKana), Utility::katakanaToHiragana(e.givenNameKana)});
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KanaGrouping)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
