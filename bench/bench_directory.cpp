// Reading the company directory as the client receives it: the reply text
// parsed and its entries turned into records, for 5,000 and 50,000 contacts,
// as one reply and as the pages of 20 the client asks for.
#include "settings/settingdata.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {
struct Directory : SettingData
{
    using SettingData::appendDirectoryPage;
};

QJsonObject contact(int i)
{
    static const char* const family[] = {"山田", "佐藤", "鈴木", "髙橋", "渡辺"};
    static const char* const kana[] = {"ヤマダ", "サトウ", "スズキ", "タカハシ", "ワタナベ"};
    return {{"id", i + 1},
            {"family_name", family[i % 5]},
            {"family_name_kana", kana[i % 5]},
            {"given_name", QStringLiteral("太郎%1").arg(i)},
            {"given_name_kana", QStringLiteral("たろう%1").arg(i)},
            {"phone_numbers", QJsonArray{QStringLiteral("03-%1").arg(10000000 + i), QStringLiteral("090-%1").arg(20000000 + i)}},
            {"sublabel", "営業部 第二課"},
            {"status", "active"},
            {"category", i % 3 ? "staffs" : "contacts"}};
}

// Reply texts for entries [0, size), `perReply` entries each.
QList<QByteArray> replies(int size, int perReply)
{
    QList<QByteArray> out;
    for (int first = 0; first < size; first += perReply) {
        QJsonArray entries;
        for (int i = first; i < qMin(size, first + perReply); ++i)
            entries << contact(i);
        const QJsonObject reply{{"success", true},
                                {"message", ""},
                                {"data", QJsonObject{{"total", size}, {"directory", entries}}}};
        out << QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }
    return out;
}

// What the reply handler does with each reply of one fetch.
void readDirectory(benchmark::State& state, int perReply)
{
    const int size = int(state.range(0));
    const QList<QByteArray> texts = replies(size, perReply);
    qint64 bytes = 0;
    for (const QByteArray& t : texts)
        bytes += t.size();
    for (auto _ : state) {
        QList<AddressContact> list;
        for (const QByteArray& t : texts) {
            const QJsonObject reply = SettingData::ObjectFromString(QString::fromUtf8(t));
            int total = 0;
            Directory::appendDirectoryPage(reply.value("data").toObject(), list, total);
        }
        if (list.size() != size)
            state.SkipWithError("not every contact was read");
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * size);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void directoryOneReply(benchmark::State& state)
{
    readDirectory(state, int(state.range(0)));
}
BENCHMARK(directoryOneReply)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void directoryPagesOf20(benchmark::State& state)
{
    readDirectory(state, 20);
}
BENCHMARK(directoryPagesOf20)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
