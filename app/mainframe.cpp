/*
 * Builds the signed-in screen, with the navigation bar beside a column that puts the status strip
 * over a two-pane splitter, and then moves pages in and out of that splitter. switchPage puts a
 * tab's list page on the left and the placeholder on the right. Before it swaps, it saves the
 * outgoing list's splitter sizes, then restores the incoming list's sizes. The change_2ndwindow_
 * methods replace only the right pane, through showInRightPane. Each page is made on first use and
 * kept in its member pointer, so a page taken out of the splitter is unparented, not deleted. Each
 * page change ends by sending the current appearance again.
 */
#include "app/mainframe.h"

#include "app/controlview.h"
#include "app/mainwindow.h"
#include "settings/settingdata.h"
#include "views/directory/addressdetailview.h"
#include "views/directory/addressview.h"
#include "views/directory/historydetailview.h"
#include "views/directory/historyview.h"
#include "views/presence/aboutview.h"
#include "views/presence/audiosettingview.h"
#include "views/presence/settingview.h"
#include "views/presence/statusbar.h"
#include "views/signin/termsview.h"

#include <QDataStream>
#include <QHBoxLayout>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// Indexed by MainPage, so the order must stay directory, history, settings; each name prefixes
// that list's splitter-state key.
const char* const kListNames[] = {"addressView", "historyView", "settingView"};
const int kDefaultPane = 270;
// The splitter's width in the smallest main frame: 672 less the 130 of the
// navigation bar and the 1 of the handle.
const int kSmallestSplitter = 541;

// One style for the 1px handle, used at construction and again on each appearance change.
QString handleStyle(bool dark)
{
    return QStringLiteral("QSplitter::handle {   background: %1;   width: 1px;}").arg(dark ? "#3B4253" : "#e1e1e1");
}
} // namespace

// Without the global window, m_defaultIni stays null, so splitter sizes are neither saved nor
// restored.
MainFrame::MainFrame(QQuickWidget* parent) : ScreenController(parent)
{
    if (MainWindow* window = MainWindow::g_pMainWindow) {
        m_settingData = window->getSettingData();
        m_defaultIni = window->getDefaultIni();
    }
    m_controlView = new ControlView;
    m_statusBar = new StatusBar;
    loadScreen("mainFrame.qml");

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setStyleSheet(handleStyle(false));

    // A column of its own keeps the status strip above the splitter only, not above the navigation
    // bar.
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->addWidget(m_statusBar);
    columnLayout->addWidget(m_splitter);
    columnLayout->setSpacing(0);
    columnLayout->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_controlView);
    layout->addWidget(column);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
}

MainFrame::~MainFrame()
{
    // Runs first, while m_listName and the splitter still exist.
    saveCurSplitterSate();
    // Right-pane pages, list pages, then the frame's own parts; a page in
    // the splitter leaves it as it is deleted.
    delete m_aboutView;
    m_aboutView = nullptr;
    delete m_termsView;
    m_termsView = nullptr;
    delete m_audioSettingView;
    m_audioSettingView = nullptr;
    delete m_historyDetailView;
    m_historyDetailView = nullptr;
    delete m_addressDetailView;
    m_addressDetailView = nullptr;
    delete m_addressView;
    m_addressView = nullptr;
    delete m_historyView;
    m_historyView = nullptr;
    delete m_settingView;
    m_settingView = nullptr;
    delete m_emptyView;
    m_emptyView = nullptr;
    delete m_splitter;
    m_splitter = nullptr;
    delete m_statusBar;
    m_statusBar = nullptr;
    delete m_controlView;
    m_controlView = nullptr;
}

// With a main window, this goes out through its signal so that every receiver updates; otherwise
// only this frame is restyled.
void MainFrame::emitAppearance()
{
    if (MainWindow::g_pMainWindow)
        emit MainWindow::g_pMainWindow->signal_update_ui_appearance(MainWindow::IsInDarkTheme());
    else
        slot_update_ui_appearance(MainWindow::IsInDarkTheme());
}

void MainFrame::change_to_addressView()
{
    switchPage(AddressPage);
}

