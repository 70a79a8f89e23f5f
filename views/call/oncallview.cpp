#include "views/call/oncallview.h"

#include "app/mainwindow.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"
#include "views/call/popupwindow.h"

#include <QDebug>

namespace {
const QString kReleased = QStringLiteral("current_call_released");
}

OnCallView::OnCallView(PopupWindow* popup) : ScreenController(nullptr), m_popupWindow(popup)
{
    loadScreen("oncallview.qml");
    if (SipPhone* phone = SipPhone::existingInstance())
        connect(phone, &SipPhone::signal_LinphoneCallUpdate, this, &OnCallView::slot_LinphoneCallUpdate);
    if (popup)
        connect(popup, &PopupWindow::signal_callStateUpdate, this, &OnCallView::slot_callStateUpdate);
}

void OnCallView::viewWillAppear()
{
    ScreenController::viewWillAppear();
    m_callInfoReady = false;
    setupCallInfo();
}

void OnCallView::viewWillDisappear()
{
    for (const char* name : {"mainLabel", "sub1Label", "sub2Label", "callStatus"})
        setRootProperty(name, QString());
    for (const char* name : {"pauseSelected", "onReceive", "enableButton"})
        setRootProperty(name, false);
    m_callInfoReady = false;
    m_callKey.clear();
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->set_hangup_task(3);
}

void OnCallView::setupCallInfo()
{
    SipPhone* phone = SipPhone::existingInstance();
    if (m_callInfoReady || !phone)
        return;
    const CallParty party = phone->current_call_party();
    if (party.key.isEmpty())
        return;
    qDebug() << "[OnCallView] setupCallInfo";
    QString number = party.number;
    QString displayName = party.displayName;
    QString organization = party.organization;
    if (!party.caller.name.isEmpty())
        displayName = party.caller.name;
    if (!party.caller.organization.isEmpty())
        organization = party.caller.organization;
    if (!party.caller.number.isEmpty())
        number = party.caller.number;
    phone->set_call_display_info(party.key, number, party.uniqueId);

    QString main, sub1, sub2;
    if (!number.isEmpty() && number.contains(QLatin1String("internal"))) {
        main = displayName;
        sub1 = organization;
    } else if (!number.isEmpty() && organization.isEmpty() && displayName.isEmpty()) {
        main = number;
    } else if (!organization.isEmpty()) {
        main = displayName;
        sub1 = organization;
        sub2 = number;
    } else {
        main = displayName;
        sub1 = number;
    }
    setRootProperty("mainLabel", main);
    setRootProperty("sub1Label", sub1);
    setRootProperty("sub2Label", sub2);
    m_callKey = party.key;
    m_callInfoReady = true;
    callUpdate(party.key, party.state, QString(), party.key);
}

void OnCallView::slot_LinphoneCallUpdate(QMap<QString, QString> params)
{
    const QString call = params.value("call");
    const int state = params.value("state").toInt();
    const QString phonestatus = params.value("phonestatus");
    SipPhone* phone = SipPhone::existingInstance();
    const QString currentKey = phone ? phone->current_call_key() : QString();
    if (!call.isEmpty() && call == currentKey && !phonestatus.isEmpty())
        setCallStatusText(phonestatus);
    callUpdate(call, state, params.value("special_message"), currentKey);
}

void OnCallView::callUpdate(const QString& call, int state, const QString& special, const QString& currentKey)
{
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return;
    // Updates of a second call leave the page alone, except the release of
    // the last call.
    if ((call.isEmpty() || call != currentKey) && special != kReleased)
        return;
    const QString* texts = phone->phoneStatusTexts;
    switch (state) {
    case LinphoneCallIncomingReceived:
        setRootProperty("enableButton", false);
        setCallStatusText(texts[SipPhone::StatusIncoming]);
        break;
    case LinphoneCallOutgoingInit:
    case LinphoneCallOutgoingProgress:
    case LinphoneCallOutgoingRinging:
    case LinphoneCallOutgoingEarlyMedia:
        setRootProperty("enableButton", false);
        setCallStatusText(texts[SipPhone::StatusCalling]);
        break;
    case LinphoneCallStreamsRunning:
        setRootProperty("enableButton", true);
        setCallStatusText(texts[SipPhone::StatusTalking]);
        break;
    case LinphoneCallError:
    case LinphoneCallEnd:
    case LinphoneCallReleased:
        if (special == kReleased) {
            if (MainWindow* main = MainWindow::g_pMainWindow)
                main->hidePopupWindow();
            m_callInfoReady = false;
        }
        break;
    default:
        break;
    }
    showHoldState();
    if (!m_callInfoReady)
        setupCallInfo();
}

void OnCallView::slot_callStateUpdate(QString message)
{
    if (message == QLatin1String("refresh"))
        showHoldState();
}

void OnCallView::showHoldState()
{
    SipPhone* phone = SipPhone::existingInstance();
    setRootProperty("pauseSelected", phone && phone->iscurrentCallPaused() == 1);
}

void OnCallView::setCallStatusText(const QString& text)
{
    SipPhone* phone = SipPhone::existingInstance();
    if (phone) {
        if (text == phone->phoneStatusTexts[SipPhone::StatusIncoming])
            setRootProperty("onReceive", true);
        else if (text == phone->phoneStatusTexts[SipPhone::StatusCalling] ||
                 text == phone->phoneStatusTexts[SipPhone::StatusTalking])
            setRootProperty("onReceive", false);
    }
    setRootProperty("callStatus", text);
}

void OnCallView::slot_answerbutton_click()
{
    if (MainWindow* main = MainWindow::g_pMainWindow)
        main->setPopupWindowStayTop(false);
    SipPhone* phone = SipPhone::existingInstance();
    if (phone && phone->is_incoming_ringing())
        phone->set_answer_task();
}

void OnCallView::slot_hangupbutton_click()
{
    if (MainWindow* main = MainWindow::g_pMainWindow)
        main->setPopupWindowStayTop(false);
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->set_hangup_task(3);
}

void OnCallView::slot_pausebutton_click()
{
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->set_pause_task();
}

void OnCallView::slot_padbutton_click()
{
    if (m_popupWindow)
        m_popupWindow->changeToOnCallDialerView();
}

void OnCallView::slot_transferbutton_click()
{
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone || !m_popupWindow)
        return;
    // A talking call is held while the user picks the target.
    if (phone->iscurrentCallPaused() == 0) {
        phone->set_pause_task();
        phone->transferMode = true;
    }
    m_popupWindow->changeToTransferAddressView();
}
