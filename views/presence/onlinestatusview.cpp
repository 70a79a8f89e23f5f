#include "views/presence/onlinestatusview.h"

#include "app/mainwindow.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "views/presence/onlinestatuslistmodel.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QIcon>
#include <QQmlContext>
#include <QQuickItem>
#include <QSettings>

#include <limits>

namespace {
const QString kAvailable = OnlineStatusView::defaultStatuses().constFirst();
const QString kCustom = QStringLiteral("カスタマ...");
const QString kStatusSection = QStringLiteral("ステータス");
const QString kTimeSection = QStringLiteral("時間");
const QString kDay = QStringLiteral("1日");
const int kRemembered = 5;

const QString kGreen = QStringLiteral("images/brinmo/mode_icon8_green_default.png");
const QString kRed = QStringLiteral("images/brinmo/mode_icon8_red_default.png");
const QString kGrey = QStringLiteral("images/brinmo/mode_icon8_grey_default.png");
const QString kCustomLight = QStringLiteral("images/status_light/mode/mode_icon24_customize_default.png");
const QString kCustomDark = QStringLiteral("images/status_dark/mode/mode_icon24_customize_default_dark.png");
const QString kTimeLight = QStringLiteral("images/status_light/mode/mode_icon24_time_default.png");
const QString kTimeDark = QStringLiteral("images/status_dark/mode/mode_icon24_time_default_dark.png");

QStringList readList(const QMap<QString, QString>& accounts, const QString& prefix)
{
    bool ok = false;
    const int n = accounts.value(prefix + "_count").toInt(&ok);
    QStringList list;
    for (int i = 0; ok && i < n; ++i)
        list << accounts.value(prefix + "_" + QString::number(i));
    return list;
}

void writeList(QMap<QString, QString>& accounts, const QString& prefix, const QStringList& list)
{
    accounts[prefix + "_count"] = QString::number(list.size());
    for (int i = 0; i < list.size(); ++i)
        accounts[prefix + "_" + QString::number(i)] = list.at(i);
}

void remember(QStringList& list, const QString& entry)
{
    list.append(entry);
    if (list.size() > kRemembered)
        list.removeFirst();
}
} // namespace

const QStringList& OnlineStatusView::defaultStatuses()
{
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
        self_define_name_array = readList(accounts, "self_define_name_array");
        self_define_time_array = readList(accounts, "self_define_time_array");
    }
}

OnlineStatusView::~OnlineStatusView()
{
    if (!m_settingData)
        return;
    QMap<QString, QString> accounts = m_settingData->get_accounts();
    writeList(accounts, "self_define_name_array", self_define_name_array);
    writeList(accounts, "self_define_time_array", self_define_time_array);
    m_settingData->save_accounts(accounts);
}

void OnlineStatusView::resetPosition()
{
    const int w = m_windowSettings ? m_windowSettings->value("OnlineStatusView/W", 0).toInt() : 0;
    const int h = m_windowSettings ? m_windowSettings->value("OnlineStatusView/H", 0).toInt() : 0;
    if (w > 0 && h > 0)
        resize(w, h);
    else
        resize(270, 480);
    const QPoint at = QCursor::pos();
    move(at.x() - width() / 2, at.y() - height() / 2);
}

void OnlineStatusView::closeEvent(QCloseEvent* event)
{
    if (m_windowSettings) {
        m_windowSettings->setValue("OnlineStatusView/W", width());
        m_windowSettings->setValue("OnlineStatusView/H", height());
        m_windowSettings->sync();
    }
    ScreenController::closeEvent(event);
}

void OnlineStatusView::viewWillAppear()
{
    if (m_settingData) {
        const QMap<QString, QString> accounts = m_settingData->get_accounts();
        current_status_name = accounts.value("ai_status_name");
        current_status_end_time = accounts.value("ai_status_end_time");
    }
    page_level = 0;
    m_model->clear();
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
    status_array << default_status_array << self_define_name_array << kCustom;
}

void OnlineStatusView::setupDataSource_time()
{
    time_array << default_time_array << self_define_time_array << kCustom;
}

