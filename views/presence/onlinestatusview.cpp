/*
 * Runs the presence picker. It builds status_array and time_array from the fixed presets, the
 * remembered typed entries and a trailing kCustom row, and renders them into OnlineStatusListModel
 * rows that QML shows as myOnlineStatus. The screen calls the slot_* methods on taps, typing, OK,
 * back and right-click. These move page_level between 0, 1 and 2, rebuild the arrays and push
 * flags such as showOKButton and showPrevButton back as root properties. A finished choice goes to
 * setupStatus, which writes it through SettingData and closes the window.
 */
#include "views/presence/onlinestatusview.h"

#include "app/mainwindow.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "views/presence/onlinestatuslistmodel.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QIcon>
#include <QMenu>
#include <QQmlContext>
#include <QQuickItem>
#include <QSettings>

#include <algorithm>

namespace {
const QString kAvailable = OnlineStatusView::defaultStatuses().constFirst();
const QString kCustom = QStringLiteral("カスタマ...");
const QString kStatusSection = QStringLiteral("ステータス");
const QString kTimeSection = QStringLiteral("時間");
const QString kDay = QStringLiteral("1日");
// How many typed statuses, and separately typed durations, are kept; remember drops the oldest
// beyond this.
const int kRemembered = 5;
const QString kStatusKind = QStringLiteral("status");
const QString kTimeKind = QStringLiteral("time");
// The first remembered row: after the presets on page 0, after the status
// row and the presets on page 1.
const int kFirstRememberedStatusRow = 5;
const int kFirstRememberedTimeRow = 6;

const QString kGreen = QStringLiteral("images/brinmo/mode_icon8_green_default.png");
const QString kRed = QStringLiteral("images/brinmo/mode_icon8_red_default.png");
const QString kGrey = QStringLiteral("images/brinmo/mode_icon8_grey_default.png");
const QString kCustomLight = QStringLiteral("images/status_light/mode/mode_icon24_customize_default.png");
const QString kCustomDark = QStringLiteral("images/status_dark/mode/mode_icon24_customize_default_dark.png");
const QString kTimeLight = QStringLiteral("images/status_light/mode/mode_icon24_time_default.png");
const QString kTimeDark = QStringLiteral("images/status_dark/mode/mode_icon24_time_default_dark.png");

// One past the highest entry number stored under `prefix`, never more than
// the store holds keys: a sound count is never above it.
int storedEntries(const QMap<QString, QString>& accounts, const QString& prefix)
{
    const QString entry = prefix + "_";
    int end = 0;
    // QMap keys are sorted, so every key starting with prefix_ lies together from lowerBound on,
    // and the loop stops at the first other key. prefix_count also matches but fails toInt and is
    // skipped. Example: keys p_0, p_1 and p_7 in a map of 10 keys give 8, while p_12 in that map
    // would be ignored.
    for (auto it = accounts.lowerBound(entry); it != accounts.cend() && it.key().startsWith(entry); ++it) {
        bool ok = false;
        const int i = QStringView(it.key()).mid(entry.size()).toInt(&ok);
        if (ok && i >= 0 && i < accounts.size())
            end = std::max(end, i + 1);
    }
    return end;
}

// A missing or unreadable count reads as 0 and a missing entry as "". A
// count the store cannot back (a damaged file) is cut to the entries really
// stored, so it never makes the picker build rows by the million.
QStringList readList(const QMap<QString, QString>& accounts, const QString& prefix)
{
    const QString countKey = prefix + "_count";
    const auto stored = accounts.constFind(countKey);
    if (stored == accounts.cend())
        return {};
    bool ok = false;
    // Example: a count of 3 with entries 0 and 2 stored gives an end of 3, so three items with ""
    // in the middle. A count of 1000000 with the same entries is cut to 3.
    int n = stored->toInt(&ok);
    if (!ok || n < 0) {
        MainWindow::log("[OnlineStatusView] unreadable " + countKey + ": " + Utility::logSafe(*stored), 2);
        return {};
    }
    const int end = storedEntries(accounts, prefix);
    if (n > end) {
        MainWindow::log(QStringLiteral("[OnlineStatusView] %1 %2 cut to the %3 entries stored")
                            .arg(countKey, Utility::logSafe(*stored))
                            .arg(end),
                        2);
        n = end;
    }
    QStringList list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list << accounts.value(prefix + "_" + QString::number(i));
    return list;
}

void writeList(QMap<QString, QString>& accounts, const QString& prefix, const QStringList& list)
{
    // Entries past the new count stay in the map, but readList never reads past the count, so they
    // are not shown.
    accounts[prefix + "_count"] = QString::number(list.size());
    for (int i = 0; i < list.size(); ++i)
        accounts[prefix + "_" + QString::number(i)] = list.at(i);
}

void remember(QStringList& list, const QString& entry)
{
    // Example: with five remembered, adding a sixth drops the first and oldest, keeping the newest
    // five.
    list.append(entry);
    if (list.size() > kRemembered)
        list.removeFirst();
}
} // namespace

