#pragma once
// How the call screens name the far party of a call.

#include "sip/callinfo.h"

#include <QString>

// The party with what the INVITE's caller record says put over what its
// address says; the record's empty fields leave the address's.
inline CallParty withCallerRecord(CallParty party)
{
    const CallerParamsData& caller = party.caller;
    if (!caller.name.isEmpty())
        party.displayName = caller.name;
    if (!caller.organization.isEmpty())
        party.organization = caller.organization;
    if (!caller.number.isEmpty())
        party.number = caller.number;
    if (!caller.aiPhoneNumber.isEmpty())
        party.aiPhoneNumber = caller.aiPhoneNumber;
    if (!caller.scenarioName.isEmpty())
        party.scenarioName = caller.scenarioName;
    return party;
}

// The screen's three lines for a party (as `withCallerRecord` gives it): an
// internal extension shows its name over its organization; a bare number
// stands alone; otherwise the name over the organization and the number, or
// over the number alone.
struct PartyLines
{
    QString main;
    QString sub1;
    QString sub2;
};

inline PartyLines partyLines(const CallParty& party)
{
    const QString& number = party.number;
    const QString& name = party.displayName;
    const QString& organization = party.organization;
    if (!number.isEmpty() && number.contains(QLatin1String("internal")))
        return {name, organization, QString()};
    if (!number.isEmpty() && name.isEmpty() && organization.isEmpty())
        return {number, QString(), QString()};
    if (!organization.isEmpty())
        return {name, organization, number};
    return {name, number, QString()};
}

// The in-call screen's scenario line, only for a company with two or more
// outbound numbers (`outboundCount` is "ai_outline_phone_number_count";
// anything else than a number counts as none): the scenario name, then the AI
// phone number the caller dialled in parentheses when it is known.
inline QString scenarioLine(const QString& outboundCount, const CallParty& party)
{
    if (outboundCount.toInt() < 2)
        return QString();
    QString line = party.scenarioName;
    if (!party.aiPhoneNumber.isEmpty())
        line += QLatin1Char('(') + party.aiPhoneNumber + QLatin1Char(')');
    return line;
}
