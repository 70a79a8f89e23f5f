/*
 * Sends each console message from the page's scripts to the debug output with its level, source
 * and line. A message that mentions "Unauthorized" in any letter case makes the page emit
 * signal_unauthorized. Before that, the constructor registers the client's scheme handler on the
 * default profile.
 */
#include "views/signin/mywebenginepage.h"

#include "views/signin/dezuzoschemehandler.h"

#include <QDebug>

MyWebEnginePage::MyWebEnginePage(QObject* parent) : QWebEnginePage(parent)
{
    // Its pages may ask for reloads through the client's own scheme.
    DezuzoSchemeHandler::installOnDefaultProfile();
}

void MyWebEnginePage::javaScriptConsoleMessage(QWebEnginePage::JavaScriptConsoleMessageLevel level,
                                               const QString& message, int lineNumber, const QString& sourceID)
{
    // An unlisted level leaves word empty, so the prefix reads "[] JavaScript Console Message:".
    QString word;
    switch (level) {
    case InfoMessageLevel:
        word = QStringLiteral("Info");
        break;
    case WarningMessageLevel:
        word = QStringLiteral("Warning");
        break;
    case ErrorMessageLevel:
        word = QStringLiteral("Error");
        break;
    }
    qDebug().noquote() << QStringLiteral("[%1] JavaScript Console Message:").arg(word) << message << "Source:"
                       << sourceID << "Line:" << lineNumber;
    // This is a case-insensitive substring test, so "401 unauthorized" also matches, and the
    // signal fires once for each matching message.
    if (message.contains(QLatin1String("Unauthorized"), Qt::CaseInsensitive))
        emit signal_unauthorized();
}
