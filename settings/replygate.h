#pragma once
// Which replies of one kind of request still count. Every request (for the
// paged lists: every fetch) takes a ticket, which also names the sign-in it
// was made in; a sign-out makes every earlier ticket stale.
//
// A reply counts by the gate's rule:
// - NewestOnly: only the newest request's replies (a fetch started anew
//   replaces the whole list, so the pages of an earlier one must not land in
//   it);
// - NotOlderThanApplied: any reply unless a newer request's answer has been
//   applied already (answers that replace one another, such as the presence
//   status: an older one must not bring back what the user has changed).
// A repeat after a renewal is sent only for the newest request of its kind.

#include <QString>
#include <QtGlobal>

class ReplyGate
{
public:
    enum class Rule { NewestOnly, NotOlderThanApplied };
    struct Ticket
    {
        quint64 serial = 0;
        quint64 session = 0;
    };

    ReplyGate(Rule rule, const quint64& session) : m_rule(rule), m_session(session) {}

    // A new request (or fetch).
    Ticket issue() { return {++m_issued, m_session}; }
    // The newest request's ticket: the next page of the fetch under way.
    Ticket newest() const { return {m_issued, m_session}; }

    bool isNewest(const Ticket& t) const { return t.serial == m_issued && t.session == m_session; }

    // Whether a reply to `t` counts; a reply that does not is logged under `tag`.
    bool admitsReply(const Ticket& t, const QString& tag) const;
    // Whether the request of `t` is to be sent again after a renewal; when
    // not, logged under `tag`.
    bool admitsRepeat(const Ticket& t, const QString& tag) const;
    // The answer to `t` is what the client now holds.
    void applied(const Ticket& t) { m_applied = qMax(m_applied, t.serial); }

private:
    const Rule m_rule;
    const quint64& m_session;
    quint64 m_issued = 0;
    quint64 m_applied = 0;
};
