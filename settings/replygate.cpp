/*
 * Decides whether a reply or a repeat still counts for a ReplyGate, and logs each one it drops
 * under the caller's tag.
 */
#include "settings/replygate.h"

#include "app/mainwindow.h"

bool ReplyGate::admitsReply(const Ticket& t, const QString& tag) const
{
    // NotOlderThanApplied: once ticket 4 is applied, a reply to ticket 3 is dropped, while ticket
    // 4 itself still counts.
    const bool counts =
        m_rule == Rule::NewestOnly ? isNewest(t) : t.serial >= m_applied && t.session == m_session;
    if (!counts)
        MainWindow::log(tag + " reply of an earlier request, dropped", 1);
    return counts;
}

bool ReplyGate::admitsRepeat(const Ticket& t, const QString& tag) const
{
    if (!isNewest(t)) {
        MainWindow::log(tag + " repeat of an earlier request, dropped", 1);
        return false;
    }
    return true;
}