const QStringList& OnlineStatusView::defaultStatuses()
{
    // A function-local static, so kAvailable above can read it during static initialisation
    // whatever order the namespace constants are built in.
    static const QStringList statuses{QStringLiteral("着信可"), QStringLiteral("対応中"), QStringLiteral("会議中"),
                                      QStringLiteral("外出中"), QStringLiteral("休憩中")};
    return statuses;
}

OnlineStatusView::OnlineStatusView(QQuickWidget* parent, SettingData* settings)
    : ScreenController(parent),
      default_status_array(defaultStatuses()),
      default_time_array{QStringLiteral("30分"), QStringLiteral("1時間"), QStringLiteral("2時間"),
                         QStringLiteral("4時間"), QStringLiteral("8時間")},
      custom_time_unit(QStringLiteral("分"))
{
    m_settingData = settings ? settings : MainWindow::settingStore();
    // Null without a main window; resetPosition and closeEvent then skip the ini.
    m_windowSettings = MainWindow::g_pMainWindow ? MainWindow::g_pMainWindow->getDefaultIni() : nullptr;
    m_model = new OnlineStatusListModel(this);
    if (rootContext())
        rootContext()->setContextProperty("myOnlineStatus", m_model);
    setMinimumSize(270, 480);
    resize(270, 480);
    loadScreen("onlinestatusView.qml");
    setWindowTitle(tr("VavezIZ"));
    setWindowIcon(QIcon(":/images/zavoraduvevav.ico"));
    resetPosition();
    if (m_settingData) {
        const QMap<QString, QString> accounts = m_settingData->get_accounts();
        // The remembered lists are read only here. From then on the members are the source, and
        // each change is written back by saveCustomLists.
        self_define_name_array = readList(accounts, "self_define_name_array");
        self_define_time_array = readList(accounts, "self_define_time_array");
    }
}

OnlineStatusView::~OnlineStatusView()
{
    // A last save on destruction, on top of the saves made after each change.
    saveCustomLists();
}

// Written whenever the lists change, so a crash or a kill loses none.
void OnlineStatusView::saveCustomLists()
{
    if (!m_settingData)
        return;
    // The whole accounts map is read and written back, so the other account keys are kept.
    QMap<QString, QString> accounts = m_settingData->get_accounts();
    writeList(accounts, "self_define_name_array", self_define_name_array);
    writeList(accounts, "self_define_time_array", self_define_time_array);
    m_settingData->save_accounts(accounts);
}

void OnlineStatusView::resetPosition()
{
    const int w = m_windowSettings ? m_windowSettings->value("OnlineStatusView/W", 0).toInt() : 0;
    const int h = m_windowSettings ? m_windowSettings->value("OnlineStatusView/H", 0).toInt() : 0;
    // Both stored sizes must be positive; a missing or zero value falls back to 270 by 480.
    if (w > 0 && h > 0)
        resize(w, h);
    else
        resize(270, 480);
    // Centred on the mouse pointer, but never pushed off its screen.
    move(Utility::centredWithinScreen(size(), QCursor::pos()).topLeft());
}

void OnlineStatusView::closeEvent(QCloseEvent* event)
{
    if (m_windowSettings) {
        m_windowSettings->setValue("OnlineStatusView/W", width());
        m_windowSettings->setValue("OnlineStatusView/H", height());
        // sync writes the size to disk now, not at a later flush.
        m_windowSettings->sync();
    }
    ScreenController::closeEvent(event);
}

void OnlineStatusView::contextMenuEvent(QContextMenuEvent* event)
{
    event->ignore();
}

void OnlineStatusView::viewWillAppear()
{
    if (m_settingData) {
        const QMap<QString, QString> accounts = m_settingData->get_accounts();
        // Re-read on each appearance, so the end-time line shows what the store holds now.
        current_status_name = accounts.value("ai_status_name");
        current_status_end_time = accounts.value("ai_status_end_time");
    }
    page_level = 0;
    m_model->clear();
    // The arrays are cleared because setupDataSource_* only appends; without this, each appearance
    // would repeat every row.
    status_array.clear();
    time_array.clear();
    selected_status.clear();
    selected_time.clear();
    custom_name.clear();
    custom_time.clear();
    is_name_customed = false;
    is_time_customed = false;
    time_selectedRow = -1;
    custom_time_unit = QStringLiteral("分");
    setRootProperty("showOKButton", false);
    setRootProperty("showPrevButton", false);
    pushPageProperties();
    // is_time_customed was just reset, so this clears any leftover error text.
    showTimeProblem();
    setupDataSource_status();
    setupDataSource_time();
    updateListModel();
}