void OnlineStatusView::updateListModel()
{
    m_model->clear();
    if (QQuickItem* root = rootObject()) {
        if (QObject* list = root->findChild<QObject*>("listView"))
            list->setProperty("contentY", 0);
    }
    for (const QString& s : std::as_const(status_array)) {
        OnlinStatusModelInfo row;
        row.name = s;
        row.section = kStatusSection;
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
        if (page_level == 0 && current_status_name != kAvailable && current_status_name == s &&
            !current_status_end_time.isEmpty()) {
            const QDateTime end =
                QDateTime::fromString(current_status_end_time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            row.status = end.toString(QStringLiteral("MM-dd hh:mm")) + QStringLiteral("に終了します");
        }
        m_model->appendData(row);
    }
    if (page_level == 0)
        return;
    for (int j = 0; j < time_array.size(); ++j) {
        OnlinStatusModelInfo row;
        row.name = time_array.at(j);
        row.section = kTimeSection;
        row.isBigImage = true;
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
        if (Index <= 0 || Index - 1 >= time_array.size())
            return;
        selected_time = time_array.at(Index - 1);
        if (selected_time != kCustom) {
            time_selectedRow = Index - 1;
            updateListModel();
            ok = is_name_customed ? !custom_name.isEmpty() : true;
        } else {
            is_time_customed = true;
            time_array = QStringList{kCustom};
            page_level = 2;
            updateListModel();
        }
    }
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
    if (page_level != 0 || Index < 0 || Index >= status_array.size())
        return;
    selected_status = status_array.at(Index);
    status_array = QStringList{selected_status};
    page_level = 1;
    updateListModel();
    setRootProperty("showOKButton", false);
    setRootProperty("showPrevButton", true);
}

// A typed duration counts once it gives a whole number of minutes the
// service can take: "0" or a figure too large for it does not.
bool OnlineStatusView::customTimeUsable() const
{
    if (custom_time.isEmpty())
        return false;
    const qint64 minutes = Utility::parseTimeStringToMinutes(custom_time + custom_time_unit).toLongLong();
    return minutes > 0 && minutes <= std::numeric_limits<int>::max();
}

void OnlineStatusView::slot_update_custom_name(QString name)
{
    custom_name = name;
    const bool timeReady = is_time_customed ? customTimeUsable() : time_selectedRow != -1;
    setRootProperty("showOKButton", !name.isEmpty() && timeReady);
}

void OnlineStatusView::slot_update_custom_time(QString time, QString time_unit)
{
    qDebug() << "<OnlineStatusView> slot_update_custom_time time:" << time << " time_unit:" << time_unit;
    custom_time_unit = time_unit;
    custom_time = time;
    const bool nameReady = is_name_customed ? !custom_name.isEmpty() : true;
    setRootProperty("showOKButton", customTimeUsable() && nameReady);
}

bool OnlineStatusView::checkIfAlreadyhaveName(const QString& name) const
{
    return default_status_array.contains(name) || self_define_name_array.contains(name);
}

bool OnlineStatusView::checkIfAlreadyhaveTime(const QString& time) const
{
    return default_time_array.contains(time) || self_define_time_array.contains(time);
}

void OnlineStatusView::slot_ok_click()
{
    QString name = selected_status;
    if (is_name_customed) {
        name = custom_name;
        if (name.isEmpty())
            return;
        if (!checkIfAlreadyhaveName(name))
            remember(self_define_name_array, name);
    }
    QString time = selected_time;
    if (is_time_customed) {
        if (!customTimeUsable())
            return;
        time = custom_time + custom_time_unit;
        if (!checkIfAlreadyhaveTime(time))
            remember(self_define_time_array, time);
    }
    if (time.isEmpty() || time == kCustom)
        return;
    setupStatus(name, time);
}

void OnlineStatusView::slot_prev_click()
{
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
    pushPageProperties();
}

void OnlineStatusView::setupStatus(QString name, QString time)
{
    MainWindow::log(QStringLiteral("[OnlineStatusView] setupStatus %1:%2").arg(name, time), 1);
    if (m_settingData) {
        if (name != kAvailable)
            m_settingData->setOnLineStatus(name, Utility::parseTimeStringToMinutes(time));
        else
            m_settingData->clearOnLineStatus();
    }
    close();
}
