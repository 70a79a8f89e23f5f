#pragma once
// Records the engine keeps about calls, and what it tells the screens about
// them. Screens get copies; only the engine writes the records themselves.

#include <QString>

// What the engine knows of one call, attached to the call as its user data.
struct CallInfo
{
    QString callerName;   // incoming: the caller's name, or "不明"
    QString callerNumber; // incoming: the caller's user name ("非通知設定" when anonymous)
    QString alertInfoId;  // incoming: the digits after "info=" in "alert-info"
    QString callId;       // incoming: "BB-Callid", else the library's call id
    bool isMonitor = false;
    QString number;        // the other party's number
    QString displayNumber; // the number the in-call screen shows
    QString displayName;   // the name the call screens show, when they set one
    QString uniqueId;      // "x-unique-id" of the call
};

// The caller record of an incoming INVITE's "caller" header.
struct CallerParamsData
{
    QString name;
    QString organization;
    QString number;
    QString requests;
    QString aiPhoneNumber;
    QString scenarioName;
};

// The far party of a call as the call screens show it.
struct CallParty
{
    QString key;          // the call's "call" value in call updates; empty: no call
    int state = -1;       // the call's state now
    bool incoming = false;
    QString number;       // user name of the remote address ("非通知設定" when anonymous)
    QString displayName;  // display name of the remote address
    QString organization; // "organization" header of the remote address
    QString aiPhoneNumber; // "aiPhoneNumber" header of the remote address
    QString scenarioName;  // "scenarioName" header of the remote address
    QString uniqueId;     // the far side's "x-unique-id" header
    CallerParamsData caller; // incoming calls: the INVITE's "caller" record
};

// Where the transfer of a call stands, as the engine alone keeps it.
struct TransferState
{
    enum Outcome { NoOutcome, Done, Failed };
    // A transfer was asked for and its outcome has not come yet.
    bool pending = false;
    // The consultation call of an attended transfer of this call; empty: none.
    QString consultationKey;
    // How the last transfer of this call ended.
    Outcome outcome = NoOutcome;
};
