#include "views/directory/addressview.h"
#include "views/directory/emptyerrorview.h"

#include "app/mainwindow.h"
#include "app/stringlistmodel.h"
#include "settings/settingdata.h"
#include "views/directory/addresslistmodel.h"

#include <QDebug>
#include <QQmlContext>
#include <QQuickItem>

namespace {
const QString kAll = QStringLiteral("全て");
const QString kNoContacts = QStringLiteral("電話帳の登録がありません。");
} // namespace

AddressView::AddressView(QQuickWidget* parent, SettingData* settings) : ScreenController(parent)
{
    m_settingData = settings ? settings : MainWindow::settingStore();
    m_contacts = new AddressListModel(this);
    m_departs = new StringListModel(this);
    if (rootContext()) {
        rootContext()->setContextProperty("myContacts", m_contacts);
        rootContext()->setContextProperty("myDeparts", m_departs);
    }
    setMinimumSize(270, 480);
    resize(270, 480);
    loadScreen("addressview.qml");
    if (m_settingData)
        connect(m_settingData, SIGNAL(signal_get_address_result()), this, SLOT(slot_get_address_result()));
    if (MainWindow::g_pMainWindow)
        connect(MainWindow::g_pMainWindow, SIGNAL(signal_reload_contacts(int,bool)), this,
                SLOT(slot_reload_contacts(int,bool)));
}

void AddressView::viewWillAppear(int id, bool isStaff)
{
    if (!m_settingData)
        return;
    if (m_settingData->fetchAddressContact_status != 0) {
        slot_get_address_result();
        return;
    }
    setRootProperty("err_string", QString());
    m_contacts->clear();
    m_departFilter.clear();
    m_searchText.clear();
    m_comboIndex = -1;
    m_selectedId = id;
    m_selectedIsStaff = isStaff;
    setRootProperty("showprogressBar", true);
    setRootProperty("comboBoxIdx", -1);
    setRootProperty("search_text", QString());
    setRootProperty("darkMode", MainWindow::IsInDarkTheme());
    qDebug() << "<AddressView> showprogressBar";
    m_settingData->getAddressContactList(1);
}

void AddressView::clearTable()
{
    m_contacts->clear();
}

void AddressView::slot_reload_contacts(int id, bool isStaff)
{
    qDebug() << "<AddressView> reload contacts id:" << id << "isStaff:" << (isStaff ? "true" : "false");
    if (!m_settingData)
        return;
    m_settingData->fetchAddressContact_status = 0;
    // A reload that names no entry (a link, a page of the service) asks for
    // fresh rows only: the entry chosen stays chosen, and its page with it.
    // One that names an entry (a page of the service, after a change saved
    // there) asks for that entry's page too, afresh.
    if (id == -1) {
        viewWillAppear(m_selectedId, m_selectedIsStaff);
    } else {
        m_namedByReload = std::make_pair(id, isStaff);
        viewWillAppear(id, isStaff);
    }
}

void AddressView::slot_reload_click()
{
    if (!m_settingData)
        return;
    m_settingData->fetchAddressContact_status = 0;
    viewWillAppear(-1, true);
}

void AddressView::slot_get_address_result()
{
    if (!m_settingData)
        return;
    const int status = m_settingData->fetchAddressContact_status;
    if (status == 1 || status > 3)
        return;
    qDebug() << "<AddressView> fetchAddressContact_status :" << status;
    setRootProperty("showprogressBar", false);
    setRootProperty("err_title", QString());
    setRootProperty("darkMode", MainWindow::IsInDarkTheme());
    if (!m_settingData->m_addressList.isEmpty()) {
        m_entries.take(m_settingData->m_addressList);
        // A complete list, whoever fetched it, ends an error shown before.
        if (status == 2)
            setRootProperty("err_string", QString());
    } else {
        m_entries.take({});
        if (status == 3) {
            setRootProperty("err_string", EmptyErrorView::loadErrorText());
        } else {
            setRootProperty("err_title", kNoContacts);
            setRootProperty("err_string", QStringLiteral(" "));
        }
    }
    setupMainSegment();
    // Whichever fetch comes back first answers the reload; by then the user
    // may have chosen something else.
    const auto named = std::exchange(m_namedByReload, std::nullopt);
    updateListModel(named && *named == std::make_pair(m_selectedId, m_selectedIsStaff));
    setRootProperty("comboBoxIdx", m_departs->rowCount() > 0 ? m_comboIndex : -1);
    setRootProperty("search_text", m_searchText);
}

void AddressView::setupMainSegment()
{
    m_comboIndex = m_entries.fillDepartments(m_departs, kAll, m_departFilter);
}

void AddressView::updateListModel(bool namedByReload)
{
    m_entries.fillRows(m_contacts, m_departFilter, kAll, m_searchText, MainWindow::IsInDarkTheme());

    const int idx = m_contacts->indexOf(m_selectedId, m_selectedIsStaff);
    if (idx == -1) {
        setRootProperty("curID", -1);
        setRootProperty("curIsStaff", true);
    } else {
        setRootProperty("curID", m_selectedId);
        setRootProperty("curIsStaff", m_selectedIsStaff);
        if (QQuickItem* root = rootObject()) {
            if (QObject* list = root->findChild<QObject*>("listView"))
                QMetaObject::invokeMethod(list, "scrollToIndex", Q_ARG(QVariant, QVariant(idx)));
        }
    }
    // Rebuilt by a fetch that may have come from elsewhere (the transfer
    // picker, a link): the main frame decides what the right pane shows.
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->listRefreshShows(this, m_selectedId, m_selectedIsStaff, idx != -1, namedByReload);
}

void AddressView::slot_update_searchtext(QString searchStr)
{
    // The field echoes the text the screen itself set: nothing changed.
    if (searchStr == m_searchText)
        return;
    m_selectedId = -1;
    m_searchText = searchStr;
    setRootProperty("search_text", searchStr);
    updateListModel();
}

void AddressView::slot_combox_changedValue(int Index)
{
    const QString name = m_departs->data(Index);
    qDebug() << "<AddressView> combox_changedValue :" << Index << "name:" << name;
    m_selectedId = -1;
    m_departFilter = name.trimmed();
    updateListModel();
}

void AddressView::slot_didselect_row_at(int Index, QString name, bool isStaff)
{
    qDebug() << "<AddressView> didselect_row_at Id:" << Index << "name:" << name << (isStaff ? "社内" : "社外");
    m_selectedId = Index;
    m_selectedIsStaff = isStaff;
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->change_2ndwindow_toAddressDetail(Index, isStaff);
}
