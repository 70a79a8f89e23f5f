#pragma once
// A directory screen (the list or the transfer picker) on a store of its own
// that talks to a fresh local account server.

#include "screentest.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"

#include <memory>

namespace ScreenTest {

template <class View> struct DirectoryScreen
{
    explicit DirectoryScreen(const QMap<QString, QString>& accounts = AccountFixture::signedIn()) : fx(accounts)
    {
        view = std::make_unique<View>(nullptr, &fx.store());
    }
    // The server's directory from now on: `entries` in one page, or `reply`.
    void serve(const QJsonArray& entries) { serveReply(FixtureReply::envelope(true, "", directory(entries))); }
    void serveReply(const FixtureReply& reply) { fx.server().on("POST", AccountServer::api("getDirectories"), reply); }
    // How often the screen asked for the directory so far.
    qsizetype fetches() { return fx.server().requests(AccountServer::api("getDirectories")).size(); }
    // Waits for the fetch's end: the store done, the screen's spinner gone.
    bool settled()
    {
        return TestEnv::waitFor(
            [this] { return fx.store().fetchAddressContact_status != 1 && !root("showprogressBar").toBool(); }, 10000);
    }
    QVariant root(const char* name) const { return prop(view.get(), name); }

    AccountFixture fx; // outlives the view
    std::unique_ptr<View> view;
};

} // namespace ScreenTest
