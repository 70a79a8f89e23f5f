#include "views/call/onreceptioncallview.h"

#include "app/mainwindow.h"
#include "sip/sipphone.h"
#include "views/call/partylines.h"

#include <QDebug>

OnReceptionCallView::OnReceptionCallView(PopupWindow* popup) : ScreenController(nullptr), m_popupWindow(popup)
{
    loadScreen("onreceptioncallview.qml");
    if (SipPhone* phone = SipPhone::existingInstance())
        connect(phone, &SipPhone::signal_LinphoneCallUpdate, this, &OnReceptionCallView::slot_LinphoneCallUpdate);
}

void OnReceptionCallView::viewWillAppear()
{
    qDebug() << "[OnReceptionCallView] viewWillAppear";
    ScreenController::viewWillAppear();
    SipPhone* phone = SipPhone::existingInstance();
    const CallParty party = phone ? phone->current_call_party() : CallParty();
    if (!party.key.isEmpty()) {
        m_callKey = party.key;
        // The caller record, where it says something, wins over the address.
        const CallParty shown = withCallerRecord(party);
        const QString& name = shown.displayName;
        const QString& company = shown.organization;
        const QString& purpose = party.caller.requests;
        if (rootObject()) {
            qDebug() << "[OnReceptionCallView] viewWillAppear setProperty : " + name + " : " + company + " : " +
                            purpose;
            setRootProperty("p_name", name);
            setRootProperty("p_company", company);
            setRootProperty("p_event", purpose);
        }
    }
    qDebug() << "[OnReceptionCallView] viewWillAppear end";
}

void OnReceptionCallView::viewWillDisappear()
{
    hangUp(18);
}

void OnReceptionCallView::hangUp(int reason)
{
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return;
    // Aimed at the visitor's call: a later call is never declined by it.
    const QString key = m_callKey.isEmpty() ? phone->current_call_key() : m_callKey;
    phone->set_hangup_call_task(key, reason);
}

void OnReceptionCallView::slot_answerbutton_click()
{
    SipPhone* phone = SipPhone::existingInstance();
    if (phone && phone->is_incoming_ringing())
        phone->set_answer_task();
    if (MainWindow* main = MainWindow::g_pMainWindow) {
        main->setPopupWindowStayTop(false);
        main->change_to_onCallView(true);
    }
}

void OnReceptionCallView::slot_busybutton_click()
{
    qDebug() << "slot_busybutton_click";
    hangUp(17);
    if (MainWindow* main = MainWindow::g_pMainWindow)
        main->setPopupWindowStayTop(false);
    qDebug() << "slot_busybutton_click end";
}

void OnReceptionCallView::slot_hangupbutton_click()
{
    qDebug() << "slot_hangupbutton_click";
    hangUp(18);
    if (MainWindow* main = MainWindow::g_pMainWindow)
        main->setPopupWindowStayTop(false);
    qDebug() << "slot_hangupbutton_click end";
}

void OnReceptionCallView::slot_LinphoneCallUpdate(QMap<QString, QString> params)
{
    MainWindow::log("[OnReceptionCallView] slot_LinphoneCallUpdate", 1);
    const int state = params.value("state").toInt();
    qDebug() << "[OnReceptionCallView] slot_LinphoneCallUpdate state :" << state
             << " message:" << params.value("message");
    callUpdate(params.value("call"), state, params.value("special_message"));
    qDebug() << "[OnReceptionCallView] callUpdateEvent end";
}

void OnReceptionCallView::callUpdate(const QString& call, int state, const QString& special)
{
    Q_UNUSED(call);
    MainWindow::log(
        QStringLiteral("[OnReceptionCallView] callUpdate state %1 special_message %2").arg(state).arg(special), 1);
    const bool ended = state == LinphoneCallError || state == LinphoneCallEnd || state == LinphoneCallReleased;
    if (ended && special == QLatin1String("current_call_released")) {
        m_callKey.clear();
        if (MainWindow* main = MainWindow::g_pMainWindow)
            main->hidePopupWindow();
    }
}
