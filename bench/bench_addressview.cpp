// The directory screen at 5,000 and 50,000 contacts: rendering a finished
// fetch (sections, readings, search texts and the order, worked out once) and
// each keystroke of a search (filter, highlight, rows handed to the list).
#include "settings/settingdata.h"
#include "support/testenv.h"
#include "views/directory/addresslistmodel.h"
#include "views/directory/addressview.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {
QList<AddressContact> company(int size)
{
    static const char* const family[] = {"山田", "佐藤", "鈴木", "髙橋", "渡辺", "Smith", "伊藤", "上野"};
    static const char* const kana[] = {"ヤマダ", "サトウ", "スズキ", "タカハシ", "ワタナベ", "スミス", "イトウ", "うえの"};
    static const char* const departs[] = {"営業部", "第一営業部", "総務部", "開発部"};
    QList<AddressContact> list;
    list.reserve(size);
    for (int i = 0; i < size; ++i) {
        AddressContact c;
        c.id = i + 1;
        c.family_name = QString::fromUtf8(family[i % 8]);
        c.family_name_kana = QString::fromUtf8(kana[i % 8]);
        c.given_name = QStringLiteral("太郎%1").arg(i);
        c.given_name_kana = QStringLiteral("タロウ%1").arg(i);
        c.sublabel = QString::fromUtf8(departs[i % 4]);
        c.category = i % 3 ? "staffs" : "contacts";
        list.append(c);
    }
    return list;
}

struct Screen
{
    explicit Screen(int size)
    {
        store.m_addressList = company(size);
        store.fetchAddressContact_status = 2;
    }
    SettingData store;
    AddressView view{nullptr, &store};
};

// A fetch has ended: the whole list is built and ordered.
void renderFetch(benchmark::State& state)
{
    Screen s(int(state.range(0)));
    for (auto _ : state) {
        s.store.m_addressList.detach(); // a new fetch's list, not the one shown
        s.view.slot_get_address_result();
    }
    if (s.view.contacts()->rowCount() != state.range(0))
        state.SkipWithError("rows missing");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(renderFetch)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// One keystroke: typing "やまだ" letter by letter and clearing it again, or
// a name that matches a few entries and is highlighted.
void keystroke(benchmark::State& state, const QStringList& typed)
{
    Screen s(int(state.range(0)));
    s.view.slot_get_address_result();
    qsizetype i = 0;
    for (auto _ : state)
        s.view.slot_update_searchtext(typed.at(i++ % typed.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void keystrokeReading(benchmark::State& state)
{
    keystroke(state, {"や", "やま", "やまだ", "やま", "や", ""});
}
void keystrokeName(benchmark::State& state)
{
    keystroke(state, {"太", "太郎", "太郎1", "太郎12", "太郎123", "太郎12", "太郎1", "太郎", "太"});
}
void keystrokeNothing(benchmark::State& state)
{
    keystroke(state, {"ん", "んん"});
}
void keystrokeAll(benchmark::State& state)
{
    keystroke(state, {"", "部"});
}
BENCHMARK(keystrokeNothing)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(keystrokeAll)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(keystrokeReading)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(keystrokeName)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // The screen needs an application and a settings store; neither may touch
    // the user's own files or display.
    TestEnv::isolate();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnv::nameApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
