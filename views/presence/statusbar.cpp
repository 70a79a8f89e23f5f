#include "views/presence/statusbar.h"

#include "app/mainwindow.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"
#include "views/presence/onlinestatusview.h"

#include <QDebug>
#include <QTimer>

namespace {
const QString kAvailable = OnlineStatusView::defaultStatuses().constFirst();
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString registrationText(int state)
{
    switch (state) {
    case 0:
    case 3:
        return QStringLiteral("接続されていません");
    case 1:
        return QStringLiteral("接続中");
    case 2:
        return QStringLiteral("接続済み");
    case 4:
        return QStringLiteral("接続に失敗しました");
    default:
        return QString();
    }
}

// 0 available, 1 one of the busy presets, 2 a status the user typed.
int presenceClass(const QString& name)
{
    if (name == kAvailable)
        return 0;
    return OnlineStatusView::defaultStatuses().contains(name) ? 1 : 2;
}
} // namespace

StatusBar::StatusBar(QQuickWidget* parent, SettingData* settings) : ScreenController(parent)
{
    m_settingData = settings ? settings : MainWindow::settingStore();
    setFixedHeight(40);
    loadScreen("statusbar.qml");
    if (SipPhone* phone = SipPhone::instance()) {
        connect(phone, SIGNAL(signal_registration_state(int,QString)), this,
                SLOT(slot_registration_state(int,QString)));
        // A state the engine reported before this bar existed (a failure at
        // start-up or at the first sign-in) is shown all the same. Read after
        // connecting: a report in between arrives as well, no report is lost.
        if (const int state = phone->get_registration_state(); state != 0)
            slot_registration_state(state, m_settingData ? m_settingData->get_accounts().value("ai_account_name")
                                                         : QString());
    }
    if (m_settingData)
        connect(m_settingData, SIGNAL(signal_onlinestatus_update()), this, SLOT(slot_onlinestatus_update()));
    QTimer::singleShot(200, this, [this] { refreshRegistration(); });
}

StatusBar::~StatusBar()
{
    stopExpiryTimer();
    delete m_onlineStatusView;
    m_onlineStatusView = nullptr;
}

void StatusBar::refreshRegistration()
{
    SipPhone* phone = SipPhone::instance();
    if (phone && phone->get_default_account())
        phone->refresh_registers();
}

void StatusBar::slot_refresh_rigister_click()
{
    refreshRegistration();
}

void StatusBar::slot_registration_state(int state, QString userId)
{
    MainWindow::log(QStringLiteral("[StatusBar] slot_registration_state %1").arg(state), 1);
    QString text = registrationText(state);
    if (!userId.isEmpty())
        text = userId + text;
    setRootProperty("registerString", text);
    setRootProperty("registerMode", state);
}

void StatusBar::stopExpiryTimer()
{
    // It may be the timer whose signal runs now: it goes once that is over.
    if (m_expiryTimer) {
        m_expiryTimer->stop();
        m_expiryTimer->deleteLater();
        m_expiryTimer = nullptr;
    }
    m_endTime = QDateTime();
}

void StatusBar::slot_onlinestatus_update()
{
    if (!m_settingData)
        return;
    const QMap<QString, QString> accounts = m_settingData->get_accounts();
    const QString name = accounts.value("ai_status_name");
    if (name != kAvailable) {
        const QString end = accounts.value("ai_status_end_time");
        const QDateTime endTime = QDateTime::fromString(end, kTimeFormat);
        if (!endTime.isValid()) {
            // No end, or one not in the server's form: nothing says the status
            // is over, so it is kept as the server holds it rather than
            // cleared on a guess. The presence is read only when the main
            // frame is shown, so such a status stays until the next start or
            // sign-in (or until the user picks another).
            MainWindow::log("[StatusBar] status kept, its end time is unreadable: \"" + Utility::logSafe(end) + "\"",
                            2);
            stopExpiryTimer();
        } else {
            m_endTime = endTime;
            if (!m_expiryTimer) {
                m_expiryTimer = new QTimer(this);
                m_expiryTimer->setObjectName("expiryTimer");
                m_expiryTimer->setInterval(60000);
                connect(m_expiryTimer, SIGNAL(timeout()), this, SLOT(slot_ontimer_fired()));
                m_expiryTimer->start();
            }
        }
    } else {
        stopExpiryTimer();
    }
    setRootProperty("statusString", name);
    setRootProperty("statusMode", presenceClass(name));
}

void StatusBar::slot_ontimer_fired()
{
    if (!m_endTime.isValid() || QDateTime::currentDateTime() <= m_endTime)
        return;
    // The timer runs on until the server's answer brings "着信可": a clear
    // that failed (network, server) is sent again at the next tick, so an
    // ended status does not stay on the server for good.
    MainWindow::log("[StatusBar] status ended at " + m_endTime.toString(kTimeFormat) + ", clearing it", 1);
    if (m_settingData)
        m_settingData->clearOnLineStatus();
}

void StatusBar::slot_onlinestatus_click()
{
    if (!m_onlineStatusView) {
        m_onlineStatusView = new OnlineStatusView(nullptr, m_settingData);
    } else if (m_onlineStatusView->isVisible()) {
        Utility::bringToFront(m_onlineStatusView);
    } else {
        m_onlineStatusView->resetPosition();
    }
    m_onlineStatusView->viewWillAppear();
    m_onlineStatusView->show();
}

void StatusBar::hideOnlineStatusView()
{
    qDebug() << "hideOnlineStatusView";
    if (m_onlineStatusView)
        m_onlineStatusView->hide();
}

void StatusBar::forgetPresence()
{
    stopExpiryTimer();
    setRootProperty("statusString", kAvailable);
    setRootProperty("statusMode", presenceClass(kAvailable));
}