void OnlineStatusView::pushPageProperties()
{
    setRootProperty("is_name_customed", is_name_customed);
    setRootProperty("is_time_customed", is_time_customed);
    setRootProperty("time_selectedRow", time_selectedRow);
    setRootProperty("custom_name", custom_name);
    setRootProperty("custom_time", custom_time);
}

void OnlineStatusView::setupDataSource_status()
{
    // Page 0 rows are the five presets, then the remembered names, then kCustom last.
    // kFirstRememberedStatusRow and the menu bounds depend on this order.
    status_array << default_status_array << self_define_name_array << kCustom;
}

void OnlineStatusView::setupDataSource_time()
{
    // Same order for durations: presets, remembered entries, kCustom. Callers clear time_array
    // first.
    time_array << default_time_array << self_define_time_array << kCustom;
}

void OnlineStatusView::updateListModel()
{
    m_model->clear();
    // A rebuilt list is scrolled back to the top through the QML item named listView, if the
    // screen has one.
    if (QQuickItem* root = rootObject()) {
        if (QObject* list = root->findChild<QObject*>("listView"))
            list->setProperty("contentY", 0);
    }
    for (const QString& s : std::as_const(status_array)) {
        OnlinStatusModelInfo row;
        row.name = s;
        row.section = kStatusSection;
        // Icon by kind: kAvailable green, kCustom the large customise icon, other presets red,
        // remembered names grey.
        if (s == kAvailable) {
            row.light_Image = row.dark_Image = kGreen;
        } else if (s == kCustom) {
            row.light_Image = kCustomLight;
            row.dark_Image = kCustomDark;
            row.isBigImage = true;
        } else if (default_status_array.contains(s)) {
            row.light_Image = row.dark_Image = kRed;
        } else {
            row.light_Image = row.dark_Image = kGrey;
        }
        // Only on page 0, and only for the status currently set with an end time, the second line
        // says when it ends. The stored yyyy-MM-dd hh:mm:ss text is reformatted to month, day,
        // hour and minute.
        if (page_level == 0 && current_status_name != kAvailable && current_status_name == s &&
            !current_status_end_time.isEmpty()) {
            const QDateTime end =
                QDateTime::fromString(current_status_end_time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            row.status = end.toString(QStringLiteral("MM-dd hh:mm")) + QStringLiteral("に終了します");
        }
        m_model->appendData(row);
    }
    // Page 0 shows statuses only. On later pages status_array holds its one status row, so model
    // row j+1 is time_array[j].
    if (page_level == 0)
        return;
    for (int j = 0; j < time_array.size(); ++j) {
        OnlinStatusModelInfo row;
        row.name = time_array.at(j);
        row.section = kTimeSection;
        row.isBigImage = true;
        // time_selectedRow indexes time_array, not the model, which matches j here.
        row.ischeck = j == time_selectedRow;
        row.light_Image = row.name == kCustom ? kCustomLight : kTimeLight;
        row.dark_Image = row.name == kCustom ? kCustomDark : kTimeDark;
        m_model->appendData(row);
    }
}

void OnlineStatusView::slot_didselect_row_at(int Index)
{
    qDebug() << "<OnlineStatusView> didselect_row_at :" << Index;
    bool ok = false;
    if (page_level == 0) {
        if (Index < 0 || Index >= status_array.size())
            return;
        selected_status = status_array.at(Index);
        // kAvailable goes out with no duration and clears the status. kCustom turns page 1 into a
        // typed-status page whose only status row is kCustom.
        if (selected_status == kAvailable) {
            setupStatus(selected_status, QString());
        } else if (selected_status == kCustom) {
            is_name_customed = true;
            status_array = QStringList{kCustom};
            page_level = 1;
            updateListModel();
        } else {
            // Straight from the list, without the duration page: one day.
            setupStatus(selected_status, kDay);
        }
    } else if (page_level == 1) {
        // Model row 0 is the status itself, so it is rejected and the rest shift down by one: a
        // tap on row 3 picks time_array[2].
        if (Index <= 0 || Index - 1 >= time_array.size())
            return;
        selected_time = time_array.at(Index - 1);
        if (selected_time != kCustom) {
            time_selectedRow = Index - 1;
            updateListModel();
            // A preset duration shows OK unless the status is being typed and is not yet usable.
            ok = is_name_customed ? customNameUsable() : true;
        } else {
            // A typed duration replaces the duration rows with the single kCustom row on page 2.
            is_time_customed = true;
            time_array = QStringList{kCustom};
            page_level = 2;
            updateListModel();
        }
    }
    // ok is set only for a preset duration on page 1, so any other tap hides the OK button.
    setRootProperty("showOKButton", ok);
    setRootProperty("showPrevButton", page_level >= 1);
    if (is_name_customed)
        setRootProperty("is_name_customed", true);
    if (is_time_customed)
        setRootProperty("is_time_customed", true);
}

void OnlineStatusView::slot_didselect_detail_row_at(int Index)
{
    qDebug() << "<OnlineStatusView> didselect_row_at :" << Index;
    // Instead of the one-day default, a detail tap opens page 1 with this status as the only
    // status row, so a duration can be chosen.
    if (page_level != 0 || Index < 0 || Index >= status_array.size())
        return;
    selected_status = status_array.at(Index);
    status_array = QStringList{selected_status};
    page_level = 1;
    updateListModel();
    setRootProperty("showOKButton", false);
    setRootProperty("showPrevButton", true);
}

// A typed status is something to say: not blank, and not the row that
// stands for "type one".
bool OnlineStatusView::customNameUsable() const
{
    return !custom_name.trimmed().isEmpty() && custom_name != kCustom;
}

// A typed duration counts once it gives a whole number of minutes the
// service can take: "0" or a figure too large for it does not. The same rule
// makes the minutes sent.
bool OnlineStatusView::customTimeUsable() const
{
    return Utility::durationMinutes(custom_time + custom_time_unit) > 0;
}

// Tells the user why a typed duration cannot be used; "" while it can (or
// while nothing is typed).
void OnlineStatusView::showTimeProblem()
{
    QString problem;
    if (is_time_customed && !custom_time.isEmpty()) {
        const qint64 minutes = Utility::durationMinutes(custom_time + custom_time_unit);
        if (minutes == 0)
            problem = QStringLiteral("1分以上の時間を入力してください。");
        else if (minutes < 0)
            problem = QStringLiteral("入力できる時間の上限を超えています。");
    }
    setRootProperty("time_error", problem);
}

void OnlineStatusView::slot_update_custom_name(QString name)
{
    custom_name = name;
    // OK needs both halves: a usable typed name, and either a usable typed duration or a checked
    // preset row.
    const bool timeReady = is_time_customed ? customTimeUsable() : time_selectedRow != -1;
    setRootProperty("showOKButton", customNameUsable() && timeReady);
}

void OnlineStatusView::slot_update_custom_time(QString time, QString time_unit)
{
    qDebug() << "<OnlineStatusView> slot_update_custom_time time:" << time << " time_unit:" << time_unit;
    // The unit is stored before the check because customTimeUsable appends it to custom_time.
    custom_time_unit = time_unit;
    custom_time = time;
    const bool nameReady = is_name_customed ? customNameUsable() : true;
    setRootProperty("showOKButton", customTimeUsable() && nameReady);
    showTimeProblem();
}

bool OnlineStatusView::checkIfAlreadyhaveName(const QString& name) const
{
    // Entries equal to a preset or to a remembered entry are not remembered again.
    return default_status_array.contains(name) || self_define_name_array.contains(name);
}

bool OnlineStatusView::checkIfAlreadyhaveTime(const QString& time) const
{
    return default_time_array.contains(time) || self_define_time_array.contains(time);
}

void OnlineStatusView::slot_ok_click()
{
    // Checks the same rules that drive showOKButton, since the click may arrive while they do not
    // hold.
    if ((is_name_customed && !customNameUsable()) || (is_time_customed && !customTimeUsable()))
        return;
    const QString name = is_name_customed ? custom_name : selected_status;
    // A typed duration is the number with the unit text appended, the same form as the presets, so
    // a remembered one can be offered as a row and parsed like them.
    const QString time = is_time_customed ? custom_time + custom_time_unit : selected_time;
    // No duration picked yet, or only the kCustom row, sends nothing.
    if (time.isEmpty() || time == kCustom)
        return;
    bool changed = false;
    if (is_name_customed && !checkIfAlreadyhaveName(name)) {
        remember(self_define_name_array, name);
        changed = true;
    }
    if (is_time_customed && !checkIfAlreadyhaveTime(time)) {
        remember(self_define_time_array, time);
        changed = true;
    }
    // Saved before setupStatus closes the window.
    if (changed)
        saveCustomLists();
    setupStatus(name, time);
}

void OnlineStatusView::slot_prev_click()
{
    // Back from page 2 drops the typed duration and the earlier preset choice, and rebuilds page 1
    // with the full duration list.
    if (page_level == 2) {
        page_level = 1;
        is_time_customed = false;
        custom_time.clear();
        // The duration picked before is no longer chosen either.
        selected_time.clear();
        time_selectedRow = -1;
        status_array = QStringList{selected_status};
        time_array.clear();
        setupDataSource_time();
        updateListModel();
    } else if (page_level == 1) {
        // Back from page 1 drops any typed status and the check mark, and rebuilds the full status
        // list.
        page_level = 0;
        is_name_customed = false;
        time_selectedRow = -1;
        custom_name.clear();
        status_array.clear();
        setupDataSource_status();
        updateListModel();
    }
    setRootProperty("showOKButton", false);
    setRootProperty("showPrevButton", page_level >= 1);
    // QML gets the reset typed values and flags, and the duration error is recomputed for the new
    // page.
    pushPageProperties();
    showTimeProblem();
}

void OnlineStatusView::slot_popmenu_row_at(int Index, QPoint mousePos)
{
    qDebug() << "<OnlineStatusView> slot_popmenu_row_at :" << Index;
    QString kind, entry;
    // On page 0, remembered statuses fill the rows from kFirstRememberedStatusRow up to, but not
    // including, the last row, kCustom. Example: one remembered name gives seven rows, so only row
    // 5 qualifies. The status the store currently holds with an end time offers no menu.
    if (page_level == 0 && Index >= kFirstRememberedStatusRow && Index < status_array.size() - 1) {
        const QString status = status_array.at(Index);
        const bool active =
            current_status_name != kAvailable && current_status_name == status && !current_status_end_time.isEmpty();
        if (!active) {
            kind = kStatusKind;
            entry = status;
        }
    } else if (page_level == 1 && Index >= kFirstRememberedTimeRow && Index < time_array.size()) {
        kind = kTimeKind;
        entry = time_array.at(Index - 1);
    }
    if (kind.isEmpty())
        return;
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    // The kind and text travel on the action, so the delete slot knows what to remove. exec blocks
    // until the menu is dismissed.
    remove->setData(QVariant::fromValue(qMakePair(kind, entry)));
    connect(remove, SIGNAL(triggered(bool)), this, SLOT(slot_delete_action_triggered()));
    menu.exec(mousePos);
}

void OnlineStatusView::slot_delete_action_triggered()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const auto [kind, entry] = action->data().value<QPair<QString, QString>>();
    // removeAll drops every copy of the entry from the remembered list.
    if (kind == kStatusKind)
        self_define_name_array.removeAll(entry);
    else if (kind == kTimeKind)
        self_define_time_array.removeAll(entry);
    saveCustomLists();
    status_array.clear();
    // Page 1 is rebuilt around the same status row with the shortened duration list.
    if (page_level == 1) {
        status_array = QStringList{selected_status};
        time_array.clear();
        setupDataSource_time();
        // The check mark stays on the duration that "完了" sends, whose row
        // may have moved up; a deleted duration is chosen no more.
        time_selectedRow = selected_time.isEmpty() ? -1 : int(time_array.indexOf(selected_time));
        // Example: a checked duration at index 6 moves to 5 after the remembered entry at 5 is
        // deleted. If the checked one was deleted, indexOf gives -1 and the choice is cleared.
        if (time_selectedRow < 0)
            selected_time.clear();
        setRootProperty("time_selectedRow", time_selectedRow);
        // OK stays only while a duration is still checked and any typed status is usable.
        setRootProperty("showOKButton", time_selectedRow >= 0 && (!is_name_customed || customNameUsable()));
    } else if (page_level == 0) {
        setupDataSource_status();
    }
    updateListModel();
}

void OnlineStatusView::setupStatus(QString name, QString time)
{
    // A typed status is the user's text: escaped, it stays on its line.
    MainWindow::log(QStringLiteral("[OnlineStatusView] setupStatus %1:%2").arg(Utility::logSafe(name), Utility::logSafe(time)),
                    1);
    if (m_settingData) {
        // Any name but kAvailable is stored with its duration turned into minutes; kAvailable
        // clears the status, so its empty duration is never parsed.
        if (name != kAvailable)
            m_settingData->setOnLineStatus(name, Utility::parseTimeStringToMinutes(time));
        else
            m_settingData->clearOnLineStatus();
    }
    // close() sends a close event, so closeEvent also saves the window size on this path.
    close();
}
