#include "views/directory/addressview.h"
#include "views/directory/emptyerrorview.h"

#include "app/mainwindow.h"
#include "app/stringlistmodel.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "views/directory/addresslistmodel.h"

#include <QDebug>
#include <QQmlContext>
#include <QQuickItem>
#include <QSet>
#include <QStringBuilder>

#include <algorithm>

namespace {
const QString kAll = QStringLiteral("全て");
const QString kExternal = QStringLiteral("社外");
const QString kInternal = QStringLiteral("社内");
const QString kStaffs = QStringLiteral("staffs");
const QString kContacts = QStringLiteral("contacts");
const QString kNoContacts = QStringLiteral("電話帳の登録がありません。");

bool passesFilter(const QString& filter, const QString& sublabel, const QString& category)
{
    if (sublabel != filter && filter != kExternal && filter != kInternal && filter != kAll && !filter.isEmpty())
        return false;
    if (filter == kExternal && category != kContacts)
        return false;
    if (filter == kInternal && category != kStaffs)
        return false;
    return true;
}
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
    viewWillAppear(id, isStaff);
}

void AddressView::slot_reload_click()
{
    slot_reload_contacts(-1, true);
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
        takeDirectory(m_settingData->m_addressList);
        // A complete list, whoever fetched it, ends an error shown before.
        if (status == 2)
            setRootProperty("err_string", QString());
    } else {
        takeDirectory({});
        if (status == 3) {
            setRootProperty("err_string", EmptyErrorView::loadErrorText());
        } else {
            setRootProperty("err_title", kNoContacts);
            setRootProperty("err_string", QStringLiteral(" "));
        }
    }
    setupMainSegment();
    updateListModel();
    setRootProperty("comboBoxIdx", m_departs->rowCount() > 0 ? m_comboIndex : -1);
    setRootProperty("search_text", m_searchText);
}

// The section, names, readings and search texts of every entry, and their
// order, depend only on the directory: worked out once per fetch, so a
// keystroke only filters.
void AddressView::takeDirectory(const QList<AddressContact>& list)
{
    if (list.isSharedWith(m_directory) && m_entries.size() == list.size())
        return;
    m_directory = list;
    QList<Entry> entries;
    entries.reserve(list.size());
    for (const AddressContact& c : list) {
        Entry e;
        e.category = c.category;
        e.displayName = c.family_name + c.given_name;
        QString kana = c.family_name_kana;
        QString kana2 = c.given_name_kana;
        e.searchText = QStringList{c.family_name, kana, Utility::katakanaToHiragana(kana), c.given_name, kana2,
                                   Utility::katakanaToHiragana(kana2), c.sublabel}
                           .join(QChar::Null)
                           .toCaseFolded();
        e.row = {Utility::gojuonSection(c.family_name, c.family_name_kana),
                 e.displayName.toHtmlEscaped(),
                 c.family_name_kana,
                 c.given_name_kana,
                 c.sublabel,
                 c.id,
                 QString(),
                 QStringList(),
                 c.category == kStaffs};
        entries.append(std::move(e));
    }
    sortInDirectoryOrder(entries, [](const QCollator& collator, const Entry& e) {
        return DirectoryOrderKey(collator, e.row.sec, e.row.name_kana, e.row.name_kana2, e.displayName);
    });
    m_entries = std::move(entries);
}

void AddressView::setupMainSegment()
{
    m_departs->clear();
    if (m_directory.isEmpty())
        return;
    m_comboIndex = 0;
    // The rows' names as listed, trimmed: a department is offered once, and
    // never a second time under the name of a fixed row.
    QSet<QString> listed;
    for (const QString& fixed : {kAll, kExternal, kInternal}) {
        if (fixed == m_departFilter)
            m_comboIndex = m_departs->rowCount();
        m_departs->appendData(fixed, QString());
        listed.insert(fixed);
    }
    for (const AddressContact& c : std::as_const(m_directory)) {
        if (c.category != kStaffs || c.sublabel.isEmpty() || listed.contains(c.sublabel.trimmed()))
            continue;
        if (c.sublabel == m_departFilter)
            m_comboIndex = m_departs->rowCount();
        m_departs->appendData(QStringLiteral("  ") + c.sublabel, QString());
        listed.insert(c.sublabel.trimmed());
    }
}

// Names are shown as styled text: the service's text is escaped first, so a
// name can never bring markup of its own; the search is found literally.
// The name with the search as typed marked, where it occurs in it (found
// in any case it is listed, but only the text as typed is marked).
QString AddressView::highlighted(const Entry& e, const QString& fontTag) const
{
    const QString& name = e.displayName;
    const qsizetype at = name.indexOf(m_searchText);
    if (at < 0)
        return e.row.name;
    const qsizetype n = m_searchText.size();
    const QStringView v(name);
    if (e.row.name.size() == name.size()) // nothing in the name needs escaping
        return v.left(at) % fontTag % v.mid(at, n) % QLatin1String("</font>") % v.mid(at + n);
    return name.left(at).toHtmlEscaped() % fontTag % name.mid(at, n).toHtmlEscaped() % QLatin1String("</font>") %
           name.mid(at + n).toHtmlEscaped();
}

// Whether a case-folded query occurs in one of the entry's search texts.
bool AddressView::matches(const Entry& e, const QString& query)
{
    if (!query.contains(QChar::Null))
        return e.searchText.contains(query);
    const QStringList texts = e.searchText.split(QChar::Null);
    return std::any_of(texts.begin(), texts.end(), [&query](const QString& t) { return t.contains(query); });
}

void AddressView::updateListModel()
{
    const QString query = m_searchText.toCaseFolded();
    QList<AddressListItem> rows;
    rows.reserve(m_entries.size());
    m_shown.clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries.at(i);
        if (!passesFilter(m_departFilter, e.row.depart, e.category))
            continue;
        if (!query.isEmpty() && !matches(e, query))
            continue;
        rows.append(e.row);
        m_shown.append(i);
    }
    if (m_searchText.isEmpty()) {
        m_contacts->setRows(std::move(rows));
    } else {
        // Names are marked when the list shows them.
        const QString fontTag = MainWindow::IsInDarkTheme() ? QStringLiteral("<font color=\"#7452FF\">")
                                                            : QStringLiteral("<font color=\"#5A52CD\">");
        m_contacts->setRows(std::move(rows), [this, fontTag](int row) {
            const int entry = row < m_shown.size() ? m_shown.at(row) : -1;
            return entry >= 0 && entry < m_entries.size() ? highlighted(m_entries.at(entry), fontTag) : QString();
        });
    }

    const int idx = m_contacts->indexOf(m_selectedId, m_selectedIsStaff);
    if (idx == -1) {
        setRootProperty("curID", -1);
        setRootProperty("curIsStaff", true);
        if (MainWindow::g_pMainWindow)
            MainWindow::g_pMainWindow->change_2ndwindow_toEmpty_for_address();
        return;
    }
    setRootProperty("curID", m_selectedId);
    setRootProperty("curIsStaff", m_selectedIsStaff);
    if (QQuickItem* root = rootObject()) {
        if (QObject* list = root->findChild<QObject*>("listView"))
            QMetaObject::invokeMethod(list, "scrollToIndex", Q_ARG(QVariant, QVariant(idx)));
    }
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->change_2ndwindow_toAddressDetail(m_selectedId, m_selectedIsStaff);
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
