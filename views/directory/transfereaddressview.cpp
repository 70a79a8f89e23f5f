#include "views/directory/transfereaddressview.h"
#include "views/directory/emptyerrorview.h"

#include "app/mainwindow.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"
#include "views/call/popupwindow.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

namespace {
}

TransfereAddressView::TransfereAddressView(PopupWindow* popup) : ScreenController(nullptr), m_popupWindow(popup)
{
    m_settingData = MainWindow::settingStore();
    loadScreen("transferaddressview.qml", "mTransferAddressView");
    if (m_settingData)
        connect(m_settingData, &SettingData::signal_get_address_result, this,
                &TransfereAddressView::slot_get_address_result);
}

void TransfereAddressView::viewWillAppear()
{
    ScreenController::viewWillAppear();
    if (m_settingData && m_settingData->fetchAddressContact_status == 0) {
        setRootProperty("err_string", QString());
        setRootProperty("contacts", QVariantList());
        setRootProperty("showprogressBar", true);
        m_settingData->getAddressContactList(1);
        return;
    }
    slot_get_address_result();
}

void TransfereAddressView::slot_get_address_result()
{
    const int status = m_settingData ? m_settingData->fetchAddressContact_status : 3;
    if (status != 0 && status != 2 && status != 3)
        return;
    setRootProperty("showprogressBar", false);
    QVariantList rows;
    if (m_settingData) {
        for (const AddressContact& c : m_settingData->m_addressList) {
            QVariantMap row;
            row["Id"] = c.id;
            row["name"] = c.family_name + c.given_name;
            row["depart"] = c.sublabel;
            row["phonenumber"] = c.phone_numbers.isEmpty() ? QString() : c.phone_numbers.first();
            rows << row;
        }
    }
    if (rows.isEmpty())
        setRootProperty("err_string", EmptyErrorView::loadErrorText());
    setRootProperty("contacts", rows);
}

void TransfereAddressView::slot_reload_click()
{
    if (m_settingData)
        m_settingData->fetchAddressContact_status = 0;
    viewWillAppear();
}

void TransfereAddressView::slot_return_click()
{
    MainWindow::log("[TransfereAddressView] onReturnClick", 1);
    SipPhone* phone = SipPhone::existingInstance();
    // Resume the call only when the transfer button held it.
    if (phone && phone->iscurrentCallPaused() == 1 && phone->transferMode) {
        phone->transferMode = false;
        phone->set_pause_task();
    }
    if (m_popupWindow)
        m_popupWindow->returnToOnCallView();
}

_LinphoneAddress* TransfereAddressView::targetAddress(const QString& name, const QString& number,
                                                     const QString& organization)
{
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return nullptr;
    if (m_popupWindow)
        m_popupWindow->stop_repeat_audio();
    LinphoneAddress* address = phone->normalizeSipOrPhoneAddress(number);
    if (!address)
        return nullptr;
    // A name found by a search carries the list's highlight; SIP gets the name.
    static const QRegularExpression highlight(QStringLiteral("<font color=\"#[0-9A-Fa-f]{6}\">|</font>"));
    QString plain = name;
    plain.remove(highlight);
    linphone_address_set_display_name(address, plain.toUtf8().constData());
    if (!organization.isEmpty())
        linphone_address_set_header(address, "organization", organization.toUtf8().constData());
    return address;
}

void TransfereAddressView::slot_attend_transfer_invite(int curID, QString curName, QString curPhoneNumber,
                                                       QString curOrganization)
{
    qDebug() << "<TransfereAddressView> slot_attend_transfer_invite :" << curID << " name : " << curName
             << " phonenumber:" << curPhoneNumber << " Organization:" << curOrganization;
    LinphoneAddress* address = targetAddress(curName, curPhoneNumber, curOrganization);
    if (!address)
        return;
    // Placed at once; the call window turns to the transfer page when it goes out.
    SipPhone::existingInstance()->set_attend_transfer_invite_task(address);
    linphone_address_unref(address);
}

void TransfereAddressView::slot_transfer(int curID, QString curName, QString curPhoneNumber, QString curOrganization)
{
    qDebug() << "<TransfereAddressView> slot_transfer :" << curID << " name : " << curName
             << " phonenumber:" << curPhoneNumber << " Organization:" << curOrganization;
    LinphoneAddress* address = targetAddress(curName, curPhoneNumber, curOrganization);
    if (!address)
        return;
    // The engine keeps its own reference and reports how the transfer went.
    SipPhone::existingInstance()->set_blind_transfer_invite_task(address);
    linphone_address_unref(address);
}