void MainFrame::change_to_historyView()
{
    switchPage(HistoryPage);
}

void MainFrame::change_to_settingView()
{
    switchPage(SettingPage);
}

// The save comes before m_listName changes, so the outgoing sizes land under the old name. Going
// from directory to history writes addressView_SplitterState and then reads
// historyView_SplitterState. Any index other than 0 or 1 shows settings, but kListNames is read
// with the raw index, so it must be 0 to 2.
void MainFrame::switchPage(int index)
{
    saveCurSplitterSate();
    QWidget* list = nullptr;
    switch (index) {
    case AddressPage:
        if (!m_addressView)
            m_addressView = new AddressView;
        list = m_addressView;
        break;
    case HistoryPage:
        if (!m_historyView)
            m_historyView = new HistoryView;
        list = m_historyView;
        break;
    default:
        if (!m_settingView)
            m_settingView = new SettingView;
        list = m_settingView;
        break;
    }
    if (!m_emptyView)
        m_emptyView = new QWidget;
    // Clearing and adding both pages puts the list at index 0 and the placeholder at 1, the
    // positions isListShown, rightPaneShows and showInRightPane expect.
    clearSplitter();
    m_splitter->addWidget(list);
    m_splitter->addWidget(m_emptyView);
    m_listName = QString::fromLatin1(kListNames[index]);
    emitAppearance();
    if (index == SettingPage)
        m_settingView->viewWillAppear();
    // Restored only after both panes are in, since a usable state holds exactly two sizes.
    restoreSplitterState();
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    // Cleared before the history list's viewWillAppear runs.
    if (index == HistoryPage && m_settingData)
        m_settingData->fetchHistory_status = 0;
    if (m_controlView)
        m_controlView->setButtonIndex(index);
    if (index == AddressPage)
        m_addressView->viewWillAppear(-1, true);
    else if (index == HistoryPage)
        m_historyView->viewWillAppear(-1);
    MainPageIndex = index;
}

bool MainFrame::isUsableSplitterState(const QByteArray& state)
{
    // QSplitter::saveState's layout: marker 0xff, version, the pane sizes,
    // collapsible, handle width, opaque resize, orientation.
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_5_0);
    qint32 marker = 0, version = 0, handleWidth = 0, orientation = 0;
    QList<int> sizes;
    bool collapsible = false, opaque = false;
    in >> marker >> version >> sizes >> collapsible >> handleWidth >> opaque >> orientation;
    // A missing key gives an empty array, which ends the stream early and fails the status check.
    if (in.status() != QDataStream::Ok || marker != 0xff || version < 0 || version > 1 || sizes.size() != 2 ||
        orientation != Qt::Horizontal || sizes[0] <= 0 || sizes[1] <= 0)
        return false;
    // The splitter shares its width out in proportion to the stored sizes: a
    // pane that would get less than two pixels at the frame's smallest size
    // is as good as shut.
    const qint64 total = qint64(sizes[0]) + sizes[1];
    // With sizes 1 and 300, the total is 301: 1×541=541 is less than 602, so the state is refused.
    // With 2 and 539, 1082 equals 1082, so it is accepted.
    return qint64(qMin(sizes[0], sizes[1])) * kSmallestSplitter >= 2 * total;
}

void MainFrame::restoreSplitterState()
{
    const QByteArray state =
        m_defaultIni ? m_defaultIni->value(m_listName + "_SplitterState").toByteArray() : QByteArray();
    // A state from another layout, a damaged one or one with a closed pane
    // is not restored: the panes start even.
    if (!isUsableSplitterState(state) || !m_splitter->restoreState(state))
        m_splitter->setSizes({kDefaultPane, kDefaultPane});
}

void MainFrame::saveCurSplitterSate()
{
    // Before the first switch there is no list name, so nothing is written, even from the
    // destructor.
    if (m_listName.isEmpty() || !m_defaultIni)
        return;
    m_defaultIni->setValue(m_listName + "_SplitterState", m_splitter->saveState());
    m_defaultIni->sync();
}

