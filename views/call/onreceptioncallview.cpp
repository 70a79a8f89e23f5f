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
    m_appearPending = false;
    m_callKey = party.key;
    if (!party.key.isEmpty()) {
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

void OnReceptionCallView::willAppear()
{
    m_appearPending = true;
}

QString OnReceptionCallView::shownCallKey() const
{
    if (!m_callKey.isEmpty() || !m_appearPending)
        return m_callKey;
    // Opened for a call but not set up yet (the first 50 ms): the call it
    // is about to show.
    SipPhone* phone = SipPhone::existingInstance();
    return phone ? phone->current_call_key() : QString();
}

void OnReceptionCallView::hangUp(int reason)
{
    // Aimed at the visitor's call only: once it is over (the window closes
    // on its release) a call that came meanwhile is not declined.
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->set_hangup_call_task(shownCallKey(), reason);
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
        m_appearPending = false;
        if (MainWindow* main = MainWindow::g_pMainWindow)
            main->hidePopupWindow();
        // A visitor's call that was never answered must not leave the window
        // on top for the next time it opens; a hidden window stays hidden.
        // (The page sits in the call window's stack: that is its window.)
        QWidget* popup = window();
        if (popup && popup != this && !popup->isVisible())
            popup->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    }
}
