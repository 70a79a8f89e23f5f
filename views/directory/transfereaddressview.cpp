#include "views/directory/transfereaddressview.h"
#include "views/directory/emptyerrorview.h"

#include "app/mainwindow.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"
#include "views/call/popupwindow.h"
#include "views/directory/addresslistmodel.h"

#include <QDebug>
#include <QQmlContext>

TransfereAddressView::TransfereAddressView(PopupWindow* popup, SettingData* settings)
    : ScreenController(nullptr), m_popupWindow(popup)
{
    m_settingData = settings ? settings : MainWindow::settingStore();
    m_contacts = new AddressListModel(this);
    if (rootContext())
        rootContext()->setContextProperty("myContacts", m_contacts);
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
        m_contacts->clear();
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
    // The rows of the directory screen, with the plain name (the picker hands
    // it to SIP) and the numbers to call.
    QList<AddressListItem> rows;
    if (m_settingData) {
        rows.reserve(m_settingData->m_addressList.size());
        for (const AddressContact& c : std::as_const(m_settingData->m_addressList))
            rows.append({Utility::gojuonSection(c.family_name, c.family_name_kana), c.family_name + c.given_name,
                         c.family_name_kana, c.given_name_kana, c.sublabel, c.id, c.status, c.phone_numbers,
                         c.category == QLatin1String("staffs")});
    }
    sortInDirectoryOrder(rows);
    if (rows.isEmpty())
        setRootProperty("err_string", EmptyErrorView::loadErrorText());
    m_contacts->setRows(std::move(rows));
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
    linphone_address_set_display_name(address, name.toUtf8().constData());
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