void MainFrame::clearSplitter()
{
    // Unparenting takes the widget out of the splitter, so the count falls on each pass; the
    // widget lives on under its member pointer.
    while (m_splitter->count() > 0)
        m_splitter->widget(0)->setParent(nullptr);
}

// When fewer than two panes are present the page is appended; otherwise it takes index 1, and a
// page already there is left in place with its state.
template <class Page> Page* MainFrame::showInRightPane(Page*& page)
{
    if (!page)
        page = new Page;
    if (m_splitter->count() < 2)
        m_splitter->addWidget(page);
    else if (m_splitter->widget(1) != page)
        m_splitter->replaceWidget(1, page);
    return page;
}

void MainFrame::change_2ndwindow_toEmpty()
{
    showInRightPane(m_emptyView);
    emitAppearance();
}

bool MainFrame::isListShown(const QWidget* list) const
{
    return list && m_splitter->count() > 0 && m_splitter->widget(0) == list;
}

bool MainFrame::rightPaneShows(const QWidget* page) const
{
    return page && m_splitter->count() > 1 && m_splitter->widget(1) == page;
}

void MainFrame::listRefreshShows(const QWidget* list, int id, bool isStaff, bool listed, bool named)
{
    const bool history = list == m_historyView;
    if (!isListShown(list) || (!history && list != m_addressView))
        return;
    // History entries are always stored with isStaff true, so for the history list this comparison
    // matches on id alone.
    const Entry entry{id, history || isStaff};
    const bool shown = history ? rightPaneShows(m_historyDetailView) && m_historyEntry == entry
                               : rightPaneShows(m_addressDetailView) && m_addressEntry == entry;
    // No row lists the new-contact form, but while it shows, it is still
    // the page chosen.
    const bool form = !history && id == 0 && !isStaff;
    // For example, on a directory refresh with entry 5 (staff) selected, listed and already shown,
    // and not named, the pane is kept.
    if (shown && (listed || form) && !named)
        return;
    if (!listed)
        change_2ndwindow_toEmpty();
    else if (history)
        change_2ndwindow_toHistoryDetail(id);
    else
        change_2ndwindow_toAddressDetail(id, isStaff);
}

void MainFrame::change_2ndwindow_toAboutView()
{
    showInRightPane(m_aboutView)->viewWillAppear();
    emitAppearance();
}

void MainFrame::change_2ndwindow_toTermsView()
{
    showInRightPane(m_termsView)->SetButtons(false);
    emitAppearance();
}

void MainFrame::change_2ndwindow_toAudioSettingView()
{
    showInRightPane(m_audioSettingView)->viewWillAppear();
    emitAppearance();
}

void MainFrame::change_2ndwindow_toHistoryDetail(int id)
{
    // True to match the comparison in listRefreshShows.
    m_historyEntry = {id, true};
    showInRightPane(m_historyDetailView)->viewWillAppear(id);
    emitAppearance();
}

void MainFrame::change_2ndwindow_toAddressDetail(int id, bool isStaff)
{
    m_addressEntry = {id, isStaff};
    showInRightPane(m_addressDetailView)->viewWillAppear(id, isStaff);
    emitAppearance();
}

void MainFrame::slot_update_ui_appearance(bool bDark)
{
    setRootProperty("darkMode", bDark);
    m_splitter->setStyleSheet(handleStyle(bDark));
    // The placeholder is styled only once it exists; switchPage makes it before calling
    // emitAppearance, so it gets the colour at once.
    if (m_emptyView)
        m_emptyView->setStyleSheet(bDark ? "background-color:#151D32;" : "background-color:#fbfbfb;");
}

void MainFrame::handleLogout()
{
    if (m_addressView)
        m_addressView->clearTable();
    if (m_historyView)
        m_historyView->clearTable();
    if (m_statusBar) {
        m_statusBar->hideOnlineStatusView();
        m_statusBar->forgetPresence();
    }
    // Nothing of the account that left stays in the frame: its detail page
    // leaves the right pane.
    if (m_emptyView && m_splitter->count() > 1 && m_splitter->widget(1) != m_emptyView)
        m_splitter->replaceWidget(1, m_emptyView);
}
